// SpriteRenderer: draws one sprite at its object, around the sprite's pivot,
// with a tint, a drawing order and flips.
#pragma once

#include "platform/draw/Renderer.h"
#include "platform/draw/Sprite.h"

namespace th {

class SpriteRenderer : public Renderer {
public:
    const Sprite* sprite = nullptr;  // nothing is drawn without one
    Color color = Color::white();    // tint; channels above 1 brighten as far as the backend allows
    bool flipX = false;              // mirrored about the object's origin
    bool flipY = false;

    void draw(const WorldView& view, DrawList& list) const override;
    const Sprite* shownSprite() const override { return sprite; }
};

}  // namespace th
