// The browser backend: the page's canvas (#canvas) drawn with WebGL (made
// again when a lost context is restored), input from the html5 events
// (every finger with its phases, mouse, keyboard, the back gesture through
// the page history), text entry through a text element over the field being
// edited (#text-entry: the phone's keyboard), sound from the mixer into Web
// Audio, and the page being hidden (or its context lost) told to the app as
// a suspension. A request to quit never stops the page: it is its player
// who leaves it (see th_back_leave).
//
// The canvas fills the window in portrait 9:16, letterboxed, at the
// device-pixel ratio (the drawing buffer is capped at 1080 x 1920 pixels).
#pragma once

#include <memory>
#include <string>

#include "platform/draw/MediaBackend.h"

namespace th {

struct EngineConfig;

std::unique_ptr<MediaBackend> makeWebBackend(const EngineConfig& config, std::string& error);

/// Starts Web Audio; must run inside a user gesture (the page's "tap to
/// play" gate and the first touch call it). Safe to call again.
void unlockWebAudio();

}  // namespace th
