#include "progress/HighScores.h"

#include "game/RunState.h"
#include "game/SingleInstance.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

#include "platform/core/Log.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/SaveData.h"

#include <string>

namespace {

constexpr std::size_t tableRows = 7;  // rows the collective table keeps
constexpr std::size_t sumEntry = 5;   // entry of a row holding its sum

bool isLevel(int level) { return level >= 0 && level < HighScores::corvaneLevels; }

/// A row's sum; rows too short to hold one (only a hand-edited file has
/// them) count as 0 instead of being read past their end.
std::int32_t rowSum(const std::vector<std::int32_t>& row) { return row.size() > sumEntry ? row[sumEntry] : 0; }

}  // namespace

HighScores* HighScores::instance() { return game::SingleInstance<HighScores>::find(); }

void HighScores::awake() {
    if (!claimInstance()) th::destroy(gameObject());
}

bool HighScores::claimInstance() {
    if (!game::SingleInstance<HighScores>::claim(*this)) return false;
    Load();
    return true;
}

int HighScores::GetScore(int level) const {
    if (level < 0 || static_cast<std::size_t>(level) >= corvaneLevelScores.size()) return 0;
    return corvaneLevelScores[static_cast<std::size_t>(level)];
}

void HighScores::Load() {
    SaveData::CorvaneLevelScores record = SaveData::SaveLoadCorvaneLevelScores::Load();
    if (record.loaded) {
        // A file whose list is absent counts as one without scores.
        corvaneLevelScores = record.corvaneLevelScores.value_or(std::vector<std::int32_t>{});
        if (corvaneLevelScores.size() < static_cast<std::size_t>(corvaneLevels))
            corvaneLevelScores.resize(corvaneLevels, 0);
    } else {
        corvaneLevelScores.assign(corvaneLevels, 0);
    }
}

void HighScores::Save() const {
    SaveData::CorvaneLevelScores record;
    record.corvaneLevelScores = corvaneLevelScores;
    SaveData::SaveLoadCorvaneLevelScores::Save(record);
}

void HighScores::AddScore(int level, int score) {
    levelHighScore() = false;
    if (!isLevel(level)) {
        th::logWarning("HighScores: level number " + std::to_string(level) + " is not a Corvane level; score " +
                       std::to_string(score) + " not recorded");
        return;
    }
    auto slot = static_cast<std::size_t>(level);
    if (corvaneLevelScores.size() <= slot) corvaneLevelScores.resize(corvaneLevels, 0);
    if (score > corvaneLevelScores[slot]) {
        corvaneLevelScores[slot] = score;
        levelHighScore() = true;
        Save();
    }

    SaveData::CorvaneCollectiveScores table = SaveData::SaveLoadCorvaneCollectiveScores::Load();
    if (!table.corvaneCollectiveScores) table.corvaneCollectiveScores.emplace();
    auto& rows = *table.corvaneCollectiveScores;

    // The played level shows this game's score, the other four their bests.
    std::vector<std::int32_t> row;
    std::int64_t sum = 0;
    for (int i = 0; i < 5; ++i) {
        std::int32_t v = i == level ? score : GetScore(i);
        row.push_back(v);
        sum += v;
    }
    auto rowTotal = static_cast<std::int32_t>(sum);  // wraps like 32-bit arithmetic; real scores never get near
    row.push_back(rowTotal);

    bool passed = score > LevelLowest[slot];
    bool placed = false;
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (rowSum(rows[p]) < rowTotal) {
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(p), std::move(row));
            if (passed) MenuCorvaneMyScores::latestScore() = static_cast<std::int32_t>(p);
            placed = true;
            break;
        }
    }
    if (!placed && rows.size() < tableRows) {
        if (passed) MenuCorvaneMyScores::latestScore() = static_cast<std::int32_t>(rows.size());
        rows.push_back(std::move(row));
    }
    // Normally this drops the one row pushed past the seventh place; a
    // hand-edited file with more rows is cut back to seven as well.
    if (rows.size() > tableRows) rows.resize(tableRows);

    SaveData::SaveLoadCorvaneCollectiveScores::Save(table);
}

float HighScores::CalculateScoreLevel(float score, int level) {
    if (!isLevel(level)) return 0.0f;
    float top = static_cast<float>(LevelTop[static_cast<std::size_t>(level)]);
    float m = top > score ? top : score;
    // score / m rather than (1 / m) * score: the reciprocal rounds, so the
    // product can land just under 1 at the top score, and callers round the
    // rating down to pick a picture.
    return score / m;
}

TH_COMPONENT(HighScores) {}

namespace {
struct ScoreState {
    bool levelHighScore = false;
};
}  // namespace

bool& HighScores::levelHighScore() { return game::runState<ScoreState>().levelHighScore; }
