// Best score of each Corvane level, the collective-score table of finished
// games, and the score thresholds of every level.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

/// One instance lives for the whole run: the first one created registers
/// itself, survives scene loads and loads the best scores; a later copy
/// brought by a scene removes its own scene object.
class HighScores : public th::Component {
public:
    /// Lowest passing score per level number 0..5: a level counts as passed
    /// when its best score is at least this, which opens the next level.
    static constexpr std::array<std::int32_t, 6> LevelLowest{1600, 1700, 2300, 3000, 3500, 3500};
    /// Score that earns the full rating per level number 0..5.
    static constexpr std::array<std::int32_t, 6> LevelTop{2350, 2900, 3900, 4800, 6000, 10000};
    /// Number of level slots.
    static constexpr std::int32_t corvaneLevels = 6;
    /// True when the last AddScore of this run beat the stored best of its
    /// level (state of the running engine).
    static bool& levelHighScore();

    /// Best score per level number; after Load at least corvaneLevels entries.
    std::vector<std::int32_t> corvaneLevelScores;

    HighScores() = default;
    HighScores(const HighScores&) = delete;
    HighScores& operator=(const HighScores&) = delete;

    /// The registered instance; when none is registered (or it was
    /// destroyed), the first HighScores in the loaded scenes is registered
    /// and returned. nullptr when there is none.
    static HighScores* instance();

    /// Records a finished game's final score for a level number 0..5: keeps
    /// it as the level's best when it beats the stored one (and saves), and
    /// enters a row into the collective-score table file. Other level
    /// numbers are ignored with a warning.
    void AddScore(int level, int score);
    /// The best score of a level number; 0 for a level without one.
    int GetScore(int level) const;
    /// Writes the best scores to the level-scores file.
    void Save() const;
    /// Reads the best scores from the level-scores file; six zeros without one.
    void Load();
    /// The rating of a score on a level, 0..1: score / top score, and 1 at or
    /// above the top score. 0 for level numbers outside 0..5.
    static float CalculateScoreLevel(float score, int level);

    /// Component creation: registers this one (surviving scene loads) and
    /// loads the best scores, or removes this copy's scene object when
    /// another instance is registered.
    void awake() override;
    /// The registration step of awake(): false when another instance is
    /// registered.
    bool claimInstance();
};
