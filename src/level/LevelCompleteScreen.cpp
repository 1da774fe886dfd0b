#include "level/LevelCompleteScreen.h"

#include <algorithm>
#include <cmath>

#include "game/FrameRate.h"
#include "level/InGameScreen.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "platform/core/Clock.h"
#include "platform/ui/UiGraphic.h"
#include "ui/AnimatedPanel.h"

namespace {

// 0..1 of `progress`, times a whole target, rounded half to even.
int countedUpTo(float progress, int target) {
    // The clamp keeps the count from overshooting; half of 25 is 12.5 and shows as 12.
    return roundHalfToEven(std::min(std::max(progress, 0.0f), 1.0f) * static_cast<float>(target));
}

}  // namespace

void LevelCompleteScreen::prepareTally() {
    findTexts(completeScore, "Score", txtCompleteScore);
    findTexts(completeBonus, "Bonus", txtCompleteBonus);
    findTexts(completeTotal, "Total", txtCompleteTotal);
}

void LevelCompleteScreen::resetTally(const PlayerController* player) {
    progress = 0;
    completePhase = 0;
    if (player) {
        intCompleteScore = screen::cutInt(player->score);
        intCompleteBonus = screen::cutInt(player->bonus);
        intCompleteTotal = screen::cutInt(player->final_score);
    }
    setTally(txtCompleteScore, "");
    setTally(txtCompleteBonus, "");
    setTally(txtCompleteTotal, "");
}

void LevelCompleteScreen::RunTally(const PlayerController& player) {
    screen::setText(completeTime,
                    screen::timeText(LevelSettings::instance() ? LevelSettings::instance()->levelTime : 0));
    screen::setText(completeWave, "Wave: " + std::to_string(player.getWave()));
    setTally(txtCompleteScore, "Score: " + std::to_string(completePhase == 0 ? 0 : intCompleteScore));
    setTally(txtCompleteBonus, "Bonus: " + std::to_string(completePhase < 3 ? 0 : intCompleteBonus));

    AnimatedPanel* panel = screen::panelOf(LevelCompleteMenu);
    if (panel && !panel->isReady()) return;
    if (completePhase >= 4) return;

    const bool counting = completePhase == 0 || completePhase == 2;
    const float d = counting ? completeBuildDuration : completeWaitDuration;
    // A phase of no length is over on its first frame. The step is the
    // fixed step per 1/60 s of real time, the pace the durations were set
    // at, and not per frame, so a faster screen does not count faster.
    const float step = th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
    progress += d > 0 ? std::min(step / d, 1.0f) : 1.0f;

    if (completePhase == 0) {
        int v = countedUpTo(progress, intCompleteScore);
        setTally(txtCompleteScore, "Score: " + std::to_string(v));
        setTally(txtCompleteTotal, std::to_string(v));
        setGradePicture(static_cast<float>(v));
        if (progress >= 1) {
            progress = 0;
            completePhase = 1;
            setGradePicture(static_cast<float>(intCompleteScore));
        }
    } else if (completePhase == 2) {
        int b = countedUpTo(progress, intCompleteBonus);
        setTally(txtCompleteBonus, "Bonus: " + std::to_string(b));
        setTally(txtCompleteTotal, std::to_string(b + intCompleteScore));
        setGradePicture(static_cast<float>(b + intCompleteScore));
        if (progress >= 1) {
            progress = 0;
            completePhase = 3;
            setGradePicture(static_cast<float>(intCompleteTotal));
        }
    } else if (progress >= 1) {
        progress = 0;
        ++completePhase;
    }
}

int LevelCompleteScreen::treasureGrade(float score, float top, int pictures) {
    if (pictures <= 0) return -1;
    // A running total below zero (a level played far over its time budget)
    // rates below the emptiest picture; it shows the emptiest one.
    if (score < 0 || !(top > 0)) return 0;
    // score / m rather than (1 / m) * score, as the high scores rate it, so
    // that the top score itself gives the full picture.
    const float m = top > score ? top : score;
    int g = static_cast<int>(std::floor(score / m * 3));
    return std::clamp(g, 0, pictures - 1);
}

void LevelCompleteScreen::setGradePicture(float s) {
    th::UiImage* picture = completeTreasure.get();
    const LevelSettings* settings = LevelSettings::instance().get();
    if (!picture || !settings) return;
    int g = treasureGrade(s, settings->fullTreasureScore(), static_cast<int>(settings->treasureLevels.size()));
    if (g >= 0) picture->sprite = settings->treasureLevels[static_cast<std::size_t>(g)];
}

void LevelCompleteScreen::setTally(std::array<th::Ref<th::UiText>, 3>& texts, const std::string& text) {
    for (auto& t : texts) screen::setText(t, text);
}

void LevelCompleteScreen::findTexts(const th::Ref<th::GameObject>& holder, const char* base,
                                    std::array<th::Ref<th::UiText>, 3>& out) {
    // A missing holder leaves the old handles in place, while a missing child stores an empty one.
    th::GameObject* h = holder.get();
    if (!h) return;
    const std::string names[3] = {base, std::string(base) + "ShadowA", std::string(base) + "ShadowB"};
    for (int i = 0; i < 3; ++i) {
        th::Transform* t = h->transform().find(names[i]);
        out[static_cast<std::size_t>(i)] = t ? t->gameObject().getComponent<th::UiText>() : nullptr;
    }
}
