// The SDL window backend: an accelerated renderer (software when none),
// the default audio device fed by the mixer, and input from SDL events.
#pragma once

#include <memory>
#include <string>

#include "platform/draw/MediaBackend.h"

namespace th {

struct EngineConfig;

/// Opens the window; nullptr with `error` set when no window can be opened
/// (no display). A missing audio device only costs the sound (logged).
std::unique_ptr<MediaBackend> makeSdlWindowBackend(const EngineConfig& config, std::string& error);

}  // namespace th
