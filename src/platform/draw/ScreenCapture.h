// Screen capture to PNG files, as game code asks for it.
#pragma once

#include <string>

namespace th {

class ScreenCapture {
public:
    /// Writes this frame, once drawn, to `path` (relative paths go into the
    /// capture folder, see MediaSystem::captureFolder) at `superSize` times
    /// the screen resolution (1 to 16). Works in headless mode. Failures
    /// are logged.
    static void captureScreenshot(const std::string& path, int superSize = 1);
};

}  // namespace th
