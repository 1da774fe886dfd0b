// Small helpers shared by the in-game screens (HudScreen, IntroScreen,
// PauseScreen, LevelCompleteScreen, GameOverScreen): writing to a screen's
// optional texts and pictures, whole numbers as the screens show them, and
// the animated panel inside a screen's canvas.
#pragma once

#include <string>

#include "platform/core/Handle.h"

namespace th {
class Canvas;
struct Sprite;
class UiImage;
class UiText;
}  // namespace th
class AnimatedPanel;

namespace screen {

/// Whole numbers as the end screens show them: cut toward zero.
int cutInt(float v);
/// "Time: " + whole seconds + " secs."
std::string timeText(float levelTime);

// Each does nothing when the reference is empty.
void setText(const th::Ref<th::UiText>& text, const std::string& s);
void setSprite(const th::Ref<th::UiImage>& image, const th::Sprite* sprite);
void setFill(const th::Ref<th::UiImage>& image, float fill);

/// The animated panel inside `canvas`, inactive ones included; nullptr for none.
AnimatedPanel* panelOf(const th::Ref<th::Canvas>& canvas);

}  // namespace screen
