/*
 * Keeps the displayed coin count in step with the avatar's coins. Each frame, update compares
 * atCoins with the avatar's count and, when a step is due, calls one of two step methods; both end
 * in showAtCoins, which writes the texts. The step methods read the avatar without testing it, so
 * they rely on the check update makes first.
 */
#include "progress/MainMenuHUD.h"

#include "platform/ui/Canvas.h"
#include "ui/Menu.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/Session.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/sound/SoundSource.h"
#include "platform/ui/UiGraphic.h"
#include "progress/PlayerAvatar.h"
#include "ui/Popper.h"

TH_COMPONENT(MainMenuHUD) {
    type.field("coinsTexts", &MainMenuHUD::coinsTexts)
        .field("atCoins", &MainMenuHUD::atCoins)
        .field("interval", &MainMenuHUD::interval)
        .field("changeTime", &MainMenuHUD::changeTime)
        .field("waitTime", &MainMenuHUD::waitTime);
}

PlayerAvatar* MainMenuHUD::avatar() const { return playerAvatar.get(); }

void MainMenuHUD::start() {
    if (!playerAvatar) playerAvatar = th::findObjectOfType<PlayerAvatar>();
    audio = gameObject()->getComponentInChildren<th::SoundSource>();
    popper = th::findObjectOfType<Popper>();
}

void MainMenuHUD::update() {
    // Runs ahead of the early returns, so the canvas is fitted even on frames where the count
    // stands still.
    menu_ui::fitCanvas(getComponent<th::Canvas>());
    const PlayerAvatar* avatar = playerAvatar.get();
    if (!avatar || atCoins == avatar->coins) return;
    if (!(th::Time::realTime() > changeTime + waitTime)) return;
    // Counting waits until the fade-in has uncovered the scene, so the
    // player sees every step.
    const game::Session* session = game::currentSession();
    if (!session || !session->sceneUncovered()) return;
    if (session->coinsAwarded()) {
        IncrementCoinsDisplay();
    } else {
        SetCoinsDisplay();
    }
}

void MainMenuHUD::IncrementCoinsDisplay() {
    const std::int64_t coins = playerAvatar->coins;
    // Half the gap, a half that is not whole taken up (64-bit: the gap
    // between two ints may not fit in one).
    const std::int64_t gap = std::llabs(coins - atCoins);
    // From 0 to 10 coins the steps are 5, 3, 1 and 1. Rounding up keeps a gap of 1 from giving a
    // step of 0. The widest gap, 4294967295, halves to one more than INT32_MAX, hence the cap.
    interval = static_cast<int>(std::min<std::int64_t>((gap + 1) / 2, INT32_MAX));
    // The min stops the step at coins. It also handles a falling count: with 10 shown and 4 held,
    // it picks 4 at once.
    atCoins = static_cast<int>(std::min(coins, static_cast<std::int64_t>(atCoins) + interval));
    changeTime = th::Time::realTime();
    if (Popper* p = popper.get()) p->StartPop(10);
    showAtCoins();
    if (th::SoundSource* a = audio.get()) a->play();
}

void MainMenuHUD::SetCoinsDisplay() {
    atCoins = playerAvatar->coins;
    showAtCoins();
}

void MainMenuHUD::showAtCoins() {
    const std::string digits = std::to_string(atCoins);
    for (const auto& t : coinsTexts) {
        if (th::UiText* text = t.get()) text->text = digits;
    }
}
