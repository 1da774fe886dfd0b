// The GUI pass's immediate drawing: plain labels that components draw from
// onGui() each frame, shown above every canvas for that frame only.
#pragma once

#include <string>

#include "platform/core/Math.h"

namespace th {

/// A screen rectangle in GUI coordinates: pixels from the top left, y down.
struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Gui {
public:
    /// Draws `text` in `rect` this frame (white DejaVuSans at `fontSize`
    /// pixels, top left, wrapped to the width). Call from onGui().
    static void label(const GuiRect& rect, const std::string& text);
    static inline Color color = Color::white();  // colour of the following labels
    /// Colour of a band drawn behind the following labels (the text's size
    /// plus a small margin); fully transparent draws none.
    static inline Color backing = {0, 0, 0, 0};
    static inline int fontSize = 14;  // pixels
};

}  // namespace th
