// The screen: the drawable size of the window in pixels (the headless
// surface's size without a window), and its safe area: the part not under a
// phone's notch, rounded corners or gesture bar.
#pragma once

namespace th {

/// Screen pixels kept clear at each edge of the screen.
struct SafeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};

class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    /// Resizes the window (or the headless surface).
    static void setResolution(int width, int height, bool fullScreen);
    /// The safe area's insets: those set with setSafeInsets, else the
    /// backend's (the browser's env(safe-area-inset-*)), else none. Each
    /// pair is limited so that the safe area keeps at least one pixel.
    static SafeInsets safeInsets();
    /// Overrides the backend's insets until the engine ends (tests, and a
    /// window that imitates a phone).
    static void setSafeInsets(const SafeInsets& insets);
};

}  // namespace th
