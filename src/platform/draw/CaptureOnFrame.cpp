/*
 * Asks the media system for one screen capture once the run reaches a chosen frame, and can then
 * ask the engine to quit.
 */
#include "platform/draw/CaptureOnFrame.h"

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/MediaSystem.h"
#include "platform/draw/ScreenCapture.h"

namespace th {

void CaptureOnFrame::lateUpdate() {
    if (done_ || Time::frameNumber() < frame) return;
    // Set before the checks below, so a component that finds no media system, or a window when it
    // wants headless, gives up for good instead of trying again each frame.
    done_ = true;
    MediaSystem* media = MediaSystem::current();
    if (!media || (headlessOnly && !media->headless())) return;
    // Written in this frame's draw step; the quit takes effect after it.
    ScreenCapture::captureScreenshot(file, superSize);
    if (quitAfter) Engine::current()->requestQuit();
}

TH_COMPONENT(CaptureOnFrame) {
    type.field("frame", &CaptureOnFrame::frame)
        .field("file", &CaptureOnFrame::file)
        .field("superSize", &CaptureOnFrame::superSize)
        .field("headlessOnly", &CaptureOnFrame::headlessOnly)
        .field("quitAfter", &CaptureOnFrame::quitAfter);
}

}  // namespace th
