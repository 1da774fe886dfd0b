// The level scene's user interface: five canvases (the HUD while playing,
// the intro screen when the level opens, the pause menu, the level-complete
// screen with its counting-up tally and treasure grade, the game-over
// screen). Every frame it shows the canvas that suits the game mode and
// fills in the HUD from the player, the level settings and the wave
// spawner; its public operations are bound to the screens' buttons.
//
// The tally advances by the fixed step once per frame (the time scale is 0
// on that screen), so its length is counted in frames, not seconds.
//
// Sections: fields, button operations, mode changes and tally, texts,
// hooks, internals.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/draw/Sprite.h"

namespace th {
class Canvas;
class UiImage;
class UiText;
}  // namespace th
class NPCWaveSpawner;
class PlayerController;
class AnimatedPanel;

class MenuInGame : public th::Component {
public:
    // --- fields, in data order ---------------------------------------------------
    bool introDone = false;                                // the intro screen has been left
    GameMode prevMode = GameMode::Neutral;                 // the mode seen on the previous frame
    th::Ref<NPCWaveSpawner> npcWaveSpawner;                // found in the scene before the first frame
    float completeBuildDuration = 2;                       // seconds of a counting phase of the tally
    float completeWaitDuration = 0.5f;                     // seconds of a pause phase of the tally
    th::Ref<th::Canvas> HUD;                               // shown while playing
    th::Ref<th::Canvas> InGameMenu;                        // the pause menu
    th::Ref<th::Canvas> IntroMenu;                         // the intro screen
    th::Ref<th::Canvas> LevelCompleteMenu;                 // the level-complete screen
    th::Ref<th::Canvas> GameOverMenu;                      // the game-over screen
    th::Ref<th::UiText> score, wave, level, time;          // HUD texts
    th::Ref<th::UiImage> leftGunReload, rightGunReload;    // reload gauges (filled images)
    th::Ref<th::UiImage> leftGun, rightGun;                // gun pictures
    th::Ref<th::UiImage> leftGunDisplay, rightGunDisplay;  // gun display pictures
    th::Ref<th::UiImage> upgrade;                          // upgrade icon
    th::Ref<th::UiImage> upgradeOverlay;                   // upgrade timer (filled image)
    th::Ref<th::UiText> overTime, overWave, overScore, overBonus, overFinalScore;  // game-over texts
    th::Ref<th::UiText> completeTime, completeWave;                                // level-complete texts
    th::Ref<th::UiImage> completeTreasure;                                         // treasure grade picture
    int completePhase = 0;                                // phase of the tally (4: standing still)
    th::Ref<th::GameObject> completeScore;                // holds "Score", "ScoreShadowA", "ScoreShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteScore;  // those three texts, found before the first frame
    int intCompleteScore = 0;                             // the score to count up to
    th::Ref<th::GameObject> completeBonus;                // holds "Bonus", "BonusShadowA", "BonusShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteBonus;
    int intCompleteBonus = 0;               // the bonus to count up to
    th::Ref<th::GameObject> completeTotal;  // holds "Total", "TotalShadowA", "TotalShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteTotal;
    int intCompleteTotal = 0;                                                           // the final score
    std::vector<const th::Sprite*> gunTypeSprites = std::vector<const th::Sprite*>(4);  // by Gun: gauges, upgrade timer
    std::vector<const th::Sprite*> gunTypeRedSprites =
        std::vector<const th::Sprite*>(4);  // by Gun: gun pictures, upgrade icon
    std::vector<const th::Sprite*> gunTypeDisplaySprites =
        std::vector<const th::Sprite*>(4);  // by Gun: display pictures
    float progress = 0;                     // progress of the current tally phase, 0..1
    // A map of its own (the defence map) sets these on its copy of the screens:
    std::string levelTitle;                          // HUD level text in place of "LEVEL n" when not empty
    bool showGuns = true;                            // the cannon gauges and upgrade timer are shown
    std::vector<th::Ref<th::GameObject>> gunPanels;  // what showGuns hides: gauges, gun pictures, upgrade
    std::vector<th::Ref<th::UiText>> introTexts;     // the intro screen's title and lines
    std::vector<std::string> introLines;             // when not empty: the intro texts, in order ("" past its end)

    // --- button operations ---------------------------------------------------------
    /// Back to the game from the intro screen or the pause menu: Playing and
    /// time scale 1, written directly (not through SetMode).
    void ResumeGame();
    /// The next level below build index 5, otherwise back to the menu.
    void NextLevel();
    /// Starts the active scene again.
    void RestartLevel();
    /// Back to the main menu; after a won level the level menu reloads its scores first.
    void ExitToMenu();
    /// Quits the application.
    void ExitGame();

    // --- mode changes and tally ------------------------------------------------------
    /// A change to `mode`: the first Playing leaves the intro for good;
    /// LevelComplete readies the tally from the player's totals. The panels
    /// follow the mode in update (settleScreen), not here.
    void ReactToMode(GameMode mode);
    /// One frame of the level-complete tally: the texts, then (once the
    /// panel has come in) one fixed step of progress.
    void RunTally(const PlayerController& player);
    /// Index into `treasureLevels` for a score on level `levelNum` with
    /// `pictures` entries: floor(rating x 3), where the rating is the score
    /// over the level's top score (1 at or above it). A score below zero
    /// has no grade of its own and gets the lowest; an index beyond the
    /// pictures gets the highest there is. -1 when there are no pictures.
    static int treasureGrade(float score, int levelNum, int pictures);
    /// The screen that goes with the present mode has come in, and after a
    /// won level the tally stands still (for runs that stop at the end screen).
    bool endScreenSettled() const;
    /// The animated panel of the screen that `mode` shows (the intro for
    /// Paused before the intro is left); nullptr for none.
    AnimatedPanel* screenPanel(GameMode mode) const;
    /// The canvas of the screen that `mode` shows; an empty reference for
    /// Playing, Tutorial and Neutral.
    const th::Ref<th::Canvas>& screenCanvas(GameMode mode) const;

    // --- texts ------------------------------------------------------------------------
    /// "OPEN WATERS" for level number 5, else "LEVEL " + number + 1.
    static std::string levelText(int levelNum);
    /// "GET READY " + the countdown while a pause runs, else "WAVE " + the shown wave.
    static std::string waveText(bool inDelay, float waveDelay, float levelTime, float delayStart, int shownWave);
    /// "Time: " + whole seconds + " secs."
    static std::string timeText(float levelTime);

    // --- hooks ------------------------------------------------------------------------
    void start() override;
    void update() override;

private:
    void FillHUD(const PlayerController& player);
    void FillGameOver(const PlayerController& player);
    void setGradePicture(float score);
    void setTally(std::array<th::Ref<th::UiText>, 3>& texts, const std::string& text);
    /// Brings the screen's panel to where the mode wants it: in view when
    /// `wanted`, out of view otherwise, whatever it was doing. Its canvas is
    /// drawn only while the panel is wanted or on its way out, and its
    /// controls answer only while it is wanted.
    static void settleScreen(const th::Ref<th::Canvas>& canvas, bool wanted);
    /// A panel at rest in view: at the centre after a slide, popped in after a pop.
    static bool restsInView(const AnimatedPanel& panel);
    static AnimatedPanel* panelOf(const th::Ref<th::Canvas>& canvas);
    static void show(const th::Ref<th::Canvas>& canvas, bool on);
    static void findTexts(const th::Ref<th::GameObject>& holder, const char* base,
                          std::array<th::Ref<th::UiText>, 3>& out);
};
