// The screen: the drawable size of the window in pixels (the headless
// surface's size without a window).
#pragma once

namespace th {

class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    /// Resizes the window (or the headless surface).
    static void setResolution(int width, int height, bool fullScreen);
};

}  // namespace th
