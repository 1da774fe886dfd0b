/*
 * Lets the screens write to widgets a scene may not have: each setter resolves its reference and
 * skips the write when nothing is there, so callers need no checks.
 */
#include "level/InGameScreen.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGraphic.h"
#include "ui/AnimatedPanel.h"

namespace screen {

// Differs from the HUD's rounding below zero: -0.5 gives 0 here but -1 there.
int cutInt(float v) { return static_cast<int>(v); }

std::string timeText(float levelTime) { return "Time: " + std::to_string(cutInt(levelTime)) + " secs."; }

void setText(const th::Ref<th::UiText>& text, const std::string& s) {
    if (th::UiText* t = text.get()) t->text = s;
}

void setSprite(const th::Ref<th::UiImage>& image, const th::Sprite* sprite) {
    if (th::UiImage* i = image.get()) i->sprite = sprite;
}

void setFill(const th::Ref<th::UiImage>& image, float fill) {
    if (th::UiImage* i = image.get()) i->fillAmount = fill;
}

AnimatedPanel* panelOf(const th::Ref<th::Canvas>& canvas) {
    const th::Canvas* c = canvas.get();
    return c ? c->gameObject()->getComponentInChildren<AnimatedPanel>(true) : nullptr;
}

}  // namespace screen
