/*
 * Overwrites the intro texts in order; with no lines given they stay untouched.
 */
#include "level/IntroScreen.h"

#include "level/InGameScreen.h"

void IntroScreen::prepareIntro() {
    if (introLines.empty()) return;
    for (std::size_t i = 0; i < introTexts.size(); ++i)
        screen::setText(introTexts[i], i < introLines.size() ? introLines[i] : "");
}
