/*
 * Matches the level's screens to the game mode, which lives in GameManager; the buttons change it
 * there, and nothing here shows a screen directly. Each update() compares the mode with prevMode,
 * lets ReactToMode() prepare what a new mode needs, then shows the HUD or settles the four panel
 * screens and fills in the one that is up. Since a panel may still be moving when the mode
 * changes, settling is repeated every frame until the panel rests where the mode wants it.
 */
#include "level/MenuInGame.h"

#include <algorithm>

#include "level/GameManager.h"
#include "level/InGameScreen.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "platform/core/AppState.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/MenuCorvane.h"
#include "ui/AnimatedPanel.h"

// The strings are the keys by which scene data and buttons reach the members, so renaming a member
// must leave its string alone. The screens' fields are inherited and can therefore be listed as
// members of MenuInGame.
TH_COMPONENT(MenuInGame) {
    type.field("introDone", &MenuInGame::introDone)
        .field("prevMode", &MenuInGame::prevMode)
        .field("npcWaveSpawner", &MenuInGame::npcWaveSpawner)
        .field("completeBuildDuration", &MenuInGame::completeBuildDuration)
        .field("completeWaitDuration", &MenuInGame::completeWaitDuration)
        .field("HUD", &MenuInGame::HUD)
        .field("InGameMenu", &MenuInGame::InGameMenu)
        .field("IntroMenu", &MenuInGame::IntroMenu)
        .field("LevelCompleteMenu", &MenuInGame::LevelCompleteMenu)
        .field("GameOverMenu", &MenuInGame::GameOverMenu)
        .field("score", &MenuInGame::score)
        .field("wave", &MenuInGame::wave)
        .field("level", &MenuInGame::level)
        .field("time", &MenuInGame::time)
        .field("leftGunReload", &MenuInGame::leftGunReload)
        .field("rightGunReload", &MenuInGame::rightGunReload)
        .field("leftGun", &MenuInGame::leftGun)
        .field("rightGun", &MenuInGame::rightGun)
        .field("leftGunDisplay", &MenuInGame::leftGunDisplay)
        .field("rightGunDisplay", &MenuInGame::rightGunDisplay)
        .field("upgrade", &MenuInGame::upgrade)
        .field("upgradeOverlay", &MenuInGame::upgradeOverlay)
        .field("overTime", &MenuInGame::overTime)
        .field("overWave", &MenuInGame::overWave)
        .field("overScore", &MenuInGame::overScore)
        .field("overBonus", &MenuInGame::overBonus)
        .field("overFinalScore", &MenuInGame::overFinalScore)
        .field("completeTime", &MenuInGame::completeTime)
        .field("completeWave", &MenuInGame::completeWave)
        .field("completeTreasure", &MenuInGame::completeTreasure)
        .field("completePhase", &MenuInGame::completePhase)
        .field("completeScore", &MenuInGame::completeScore)
        .field("txtCompleteScore", &MenuInGame::txtCompleteScore)
        .field("intCompleteScore", &MenuInGame::intCompleteScore)
        .field("completeBonus", &MenuInGame::completeBonus)
        .field("txtCompleteBonus", &MenuInGame::txtCompleteBonus)
        .field("intCompleteBonus", &MenuInGame::intCompleteBonus)
        .field("completeTotal", &MenuInGame::completeTotal)
        .field("txtCompleteTotal", &MenuInGame::txtCompleteTotal)
        .field("intCompleteTotal", &MenuInGame::intCompleteTotal)
        .field("gunTypeSprites", &MenuInGame::gunTypeSprites)
        .field("gunTypeRedSprites", &MenuInGame::gunTypeRedSprites)
        .field("gunTypeDisplaySprites", &MenuInGame::gunTypeDisplaySprites)
        .field("progress", &MenuInGame::progress)
        .field("levelTitle", &MenuInGame::levelTitle)
        .field("showGuns", &MenuInGame::showGuns)
        .field("gunPanels", &MenuInGame::gunPanels)
        .field("introTexts", &MenuInGame::introTexts)
        .field("introLines", &MenuInGame::introLines)
        .method("ResumeGame", &MenuInGame::ResumeGame)
        .method("NextLevel", &MenuInGame::NextLevel)
        .method("RestartLevel", &MenuInGame::RestartLevel)
        .method("ExitToMenu", &MenuInGame::ExitToMenu)
        .method("ExitGame", &MenuInGame::ExitGame)
        .method("PauseGame", &MenuInGame::PauseGame);
}

namespace {

constexpr int kLastLevelIndex = 5;  // build index below which a next level is offered

// The level menu's score list, where the scene has that menu: the first
// active one reloads its scores.
void reloadLevelMenuScores() {
    // Empty slots and inactive objects are passed over. Returning right after LoadScores() also
    // ends the walk, so it does not matter if that call changes the lists being walked.
    for (const auto& o : th::world().objects()) {
        if (!o || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            if (auto* menu = dynamic_cast<MenuCorvane*>(c.get())) {
                menu->LoadScores();
                return;
            }
        }
    }
}

}  // namespace

// --- button operations ---------------------------------------------------------------

void MenuInGame::ResumeGame() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    gm->mode = GameMode::Playing;
    // Goes together with the mode: Playing alone would bring the HUD back while time kept whatever
    // scale it had. The screen itself leaves in the next update(), which sees the new mode.
    th::Time::setTimeScale(1);
}

void MenuInGame::NextLevel() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    // With the limit at 5, a win in the scene with build index 4 goes on to the next level, while
    // index 5 or above returns to the menu.
    if (th::world().activeSceneBuildIndex() < kLastLevelIndex) {
        gm->NextLevel();
    } else {
        ExitToMenu();
    }
}

void MenuInGame::RestartLevel() {
    if (GameManager* gm = GameManager::instance()) gm->NewGame(th::world().activeSceneBuildIndex());
}

void MenuInGame::ExitToMenu() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    // The mode is read before gm->ExitToMenu() runs, while it still tells whether the level was
    // won. Leaving from the pause or game over screen skips the reload.
    if (gm->mode == GameMode::LevelComplete) reloadLevelMenuScores();
    gm->ExitToMenu();
}

void MenuInGame::ExitGame() {
    // A browser page is left by its player, not closed by the game: QUIT
    // goes back to the main menu there.
    if (!th::appCanQuit()) {
        // Goes through this class's own ExitToMenu(), so quitting after a won level still reloads
        // the scores.
        ExitToMenu();
        return;
    }
    if (th::Engine* e = th::Engine::current()) e->requestQuit();
}

void MenuInGame::PauseGame() {
    if (GameManager* gm = GameManager::instance()) gm->TogglePause();
}

// --- mode changes ----------------------------------------------------------------------------

void MenuInGame::ReactToMode(GameMode mode) {
    // Runs once per change seen by update(), not every frame; resetting the tally on each frame
    // would keep it from ever counting up.
    switch (mode) {
        case GameMode::Playing: introDone = true; break;
        case GameMode::LevelComplete: resetTally(levelPlayer()); break;
        case GameMode::Paused:
        case GameMode::GameOver:
        case GameMode::Neutral:
        case GameMode::Tutorial: break;
    }
}

bool MenuInGame::endScreenSettled() const {
    GameManager* gm = GameManager::instance();
    if (!gm) return false;
    AnimatedPanel* panel = screenPanel(gm->mode);
    const bool panelReady = !panel || panel->isReady();
    // update() runs the tally only when there is a player, so without one tallyDone() is not
    // waited for. A screen with no animated panel counts as ready.
    if (gm->mode == GameMode::LevelComplete) return panelReady && (tallyDone() || !levelPlayer());
    if (gm->mode == GameMode::GameOver) return panelReady;
    return false;
}

AnimatedPanel* MenuInGame::screenPanel(GameMode mode) const { return screen::panelOf(screenCanvas(mode)); }

const th::Ref<th::Canvas>& MenuInGame::screenCanvas(GameMode mode) const {
    // Static because the function returns a reference: a local empty Ref would be gone before the
    // caller could read it.
    static const th::Ref<th::Canvas> none;
    switch (mode) {
        // Paused serves two screens: until update() has seen Playing it means the opening intro,
        // afterwards the pause menu.
        case GameMode::Paused: return introDone ? InGameMenu : IntroMenu;
        case GameMode::LevelComplete: return LevelCompleteMenu;
        case GameMode::GameOver: return GameOverMenu;
        default: return none;
    }
}

// --- hooks ----------------------------------------------------------------------------------------

void MenuInGame::start() {
    // Every canvas is off before the first update(), whatever state the scene stored it in;
    // update() then switches on what the mode needs.
    for (auto* c : {&HUD, &InGameMenu, &IntroMenu, &LevelCompleteMenu, &GameOverMenu}) show(*c, false);
    prepareTally();
    prepareHud();
    prepareIntro();
}

void MenuInGame::update() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    const GameMode m = gm->mode;
    // Must come before the screens are chosen and filled: screenCanvas() reads the introDone set
    // here, and RunTally() below needs the tally already reset in the same frame.
    if (m != prevMode) {
        ReactToMode(m);
        prevMode = m;
    }
    PlayerController* player = levelPlayer();
    const bool playing = m == GameMode::Playing || m == GameMode::Tutorial;
    show(HUD, playing);
    if (playing && player) FillHUD(*player);

    const th::Ref<th::Canvas>& wanted = screenCanvas(m);
    for (const th::Ref<th::Canvas>* c : {&IntroMenu, &InGameMenu, &LevelCompleteMenu, &GameOverMenu}) {
        // Empty references are skipped, since one would compare equal to the empty canvas wanted
        // during play. In Playing no real canvas matches, so all four screens are sent out.
        if (*c) settleScreen(*c, c->get() == wanted.get());
    }
    if (m == GameMode::LevelComplete && player) RunTally(*player);
    if (m == GameMode::GameOver && player) FillGameOver(*player);
}

// --- screen rules ------------------------------------------------------------------------------------

bool MenuInGame::restsInView(const AnimatedPanel& panel) {
    // Only tells the truth for a panel at rest, so settleScreen() asks isReady() first in both
    // places.
    return panel.panelAnim == PanelAnim::Slide ? panel.slidePos == SlidePos::Center : panel.poppedIn;
}

void MenuInGame::settleScreen(const th::Ref<th::Canvas>& canvas, bool wanted) {
    AnimatedPanel* panel = screen::panelOf(canvas);
    // For example, a pause menu resting in view when play resumes has restsInView true and wanted
    // false, so it is started outwards. If the game is paused again mid-way, nothing happens until
    // isReady() holds, and the comparison then brings it back.
    if (panel && panel->isReady() && restsInView(*panel) != wanted) {
        // A panel only turns round once it has come to rest: a slide
        // started mid-way would run again from its last resting place, the
        // same way, and leave the panel on the wrong side of the screen.
        if (panel->panelAnim == PanelAnim::Slide) {
            // The call takes no direction, so the same one serves for coming in and going out;
            // calling it when the panel already rests where it is wanted would move it away.
            panel->StartSlide();
        } else {
            panel->StartPop();
        }
    }
    // The canvas is drawn while its panel is wanted or still on its way
    // out, and switched off once the panel rests out of view; its controls
    // answer only while the mode shows the screen.
    show(canvas, panel ? wanted || !panel->isReady() || restsInView(*panel) : wanted);
    th::Canvas* c = canvas.get();
    if (!c) return;
    auto it = std::find_if(screenControls_.begin(), screenControls_.end(),
                           [c](const ScreenControls& sc) { return sc.canvas == c; });
    // A canvas met for the first time gets an entry with version 0 and no controls, which the
    // version test below fills.
    if (it == screenControls_.end()) it = screenControls_.insert(screenControls_.end(), ScreenControls{c, 0, {}});
    // The list holds plain pointers, so it has to be gathered again after a hierarchy change and
    // before the loop below uses it.
    if (it->version != th::structureVersion()) {
        it->controls = c->gameObject()->getComponentsInChildren<th::Selectable>(true);
        it->version = th::structureVersion();
    }
    // Written every frame, so a value set elsewhere on one of these controls lasts only until the
    // next update().
    for (th::Selectable* s : it->controls) s->interactable = wanted;
}

void MenuInGame::show(const th::Ref<th::Canvas>& canvas, bool on) {
    // An empty reference is ignored, which lets start() list screens that a scene does not have.
    if (th::Canvas* c = canvas.get()) c->setEnabled(on);
}
