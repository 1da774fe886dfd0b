/*
 * Redraws the level buttons from the saved best scores on each opening, or when the LoadScores
 * message arrives, and passes level starts to the current session. LoadScores walks the levels
 * upwards, because a passed level also changes the button after it. Each level first settles its
 * own lock and then, if passed, opens its successor and hands it the pulse.
 */
#include "progress/MenuCorvane.h"

#include <optional>
#include <string>

#include "game/Messages.h"
#include "game/Session.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvaneMyScores.h"
#include "ui/ScalerHover.h"

TH_COMPONENT(MenuCorvane) {
    type.base<Menu>()
        .field("corvaneScoreboardMenu", &MenuCorvane::corvaneScoreboardMenu)
        .field("corvaneGlobalScoreboardMenu", &MenuCorvane::corvaneGlobalScoreboardMenu)
        .method("OpenCorvaneScoreboardMenu", &MenuCorvane::OpenCorvaneScoreboardMenu)
        .method("OpenCorvaneGlobalScoreboardMenu", &MenuCorvane::OpenCorvaneGlobalScoreboardMenu)
        .method(msg::LoadScores, &MenuCorvane::LoadScores)
        .method("StartLevel", &MenuCorvane::StartLevel);
}

namespace {

void tintPictures(th::GameObject* button, th::Color color) {
    // Either picture may be missing from a button; the other is still tinted.
    for (const char* name : {"Image", "Badge"}) {
        th::Transform* t = button->transform().find(name);
        if (!t) continue;
        if (auto* image = t->gameObject().getComponent<th::UiImage>()) image->color = color;
    }
}

void setFocus(th::GameObject* button, bool focus) {
    if (auto* hover = button->getComponent<ScalerHover>()) hover->focus = focus;
}

void setInteractable(th::GameObject* button, bool on) {
    if (auto* b = button->getComponent<th::Button>()) b->interactable = on;
}

}  // namespace

void MenuCorvane::OpenMenu(PanelAnim overrideOpenAnim) {
    Menu::OpenMenu(overrideOpenAnim);
    LoadScores();
}

void MenuCorvane::OpenCorvaneScoreboardMenu() { openScoreboard(corvaneScoreboardMenu.get()); }

void MenuCorvane::OpenCorvaneGlobalScoreboardMenu() { openScoreboard(corvaneGlobalScoreboardMenu.get()); }

void MenuCorvane::openScoreboard(Menu* board) {
    // Checked before closing, so a menu without that board set stays open instead of leaving the
    // screen with nothing in its place.
    if (!board) return;
    CloseMenu(toNextAnim);
    board->OpenMenu(toNextAnim);
}

th::GameObject* MenuCorvane::levelButton(int levelNum) const {
    // Level numbers count from 0 and child names from 1: level 2 is "Panel/Level3".
    th::Transform* t = transform().find("Panel/Level" + std::to_string(levelNum + 1));
    return t ? &t->gameObject() : nullptr;
}

void MenuCorvane::LoadScores() {
    std::optional<HighScores> local;
    // The reference may point into `local`, which therefore has to live as long as `scores` is
    // used.
    const HighScores& scores = scoreboard::loadBestScores(local);

    for (int n = 0; n < HighScores::corvaneLevels; ++n) {
        th::GameObject* button = levelButton(n);
        if (!button) continue;
        const auto level = static_cast<std::size_t>(n);
        const int s = scores.GetScore(n);
        // A score of 0 or less leaves the texts blank instead of showing "0".
        const std::string shown = s > 0 ? std::to_string(s) : std::string();
        for (const char* name : {"Score", "ScoreShadowB", "ScoreShadowA"}) {
            if (th::UiText* text = menu_ui::textOf(button, name)) text->text = shown;
        }

        // Locked while neither this level nor the one before it is passed.
        if (n > 0 && s < HighScores::LevelLowest[level] &&
            scores.GetScore(n - 1) < HighScores::LevelLowest[level - 1]) {
            if (auto* b = button->getComponent<th::Button>()) {
                // The pictures are child objects, so they are given the button's disabled colour
                // by hand.
                tintPictures(button, b->disabledColor);
                b->interactable = false;
            }
        }

        // Passing this level opens the next one, which takes over the pulse.
        if (s >= HighScores::LevelLowest[level] && n + 1 < HighScores::corvaneLevels) {
            // With levels 0 and 1 passed and 2 not, the pulse moves from 0 to 1, then from 1 to 2.
            // The last level has no successor and keeps it.
            setFocus(button, false);
            if (th::GameObject* next = levelButton(n + 1)) {
                // White and interactable undo a lock from an earlier refresh. The next pass of the
                // loop does not lock the button again, because its test finds this level passed.
                tintPictures(next, th::Color::white());
                setInteractable(next, true);
                setFocus(next, true);
            }
        }
    }
}

void MenuCorvane::StartLevel(int scene) {
    // The survivor, not the scene's own game manager copy (which removes
    // itself when the menu scene is loaded a second time).
    if (game::Session* session = game::currentSession()) session->NewGame(scene);
}

void MenuCorvane::update() {
    if (backActionRequested()) OpenPreviousMenu();
}
