/*
 * Turns the state of the player, level settings and wave spawner into HUD texts, pictures and
 * gauge fills. prepareHud runs first and looks up the spawner; FillHUD then only reads that
 * reference, so with no spawner the wave text stays at "WAVE n". The sprite lists are indexed by
 * the player's current gun.
 */
#include "level/HudScreen.h"

#include <charconv>
#include <cmath>

#include "game/GameTypes.h"
#include "level/InGameScreen.h"
#include "level/LevelSettings.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/ui/UiGraphic.h"

namespace {

constexpr int kOpenWatersLevelNum = 5;

// Whole numbers as the HUD shows them: rounded down.
int floorInt(float v) { return static_cast<int>(std::floor(v)); }

// A float in the fewest digits that read back the same: 5 stays "5", 2.5 "2.5".
std::string decimal(float v) {
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A gun past the end of its list gives nullptr, which setSprite then stores, leaving the image
// without a sprite.
const th::Sprite* spriteFor(const std::vector<const th::Sprite*>& sprites, Gun gun) {
    auto i = static_cast<std::size_t>(gun);
    return i < sprites.size() ? sprites[i] : nullptr;
}

}  // namespace

std::string HudScreen::levelText(int levelNum) {
    if (levelNum == kOpenWatersLevelNum) return "OPEN WATERS";
    return "LEVEL " + std::to_string(levelNum + 1);
}

// Only the elapsed time is floored, so the countdown drops in whole steps and keeps the delay's
// fraction: delay 5, start 10, time 12.7 gives 5 - 2, "GET READY 3"; a delay of 2.5 would show
// 0.5.
std::string HudScreen::waveText(bool inDelay, float waveDelay, float levelTime, float delayStart, int shownWave) {
    if (inDelay) return "GET READY " + decimal(waveDelay - std::floor(levelTime - delayStart));
    return "WAVE " + std::to_string(shownWave);
}

void HudScreen::prepareHud() {
    if (!npcWaveSpawner) npcWaveSpawner = th::findObjectOfType<NPCWaveSpawner>();
    for (const th::Ref<th::GameObject>& g : gunPanels) {
        if (th::GameObject* o = g.get()) o->setActive(showGuns);
    }
}

void HudScreen::FillHUD(const PlayerController& player) {
    using screen::setFill;
    using screen::setSprite;
    using screen::setText;
    const LevelSettings* settings = LevelSettings::instance().get();
    setText(score, std::to_string(floorInt(player.score)));
    if (settings) {
        setText(time, std::to_string(floorInt(settings->levelTime)));
        setText(level, levelTitle.empty() ? levelText(settings->levelNum) : levelTitle);
    }
    const NPCWaveSpawner* spawner = npcWaveSpawner.get();
    const bool inDelay = spawner && spawner->isInDelay();
    // The countdown is measured on th::Time::levelTime(), not on the settings' levelTime shown in
    // the time text.
    setText(wave, waveText(inDelay, spawner ? spawner->waveDelay : 0, th::Time::levelTime(),
                           spawner ? spawner->getDelayStartTime() : 0, player.getWave()));

    const Gun gun = player.gunType;
    const th::Sprite* plain = spriteFor(gunTypeSprites, gun);
    const th::Sprite* red = spriteFor(gunTypeRedSprites, gun);
    const th::Sprite* display = spriteFor(gunTypeDisplaySprites, gun);
    setSprite(upgradeOverlay, plain);
    setSprite(leftGunReload, plain);
    setSprite(rightGunReload, plain);
    setSprite(upgrade, red);
    setSprite(leftGun, red);
    setSprite(rightGun, red);
    setSprite(leftGunDisplay, display);
    setSprite(rightGunDisplay, display);

    const float left = player.getLeftGunFireReloadPerc();
    const float right = player.getRightGunFireReloadPerc();
    // A reload value of exactly 0 is drawn as a full gauge; other values are passed on unchanged.
    setFill(leftGunReload, left == 0 ? 1 : left);
    setFill(rightGunReload, right == 0 ? 1 : right);
    setFill(upgradeOverlay, player.getGunUpgradeTime());
    // The default gun has no upgrade to show, so its icon and timer are disabled, though their
    // sprites and fill were still written above.
    const bool upgraded = gun != Gun::Default;
    if (th::UiImage* i = upgrade.get()) i->setEnabled(upgraded);
    if (th::UiImage* i = upgradeOverlay.get()) i->setEnabled(upgraded);
}
