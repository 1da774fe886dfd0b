// The intro screen shown when the level opens, until the player first
// plays. A map of its own can replace its title and lines.
//
// One of the in-game screens MenuInGame is built from; its fields are data
// fields of MenuInGame.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Handle.h"

namespace th {
class Canvas;
class UiText;
}  // namespace th

class IntroScreen {
public:
    th::Ref<th::Canvas> IntroMenu;                // the intro screen
    std::vector<th::Ref<th::UiText>> introTexts;  // the intro screen's title and lines
    std::vector<std::string> introLines;          // when not empty: the intro texts, in order ("" past its end)

protected:
    /// Before the first frame: writes `introLines` into `introTexts` when given.
    void prepareIntro();
};
