// Widgets that draw: UiGraphic is their base; UiImage shows a sprite (or a
// plain colour) with an optional fill, UiText shows text. Both fill their
// object's rectangle (RectLayout.h) and are drawn in hierarchy order, later
// siblings on top.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/TextRasterizer.h"
#include "platform/draw/WorldText.h"
#include "platform/ui/Affine2.h"

namespace th {

class DrawList;
struct Font;

/// What a graphic needs to draw itself.
struct UiDrawContext {
    Affine2 toScreen;       // local units to screen pixels, y up
    UiRect rect;            // the object's rectangle in local units
    float canvasScale = 1;  // screen pixels per canvas unit
    int screenHeight = 0;   // to turn y up into the target's y down
    Vec2 target(Vec2 local) const {
        Vec2 p = toScreen.apply(local);
        return {p.x, static_cast<float>(screenHeight) - p.y};
    }
};

class UiGraphic : public Component {
public:
    Color color = Color::white();  // tint and alpha
    bool raycastTarget = true;     // catches the pointer (and counts as "over UI")

    virtual void drawUi(const UiDrawContext& ctx, DrawList& list) const = 0;

    /// Multiplied into the colour by a button or other control (state tint).
    Color stateTint = Color::white();
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

}  // namespace th

TH_ENUM_NAMES(th::ImageType, "Simple", "Filled");
TH_ENUM_NAMES(th::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360");

namespace th {

class UiImage : public UiGraphic {
public:
    const Sprite* sprite = nullptr;          // nullptr: a plain colour rectangle
    const Sprite* overrideSprite = nullptr;  // shown instead of `sprite` while set
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1 of the picture shown when Filled
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom,
    // 1 top. Radial90: corner 0 bottom left, 1 top left, 2 top right, 3
    // bottom right. Radial180 and Radial360: 0 bottom, 1 left, 2 top, 3 right.
    int fillOrigin = 0;
    bool fillClockwise = true;    // radial fills
    bool preserveAspect = false;  // fit the picture inside the rectangle without stretching

    /// The sprite drawn: the override when set, else `sprite`.
    const Sprite* activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    void drawUi(const UiDrawContext& ctx, DrawList& list) const override;
};

class UiText : public UiGraphic {
public:
    UiText() { raycastTarget = false; }

    std::string text;
    const Font* font = nullptr;                    // nullptr: DejaVuSans
    int fontSize = 0;                              // canvas units; 0: the font's size
    TextAnchor alignment = TextAnchor::UpperLeft;  // of the text block in the rectangle
    bool wrap = true;                              // break lines to the rectangle's width

    void drawUi(const UiDrawContext& ctx, DrawList& list) const override;
};

}  // namespace th
