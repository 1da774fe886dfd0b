// The level-complete screen: time and wave, then a tally that counts the
// score up, waits, counts the bonus up onto the total, and waits again,
// while the treasure picture shows the grade the running total has earned.
//
// The tally runs on real time (the time scale is 0 on that screen) at the
// pace it was tuned to: a fixed step's worth of progress per 1/60 s, so a
// counting phase of 2 s is over after 1 2/3 s at any frame rate.
//
// One of the in-game screens MenuInGame is built from; its fields are data
// fields of MenuInGame.
#pragma once

#include <array>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"

namespace th {
class Canvas;
class UiImage;
class UiText;
}  // namespace th
class PlayerController;

class LevelCompleteScreen {
public:
    float completeBuildDuration = 2;                      // seconds of a counting phase of the tally
    float completeWaitDuration = 0.5f;                    // seconds of a pause phase of the tally
    th::Ref<th::Canvas> LevelCompleteMenu;                // the level-complete screen
    th::Ref<th::UiText> completeTime, completeWave;       // level-complete texts
    th::Ref<th::UiImage> completeTreasure;                // treasure grade picture
    int completePhase = 0;                                // phase of the tally (4: standing still)
    th::Ref<th::GameObject> completeScore;                // holds "Score", "ScoreShadowA", "ScoreShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteScore;  // those three texts, found before the first frame
    int intCompleteScore = 0;                             // the score to count up to
    th::Ref<th::GameObject> completeBonus;                // holds "Bonus", "BonusShadowA", "BonusShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteBonus;
    int intCompleteBonus = 0;               // the bonus to count up to
    th::Ref<th::GameObject> completeTotal;  // holds "Total", "TotalShadowA", "TotalShadowB"
    std::array<th::Ref<th::UiText>, 3> txtCompleteTotal;
    int intCompleteTotal = 0;  // the final score
    float progress = 0;        // progress of the current tally phase, 0..1

    /// One frame of the level-complete tally: the texts, then (once the
    /// panel has come in) a fixed step of progress per 1/60 s of real time.
    void RunTally(const PlayerController& player);
    /// Index into `treasureLevels` for a score with `pictures` entries, where
    /// `top` fills the treasure (LevelSettings::fullTreasureScore):
    /// floor(rating x 3), the rating being score / max(score, top) as in
    /// HighScores::CalculateScoreLevel. A score below zero, or a level
    /// without a full score, gets the lowest; an index beyond the pictures
    /// gets the highest there is. -1 when there are no pictures.
    static int treasureGrade(float score, float top, int pictures);

protected:
    /// Before the first frame: finds the three texts of each tally line.
    void prepareTally();
    /// A won level: the tally starts again from the player's totals
    /// (`player` may be null: the totals stay as they were).
    void resetTally(const PlayerController* player);
    /// The tally has come to its end and stands still.
    bool tallyDone() const { return completePhase >= 4; }

private:
    void setGradePicture(float score);
    static void setTally(std::array<th::Ref<th::UiText>, 3>& texts, const std::string& text);
    static void findTexts(const th::Ref<th::GameObject>& holder, const char* base,
                          std::array<th::Ref<th::UiText>, 3>& out);
};
