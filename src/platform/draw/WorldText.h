// WorldText: text drawn in the scene at its object, scaled, turned and
// faded with the object like a sprite.
#pragma once

#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/draw/Renderer.h"
#include "platform/draw/TextRasterizer.h"

namespace th {

struct Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

}  // namespace th

TH_ENUM_NAMES(th::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");

namespace th {

class WorldText : public Renderer {
public:
    std::string text;
    const Font* font = nullptr;                    // nullptr: DejaVuSans (drawn at screen resolution whatever its size)
    Color color = Color::white();                  // colour and alpha of the glyphs
    float size = 1;                                // world height of one line at scale 1
    TextAnchor anchor = TextAnchor::MiddleCenter;  // which point of the text block sits at the object
    TextAlign alignment = TextAlign::Center;       // of lines within the block

    void draw(const WorldView& view, DrawList& list) const override;
};

}  // namespace th
