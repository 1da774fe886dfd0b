// The HUD shown while playing: score, wave, level and time texts, the two
// cannons' reload gauges and pictures, and the upgrade icon and timer, all
// filled in every frame from the player, the level settings and the wave
// spawner. A map of its own (the defence map) can replace the level text
// and hide the cannon panels.
//
// One of the in-game screens MenuInGame is built from; its fields are data
// fields of MenuInGame.
#pragma once

#include <string>
#include <vector>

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

class HudScreen {
public:
    th::Ref<NPCWaveSpawner> npcWaveSpawner;                // found in the scene before the first frame
    th::Ref<th::Canvas> HUD;                               // shown while playing
    th::Ref<th::UiText> score, wave, level, time;          // HUD texts
    th::Ref<th::UiImage> leftGunReload, rightGunReload;    // reload gauges (filled images)
    th::Ref<th::UiImage> leftGun, rightGun;                // gun pictures
    th::Ref<th::UiImage> leftGunDisplay, rightGunDisplay;  // gun display pictures
    th::Ref<th::UiImage> upgrade;                          // upgrade icon
    th::Ref<th::UiImage> upgradeOverlay;                   // upgrade timer (filled image)
    std::vector<const th::Sprite*> gunTypeSprites = std::vector<const th::Sprite*>(4);  // by Gun: gauges, upgrade timer
    std::vector<const th::Sprite*> gunTypeRedSprites =
        std::vector<const th::Sprite*>(4);  // by Gun: gun pictures, upgrade icon
    std::vector<const th::Sprite*> gunTypeDisplaySprites =
        std::vector<const th::Sprite*>(4);           // by Gun: display pictures
    std::string levelTitle;                          // HUD level text in place of "LEVEL n" when not empty
    bool showGuns = true;                            // the cannon gauges and upgrade timer are shown
    std::vector<th::Ref<th::GameObject>> gunPanels;  // what showGuns hides: gauges, gun pictures, upgrade

    /// "OPEN WATERS" for level number 5, else "LEVEL " + number + 1.
    static std::string levelText(int levelNum);
    /// "GET READY " + the countdown while a pause runs, else "WAVE " + the shown wave.
    static std::string waveText(bool inDelay, float waveDelay, float levelTime, float delayStart, int shownWave);

protected:
    /// Before the first frame: finds the wave spawner when none is set and
    /// shows or hides the cannon panels.
    void prepareHud();
    /// One frame of the HUD from the player's state.
    void FillHUD(const PlayerController& player);
};
