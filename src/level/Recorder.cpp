/*
 * Saves one picture per frame while recording is on; StartRecording sets both the flag that
 * lateUpdate reads and the game clock's capture rate.
 */
#include "level/Recorder.h"

#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/input/Input.h"

TH_COMPONENT(Recorder) {
    type.field("scale", &Recorder::scale)
        .field("frameRate", &Recorder::frameRate)
        .field("enableRecording", &Recorder::enableRecording)
        .method("StartRecording", &Recorder::StartRecording);
}

// The number is not padded, so by name "frame_10.png" sorts before "frame_9.png".
std::string Recorder::frameFileName(std::int64_t frame) { return "frame_" + std::to_string(frame) + ".png"; }

void Recorder::StartRecording() {
    enableRecording = true;
    th::Time::setCaptureFrameRate(frameRate);
}

void Recorder::start() {
    // A flag preset to true would capture frames without the clock's capture rate, which
    // StartRecording sets.
    if (enableRecording) StartRecording();
}

void Recorder::update() {
    if (th::Input::key(th::Key::LeftControl) && th::Input::key(th::Key::R)) StartRecording();
}

void Recorder::lateUpdate() {
    if (!enableRecording) return;
    // The platform writes the picture once this frame is drawn; a relative
    // name lands in its capture folder.
    th::ScreenCapture::captureScreenshot(frameFileName(th::Time::frameNumber()), scale);
}
