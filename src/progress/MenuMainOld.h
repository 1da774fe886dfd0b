// MenuMainOld: the self-contained main menu kept from the first version of
// the game. One component owns a UI canvas per screen (each holding one
// animated panel), remembers the selected screen, slides screens in and out,
// moves the menu camera, fills the level buttons with best scores, locks and
// rating badges, starts and retries levels and opens the full-game web page.
// A single instance survives scene loads and acts only while the scene with
// build index 0 is active; a copy brought by a reloaded scene removes itself
// and makes the instance reopen the screen that was selected.
//
// MenuMainSingleton keeps one menu root alive across scene loads.
//
// Level buttons (found by name on mnuLevel): "Panel/Level1".."Level6", each
// with the pictures "Image" and "Badge", the texts "Score", "ScoreShadowA",
// "ScoreShadowB" and (optional) "Number", a Button and a ScalerHover. The
// screens' canvases are disabled while a scene of the build list other than
// the menu (a level) is active.
//
// Sections: screens, MenuMainOld fields, operations, hooks; MenuMainSingleton.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Handle.h"

namespace th {
class Canvas;
class GameObject;
struct Sprite;
}  // namespace th
class AnimatedPanel;
class MenuCamera;

/// The screens of the legacy main menu.
enum class AtMenu : std::int32_t {
    Main = 0,
    Avatar = 1,
    AvatarSets = 2,
    AvatarItems = 3,
    Mode = 4,
    CorvaneLevel = 5,
    CorvaneScoreboard = 6,
    CorvaneGlobalScoreboard = 7,
};
TH_ENUM_NAMES(AtMenu, "Main", "Avatar", "AvatarSets", "AvatarItems", "Mode", "CorvaneLevel", "CorvaneScoreboard",
              "CorvaneGlobalScoreboard");

class MenuMainOld : public th::Component {
public:
    // --- fields, in data order -------------------------------------------------
    // Rating badges per level, lowest rating first; level 6 uses level 5's.
    std::vector<const th::Sprite*> corvaneLevel1Badges, corvaneLevel2Badges, corvaneLevel3Badges, corvaneLevel4Badges,
        corvaneLevel5Badges;
    th::Ref<th::Canvas> mnuMain, mnuAvatar, mnuMode, mnuLevel, mnuCorvaneScoreboard,
        mnuCorvaneGlobalScoreboard;      // one canvas per screen
    AtMenu selectedMenu = AtMenu::Main;  // the screen that is selected
    int level = 0;                       // build index of the level started last
    th::Ref<MenuCamera> menuCamera;      // looked up when a screen moves the camera

    /// Path added to the "fullGame.url" setting by GetFullGame.
    static constexpr const char* fullGamePath = "/get-it";

    // --- single instance -------------------------------------------------------------
    /// The surviving menu; when there is none, the first MenuMainOld of the
    /// loaded scenes is made the instance (kept across scene loads).
    /// nullptr when there is none at all.
    static MenuMainOld* instance();

    // --- operations ---------------------------------------------------------------
    /// Opens the screen of selectedMenu (the main screen for Main, AvatarSets,
    /// AvatarItems leave everything as it is).
    void OpenSelectedMenu();
    /// Selects `selectMenu` and opens it.
    void OpenMenu(AtMenu selectMenu);
    /// Selects a screen without opening it.
    void SelectMenu(AtMenu select_menu) { selectedMenu = select_menu; }
    AtMenu getSelectedMenu() const { return selectedMenu; }
    /// Screen openers: close every other screen, bring this one's panel in
    /// (unless it is in view or on its way), select it
    /// (the main and avatar screens also move the menu camera over 0.5 s).
    void OpenMainMenu();
    void OpenModeMenu();  // refreshes the level buttons first
    void OpenAvatarMenu();
    void OpenAvatarSets();  // pops the avatar panel in; selects Avatar
    void OpenLevelMenu();   // refreshes the level buttons first
    void OpenCorvaneScoreboardMenu();
    void OpenCorvaneGlobalScoreboardMenu();
    /// Slides out every animated panel under this menu that rests in view;
    /// panels off-screen stay where they are.
    void CloseAllMenus();
    /// Closes every screen and starts the level at build index `scene`.
    void StartLevel(int scene);
    /// Starts the level started last again; nothing before the first level.
    void RetryLevel();
    /// Quits the application.
    void ExitGame();
    /// Opens the "fullGame.url" setting followed by fullGamePath in the browser.
    void GetFullGame();
    /// Reloads the best scores and fills the level buttons of mnuLevel:
    /// score texts, open or locked, the pulse on the next level to play and
    /// the rating badge of every played level, or the level's number where
    /// the badge would be the unrated one; every button's pulse is reset.
    void LoadScores();

    // --- hooks ------------------------------------------------------------------------
    /// Becomes the instance (surviving scene loads, scores loaded), or removes
    /// this copy and has the instance reopen its selected screen.
    void awake() override;
    /// The back key and the showing of the selected screen's canvas.
    void update() override;

private:
    const std::vector<const th::Sprite*>& badgesOf(int levelNumber) const;
    /// Closes every screen but `canvas`'s and starts its panel (a pop, or a
    /// slide in).
    void startPanel(const th::Ref<th::Canvas>& canvas, bool pop);
    void closeAllExcept(const AnimatedPanel* keep);
    void moveCamera(bool home);
    /// Enables (or disables) every screen's canvas.
    void showCanvases(bool show) const;
    /// Every screen's canvas shows its whole layout on this window.
    void fitCanvases() const;
};

/// Keeps one menu root alive across scene loads: the first one survives,
/// later copies brought by scenes remove their scene object.
class MenuMainSingleton : public th::Component {
public:
    /// The survivor; when there is none, the first one of the loaded scenes
    /// is made the survivor. nullptr when there is none at all.
    static MenuMainSingleton* instance();
    void awake() override;
};
