// The window backend a program was linked with: the desktop programs link
// the SDL window (platform/sdl), the web build the browser canvas
// (platform/web), and a build without either runs headless. The backend's
// own file registers it from a static initialiser, so the media system
// needs no header of any media library.
#pragma once

#include <memory>
#include <string>

#include "platform/draw/MediaBackend.h"

namespace th {

struct EngineConfig;

/// Opens a window; nullptr with `error` set when it cannot.
using WindowBackendFactory = std::unique_ptr<MediaBackend> (*)(const EngineConfig& config, std::string& error);

/// Makes `factory` the window backend; returns true (for static initialisers).
bool registerWindowBackend(WindowBackendFactory factory);

/// A window from the registered backend; nullptr with `error` set when the
/// build has none or it cannot open one.
std::unique_ptr<MediaBackend> openWindowBackend(const EngineConfig& config, std::string& error);

}  // namespace th
