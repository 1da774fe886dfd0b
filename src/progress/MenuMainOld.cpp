#include "progress/MenuMainOld.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/Messages.h"
#include "game/Session.h"
#include "game/SingleInstance.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/OpenUrl.h"
#include "platform/core/Settings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/draw/Sprite.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvaneMyScores.h"
#include "ui/AnimatedPanel.h"
#include "ui/Menu.h"
#include "ui/MenuCamera.h"
#include "ui/ScalerHover.h"

// LoadScores is registered under the shared constant msg::LoadScores instead of a literal, so the
// message and the method cannot drift apart in spelling.
TH_COMPONENT(MenuMainOld) {
    type.field("corvaneLevel1Badges", &MenuMainOld::corvaneLevel1Badges)
        .field("corvaneLevel2Badges", &MenuMainOld::corvaneLevel2Badges)
        .field("corvaneLevel3Badges", &MenuMainOld::corvaneLevel3Badges)
        .field("corvaneLevel4Badges", &MenuMainOld::corvaneLevel4Badges)
        .field("corvaneLevel5Badges", &MenuMainOld::corvaneLevel5Badges)
        .field("mnuMain", &MenuMainOld::mnuMain)
        .field("mnuAvatar", &MenuMainOld::mnuAvatar)
        .field("mnuMode", &MenuMainOld::mnuMode)
        .field("mnuLevel", &MenuMainOld::mnuLevel)
        .field("mnuCorvaneScoreboard", &MenuMainOld::mnuCorvaneScoreboard)
        .field("mnuCorvaneGlobalScoreboard", &MenuMainOld::mnuCorvaneGlobalScoreboard)
        .field("selectedMenu", &MenuMainOld::selectedMenu)
        .field("level", &MenuMainOld::level)
        .field("menuCamera", &MenuMainOld::menuCamera)
        .method("OpenSelectedMenu", &MenuMainOld::OpenSelectedMenu)
        .method("OpenMenu", &MenuMainOld::OpenMenu)
        .method("SelectMenu", &MenuMainOld::SelectMenu)
        .method("OpenMainMenu", &MenuMainOld::OpenMainMenu)
        .method("OpenModeMenu", &MenuMainOld::OpenModeMenu)
        .method("OpenAvatarMenu", &MenuMainOld::OpenAvatarMenu)
        .method("OpenAvatarSets", &MenuMainOld::OpenAvatarSets)
        .method("OpenLevelMenu", &MenuMainOld::OpenLevelMenu)
        .method("OpenCorvaneScoreboardMenu", &MenuMainOld::OpenCorvaneScoreboardMenu)
        .method("OpenCorvaneGlobalScoreboardMenu", &MenuMainOld::OpenCorvaneGlobalScoreboardMenu)
        .method("CloseAllMenus", &MenuMainOld::CloseAllMenus)
        .method("StartLevel", &MenuMainOld::StartLevel)
        .method("RetryLevel", &MenuMainOld::RetryLevel)
        .method("ExitGame", &MenuMainOld::ExitGame)
        .method("GetFullGame", &MenuMainOld::GetFullGame)
        .method(msg::LoadScores, &MenuMainOld::LoadScores);
}

TH_COMPONENT(MenuMainSingleton) {}

namespace {

constexpr float kCameraSeconds = 0.5f;                       // every camera move of this menu
constexpr th::Vec3 kAvatarCameraPos{10.4f, -2, -4.130331f};  // where the avatar screen is framed
constexpr float kAvatarCameraSize = 6;

// A null parent or a missing child gives nullptr, so lookups can be chained and tested once at the
// end.
th::GameObject* childOf(const th::GameObject* parent, const std::string& name) {
    th::Transform* t = parent ? parent->transform().find(name) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

template <class T>
T* componentOf(const th::GameObject* parent, const std::string& name) {
    th::GameObject* o = childOf(parent, name);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

// --- single instance -----------------------------------------------------------------

using SingleMenu = game::SingleInstance<MenuMainOld>;

MenuMainOld* MenuMainOld::instance() { return SingleMenu::find(SingleMenu::Found::KeptAcrossLoads); }

void MenuMainOld::awake() {
    fitCanvases();
    // Has to be read before claim, which makes this menu the kept one: afterwards a menu that was
    // already kept could not be told from one claimed just now.
    const bool alreadyKept = SingleMenu::is(*this);
    if (!SingleMenu::claim(*this)) {
        th::destroy(gameObject());
        // A failed claim means another menu is kept, so kept() is used without a null test. The
        // reopening is needed because StartLevel slid the screens out before the level began.
        SingleMenu::kept()->OpenSelectedMenu();
        return;
    }
    if (!alreadyKept) LoadScores();
}

// --- screens --------------------------------------------------------------------------

void MenuMainOld::OpenSelectedMenu() {
    // Each opener sets selectedMenu itself, so this only dispatches. A value outside the enum
    // falls to the main screen.
    switch (selectedMenu) {
        case AtMenu::Avatar: OpenAvatarMenu(); break;
        case AtMenu::AvatarSets:
        case AtMenu::AvatarItems: break;
        case AtMenu::Mode: OpenModeMenu(); break;
        case AtMenu::CorvaneLevel: OpenLevelMenu(); break;
        case AtMenu::CorvaneScoreboard: OpenCorvaneScoreboardMenu(); break;
        case AtMenu::CorvaneGlobalScoreboard: OpenCorvaneGlobalScoreboardMenu(); break;
        default: OpenMainMenu(); break;
    }
}

void MenuMainOld::OpenMenu(AtMenu selectMenu) {
    // Matters for AvatarSets and AvatarItems, whose cases open nothing: for them the selection is
    // all that changes, and update then handles no Escape for them.
    selectedMenu = selectMenu;
    OpenSelectedMenu();
}

void MenuMainOld::OpenMainMenu() {
    startPanel(mnuMain, false);
    moveCamera(true);
    selectedMenu = AtMenu::Main;
}

void MenuMainOld::OpenModeMenu() {
    // The level buttons are refreshed here, one screen ahead of where they are seen; OpenLevelMenu
    // does not reload them.
    LoadScores();
    startPanel(mnuMode, false);
    selectedMenu = AtMenu::Mode;
}

void MenuMainOld::OpenAvatarMenu() {
    startPanel(mnuAvatar, false);
    moveCamera(false);
    selectedMenu = AtMenu::Avatar;
}

void MenuMainOld::OpenAvatarSets() {
    startPanel(mnuAvatar, true);
    moveCamera(false);
    // Selects Avatar and not AvatarSets, so a later OpenSelectedMenu has a screen to open; with
    // AvatarSets it would do nothing.
    selectedMenu = AtMenu::Avatar;
}

void MenuMainOld::OpenLevelMenu() {
    // Coming back from a level reopens this screen directly: the scores may
    // have changed since it was filled.
    LoadScores();
    startPanel(mnuLevel, false);
    selectedMenu = AtMenu::CorvaneLevel;
}

void MenuMainOld::OpenCorvaneScoreboardMenu() {
    startPanel(mnuCorvaneScoreboard, false);
    selectedMenu = AtMenu::CorvaneScoreboard;
}

void MenuMainOld::OpenCorvaneGlobalScoreboardMenu() {
    startPanel(mnuCorvaneGlobalScoreboard, false);
    selectedMenu = AtMenu::CorvaneGlobalScoreboard;
}

void MenuMainOld::CloseAllMenus() { closeAllExcept(nullptr); }

// With a null `keep` no panel is spared, which is how CloseAllMenus uses it.
void MenuMainOld::closeAllExcept(const AnimatedPanel* keep) {
    // A slide toggles a panel between its side and the centre, so only the
    // panels resting in view are slid: sliding all of them would bring every
    // screen at rest off-screen into the centre at once.
    for (AnimatedPanel* p : gameObject()->getComponentsInChildren<AnimatedPanel>()) {
        if (p != keep && p->done && p->slidePos == SlidePos::Center) p->StartSlide();
    }
}

void MenuMainOld::startPanel(const th::Ref<th::Canvas>& canvas, bool pop) {
    th::Canvas* c = canvas.get();
    AnimatedPanel* p = c ? c->gameObject()->getComponentInChildren<AnimatedPanel>() : nullptr;
    closeAllExcept(p);
    if (!p) return;
    ScalerHover::restAllUnder(p->gameObject());
    if (pop) {
        p->PopIn();
        return;
    }
    // A screen already in view (or on its way in) stays; a slide would send
    // it away again.
    const SlidePos heading = p->done ? p->slidePos : p->slideToPos;
    if (heading != SlidePos::Center) p->StartSlide();
}

void MenuMainOld::moveCamera(bool home) {
    // The camera belongs to the menu scene, which is rebuilt on every return
    // to the menu: look it up again once the kept one is gone.
    if (!menuCamera.get()) menuCamera = th::findObjectOfType<MenuCamera>();
    MenuCamera* cam = menuCamera.get();
    if (!cam) return;
    // Home position and size come from the camera itself, while the avatar view uses the constants
    // above. The mode, level and scoreboard openers leave the camera where it is.
    if (home) {
        cam->Goto(cam->homePos, cam->homeSize, kCameraSeconds);
    } else {
        cam->Goto(kAvatarCameraPos, kAvatarCameraSize, kCameraSeconds);
    }
}

// --- levels and the outside world --------------------------------------------------

void MenuMainOld::StartLevel(int scene) {
    // Closing leaves selectedMenu as it was, so on return to the menu scene the screen the level
    // was started from is opened again.
    CloseAllMenus();
    // Stored first because RetryLevel takes no argument and reads it from here.
    level = scene;
    RetryLevel();
}

void MenuMainOld::RetryLevel() {
    // Before the first level there is nothing to play again (scene 0 is
    // this menu itself).
    if (level <= 0) return;
    CloseAllMenus();
    if (game::Session* session = game::currentSession()) {
        session->NewGame(level);
    } else {
        th::logError("MenuMainOld: no game manager to start level " + std::to_string(level));
    }
}

void MenuMainOld::ExitGame() {
    if (th::Engine* engine = th::Engine::current()) engine->requestQuit();
}

// The path begins with a slash, so the setting is expected to end without one.
void MenuMainOld::GetFullGame() { th::openUrl(th::Settings::get("fullGame.url") + fullGamePath); }

// --- level buttons ------------------------------------------------------------------

const std::vector<const th::Sprite*>& MenuMainOld::badgesOf(int levelNumber) const {
    switch (levelNumber) {
        case 0: return corvaneLevel1Badges;
        case 1: return corvaneLevel2Badges;
        case 2: return corvaneLevel3Badges;
        case 3: return corvaneLevel4Badges;
        default: return corvaneLevel5Badges;  // levels 5 and 6
    }
}

void MenuMainOld::LoadScores() {
    std::optional<HighScores> local;
    const HighScores& scores = scoreboard::loadBestScores(local);
    th::Canvas* canvas = mnuLevel.get();
    th::GameObject* panel = canvas ? childOf(canvas->gameObject(), "Panel") : nullptr;
    if (!panel) return;

    for (int a = 1; a <= HighScores::corvaneLevels; ++a) {
        const std::string buttonName = "Level" + std::to_string(a);
        th::GameObject* button = childOf(panel, buttonName);
        if (!button) {
            th::logWarning("MenuMainOld: no level button " + buttonName);
            continue;
        }
        const int score = scores.GetScore(a - 1);
        const int before = a == 1 ? 0 : scores.GetScore(a - 2);
        auto* image = componentOf<th::UiImage>(button, "Image");
        auto* badge = componentOf<th::UiImage>(button, "Badge");
        auto* pressable = button->getComponent<th::Button>();
        auto* hover = button->getComponent<ScalerHover>();

        const std::string shown = score > 0 ? std::to_string(score) : std::string();
        for (const char* name : {"Score", "ScoreShadowA", "ScoreShadowB"}) {
            if (auto* text = componentOf<th::UiText>(button, name)) text->text = shown;
        }
        // The unrated badge is the same on every level: the level's number
        // stands in its place until a rating badge (which carries the
        // number) is earned.
        auto* number = componentOf<th::UiText>(button, "Number");
        if (number) number->text = std::to_string(a);
        if (badge && number) badge->setEnabled(false);

        // A damaged score file may hold negative scores: only a real score
        // on the level before opens a level.
        const bool open = a == 1 || before > 0;
        const th::Color tint = open || !pressable ? th::Color::white() : pressable->disabledColor;
        if (image) image->color = tint;
        if (badge) badge->color = tint;
        if (number) number->color.a = open ? 1.0f : 0.5f;
        if (pressable) pressable->interactable = open;
        if (hover) {
            hover->focus = false;
            hover->rest();
        }

        if (score <= 0) {
            if (hover && open) hover->focus = true;  // the next level to play pulses
            continue;
        }
        const std::vector<const th::Sprite*>& badges = badgesOf(a - 1);
        if (badges.empty()) {
            th::logWarning("MenuMainOld: no rating badges for level " + std::to_string(a));
            continue;
        }
        const float rating = HighScores::CalculateScoreLevel(static_cast<float>(score), std::min(a - 1, 5));
        const auto last = static_cast<float>(badges.size() - 1);
        const auto index = static_cast<std::size_t>(std::clamp(std::floor(rating * last), 0.0f, last));
        if (badge && (index > 0 || !number)) {
            badge->setEnabled(true);
            badge->color = th::Color::white();
            badge->sprite = badges[index];
            if (number) number->text.clear();
        }
    }
}

// --- frame work ------------------------------------------------------------------------

void MenuMainOld::showCanvases(bool show) const {
    for (const th::Ref<th::Canvas>* c :
         {&mnuMain, &mnuAvatar, &mnuMode, &mnuLevel, &mnuCorvaneScoreboard, &mnuCorvaneGlobalScoreboard}) {
        if (th::Canvas* canvas = c->get()) canvas->setEnabled(show);
    }
}

void MenuMainOld::fitCanvases() const {
    for (const th::Ref<th::Canvas>* c :
         {&mnuMain, &mnuAvatar, &mnuMode, &mnuLevel, &mnuCorvaneScoreboard, &mnuCorvaneGlobalScoreboard}) {
        menu_ui::fitCanvas(c->get());
    }
}

void MenuMainOld::update() {
    fitCanvases();
    // The menu outlives the menu scene: in a level its screens must neither
    // be drawn nor take taps meant for the game. (A scene loaded by file,
    // outside the build list, has no index and is left alone.)
    const int scene = th::world().activeSceneBuildIndex();
    showCanvases(scene <= 0);
    if (scene != 0) return;
    // selectedMenu is read again for each screen, and the screens are tested
    // from the main one outwards, so one release goes back exactly one screen.
    if (selectedMenu == AtMenu::Main) {
        if (th::Input::buttonUp("Escape")) ExitGame();
    }
    if (selectedMenu == AtMenu::Mode) {
        if (th::Input::buttonUp("Escape")) OpenMainMenu();
    }
    if (selectedMenu == AtMenu::CorvaneLevel) {
        if (th::Input::buttonUp("Escape")) OpenModeMenu();
    }
}

// --- MenuMainSingleton ------------------------------------------------------------------

using SingleRoot = game::SingleInstance<MenuMainSingleton>;

MenuMainSingleton* MenuMainSingleton::instance() { return SingleRoot::find(SingleRoot::Found::KeptAcrossLoads); }

void MenuMainSingleton::awake() {
    // Removes the whole scene object, with everything the copy brought along, not just this
    // component.
    if (!SingleRoot::claim(*this)) th::destroy(gameObject());
}
