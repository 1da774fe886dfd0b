/*
 * Checks how a finished game's score updates two saved files: the best score per level, and a
 * table of up to seven rows ranked by sum. AddScore drives both, and also sets the levelHighScore
 * flag and the table row to highlight, which are static state read without an instance. Most tests
 * write a starting file or set the bests in memory, add scores, then read the files back. The last
 * two cover the single shared instance, first by calling claimInstance directly and then through a
 * scene component.
 */
#include "progress/HighScores.h"

#include "../platform/core/CoreTestSupport.h"
#include "TempDir.h"
#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/save/SaveTestSupport.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/SaveData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::int32_t>>;

// Each test runs its own engine, so the run's state (the high-score flag,
// the row to highlight) starts fresh.
class HighScoresTest : public th::test::SaveFolderTest {
protected:
    // Built anew with each test's fixture, so a flag or highlighted row left by one test can't
    // leak into the next.
    th::Engine engine;

    // Passing nullopt still writes a file, one whose list is absent, which is a different case
    // from having no file. table() reads both as no rows.
    static void saveTable(const std::optional<Rows>& rows) {
        SaveData::CorvaneCollectiveScores t;
        t.corvaneCollectiveScores = rows;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneCollectiveScores::Save(t));
    }
    static Rows table() {
        return SaveData::SaveLoadCorvaneCollectiveScores::Load().corvaneCollectiveScores.value_or(Rows{});
    }
    static std::optional<std::vector<std::int32_t>> storedBests() {
        return SaveData::SaveLoadCorvaneLevelScores::Load().corvaneLevelScores;
    }
};

TEST_F(HighScoresTest, OnlyAStrictlyHigherScoreBecomesTheBest) {
    HighScores h;
    h.Load();
    EXPECT_EQ(h.corvaneLevelScores, std::vector<std::int32_t>(6, 0));
    h.AddScore(2, 2500);
    EXPECT_TRUE(HighScores::levelHighScore());
    EXPECT_EQ(storedBests(), (std::vector<std::int32_t>{0, 0, 2500, 0, 0, 0}));
    // An equal score does more than leave the best alone: it clears the flag that the first 2500
    // had set, so the flag describes the latest game only.
    h.AddScore(2, 2500);
    EXPECT_FALSE(HighScores::levelHighScore());
    h.AddScore(2, 2400);
    EXPECT_FALSE(HighScores::levelHighScore());
    EXPECT_EQ(h.GetScore(2), 2500);
    h.AddScore(2, 2501);
    EXPECT_TRUE(HighScores::levelHighScore());
    EXPECT_EQ(storedBests()->at(2), 2501);
}

TEST_F(HighScoresTest, RowShowsThisGameForItsLevelAndTheBestsForTheOthers) {
    HighScores h;
    h.corvaneLevelScores = {1700, 1800, 2400, 0, 3100, 3600};
    // This row adds up to 1700 + 1750 + 2400 + 0 + 3100 = 8950, with the played score in place of
    // the best of 1800. The next call sums the five bests to 9000, leaving 3700 out, and so lands
    // above it.
    h.AddScore(1, 1750);  // below the stored best: the row still shows 1750
    h.AddScore(5, 3700);  // level number 5 has no column: the row holds the five bests
    Rows rows = table();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::int32_t>{1700, 1800, 2400, 0, 3100, 9000}));  // higher sum on top
    EXPECT_EQ(rows[1], (std::vector<std::int32_t>{1700, 1750, 2400, 0, 3100, 8950}));
}

/// Rows that only carry a sum, so the new row (which names its score) stands out.
Rows sums(std::initializer_list<std::int32_t> values) {
    Rows rows;
    for (auto v : values) rows.push_back({0, 0, 0, 0, 0, v});
    return rows;
}

TEST_F(HighScoresTest, CollectiveTableKeepsSevenRowsBySumOlderFirst) {
    // The highlight moves only if the new row stays in the table and the score is above 1600.
    // Hence 2000 against a last sum of 2000 ranks eighth, is cut and leaves latestScore at 3,
    // while 1500 gets row 2 but leaves it at 4. With nine old rows the new one goes on top and the
    // ten are cut to seven.
    struct Case {
        const char* name;
        std::optional<Rows> before;  // nullopt: no file
        std::int32_t score;          // on level number 0, lowest passing score 1600, all bests 0
        std::int32_t latestBefore;
        std::int32_t newAt;  // where the new row must stand, -1 for nowhere
        std::size_t rowsAfter;
        std::int32_t latestAfter;
    } cases[] = {
        {"no file: first game is row 0", std::nullopt, 2000, -1, 0, 1, 0},
        {"at the passing score: no highlight", Rows{}, 1600, -1, 0, 1, -1},
        {"equal sum goes below", sums({3000, 2000, 1000}), 2000, -1, 2, 4, 2},
        {"seven rows, beats the last", sums({7000, 6000, 5000, 4000, 3000, 2500, 1000}), 2000, -1, 6, 7, 6},
        {"seven rows, beats none", sums({7000, 6000, 5000, 4000, 3000, 2500, 2000}), 2000, 3, -1, 7, 3},
        {"six rows, appended last", sums({9000, 8000, 7000, 6000, 5000, 4000}), 2000, -1, 6, 7, 6},
        {"beats none below passing", sums({9000, 8000}), 1500, 4, 2, 3, 4},
        {"hand-edited nine rows cut to seven", sums({9, 8, 7, 6, 5, 4, 3, 2, 1}), 2000, -1, 0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file("CorvaneCollectiveScores3.gd"));
        if (c.before) saveTable(*c.before);
        // Seeded with a value the case can recognise, because an untouched highlight has to be
        // told apart from one that was set.
        MenuCorvaneMyScores::latestScore() = c.latestBefore;
        HighScores h;
        h.corvaneLevelScores.assign(6, 0);
        h.AddScore(0, c.score);
        Rows after = table();
        EXPECT_EQ(after.size(), c.rowsAfter);
        // With all other bests at 0 the row holds just the score and its sum. Rows from sums()
        // have 0 in the first column, so even an old row with an equal sum can't be mistaken for
        // it.
        std::vector<std::int32_t> newRow{c.score, 0, 0, 0, 0, c.score};
        auto at = std::find(after.begin(), after.end(), newRow);
        EXPECT_EQ(at == after.end() ? -1 : static_cast<int>(at - after.begin()), c.newAt);
        for (std::size_t i = 1; i < after.size(); ++i) EXPECT_GE(after[i - 1][5], after[i][5]);
        EXPECT_EQ(MenuCorvaneMyScores::latestScore(), c.latestAfter);
    }
    saveTable(std::nullopt);  // a file whose list of rows is absent
    HighScores h;
    h.corvaneLevelScores.assign(6, 0);
    h.AddScore(3, 3100);
    EXPECT_EQ(table(), (Rows{{0, 0, 0, 3100, 0, 3100}}));
}

TEST_F(HighScoresTest, RatingIsScoreOverTopCappedAtOne) {
    for (int level = 0; level < HighScores::corvaneLevels; ++level) {
        SCOPED_TRACE(level);
        float top = static_cast<float>(HighScores::LevelTop[static_cast<std::size_t>(level)]);
        EXPECT_EQ(HighScores::CalculateScoreLevel(0, level), 0.0f);
        EXPECT_EQ(HighScores::CalculateScoreLevel(top, level), 1.0f);
        EXPECT_EQ(HighScores::CalculateScoreLevel(top * 3, level), 1.0f);
        // Halving may round, so this comparison allows a small float error; the ones above expect
        // exact results.
        EXPECT_FLOAT_EQ(HighScores::CalculateScoreLevel(top / 2, level), 0.5f);
    }
    // Levels run from 0 to 5, so 6 and -1 are the nearest numbers outside and rate 0 instead of
    // reading past the table.
    EXPECT_EQ(HighScores::CalculateScoreLevel(100, 6), 0.0f);
    EXPECT_EQ(HighScores::CalculateScoreLevel(100, -1), 0.0f);
}

TEST_F(HighScoresTest, ShortFilesLoadWithZerosAndSaveSixEntries) {
    SaveData::CorvaneLevelScores two;
    two.corvaneLevelScores = std::vector<std::int32_t>{1800, 1750};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(two));
    HighScores h;
    h.Load();
    EXPECT_EQ(h.corvaneLevelScores, (std::vector<std::int32_t>{1800, 1750, 0, 0, 0, 0}));
    EXPECT_EQ(h.GetScore(5), 0);
    h.Save();
    EXPECT_EQ(storedBests()->size(), 6u);

    SaveData::CorvaneLevelScores absent;  // a file whose list is null
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(absent));
    // Loading into the same object must also wipe the 1800 and 1750 it still holds, not merely
    // skip the absent list.
    h.Load();
    EXPECT_EQ(h.corvaneLevelScores, std::vector<std::int32_t>(6, 0));
}

TEST_F(HighScoresTest, LevelNumbersOutsideTheTableAreIgnored) {
    HighScores h;
    h.Load();
    h.AddScore(6, 5000);
    h.AddScore(-1, 5000);
    EXPECT_FALSE(HighScores::levelHighScore());
    EXPECT_EQ(h.GetScore(6), 0);
    EXPECT_EQ(h.GetScore(-1), 0);
    // Rejected scores write neither the bests nor the table, and the whole test leaves just two
    // log lines.
    EXPECT_TRUE(th::test::filesIn(folder).empty());
    EXPECT_EQ(logLines.size(), 2u);
}

TEST_F(HighScoresTest, DamagedTableIsKeptAsideAndANewOneStarted) {
    th::test::writeBytes(file("CorvaneCollectiveScores3.gd"), {0, 1, 0, 0, 0});
    HighScores h;
    h.Load();
    // The unreadable table is met here: it is renamed with a .damaged-1 suffix, logged once, and
    // the new game becomes the single row of a fresh table.
    h.AddScore(0, 2000);
    EXPECT_EQ(table().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file("CorvaneCollectiveScores3.gd.damaged-1")));
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(HighScoresTest, FirstCreatedInstanceRegistersAndLoads) {
    SaveData::CorvaneLevelScores s;
    s.corvaneLevelScores = std::vector<std::int32_t>{1234};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(s));
    EXPECT_EQ(HighScores::instance(), nullptr);
    {
        HighScores first;
        // Claiming also loads the saved bests, which is why 1234 is there without a call to Load.
        // A second claim fails while the first holder lives, and instance() is null again once the
        // block has destroyed it.
        EXPECT_TRUE(first.claimInstance());
        EXPECT_EQ(HighScores::instance(), &first);
        EXPECT_EQ(first.GetScore(0), 1234);
        HighScores second;
        EXPECT_FALSE(second.claimInstance());
        EXPECT_EQ(HighScores::instance(), &first);
    }
    EXPECT_EQ(HighScores::instance(), nullptr);
}

// --- HighScores as a scene component: one instance for the whole run ---

class HighScoresComponentTest : public th::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        oldSaveDir_ = th::persistentDataPath();
        dir_ = th::test::uniqueTempDir("tarnhold-highscores-component-");
        th::setPersistentDataPath(dir_.string());
    }
    void TearDown() override {
        // The engine is torn down while the data path still points at the temporary folder; the
        // path is restored next and the folder deleted last.
        EngineTest::TearDown();
        th::setPersistentDataPath(oldSaveDir_);
        th::test::removeTempDir(dir_);
    }
    std::filesystem::path dir_;
    std::string oldSaveDir_;
};

TEST_F(HighScoresComponentTest, FirstInstanceSurvivesAndLaterCopiesRemoveThemselves) {
    SaveData::CorvaneLevelScores s;
    s.corvaneLevelScores = std::vector<std::int32_t>{1234};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(s));

    // The bests file has to be saved before this line, since adding the component claims the
    // instance and loads at once, with no frame in between.
    auto* first = th::world().create("Scores")->addComponent<HighScores>();
    EXPECT_EQ(HighScores::instance(), first);
    EXPECT_EQ(first->GetScore(0), 1234);
    EXPECT_EQ(first->gameObject()->scene(), th::World::kDontDestroyScene);

    // A Ref tests false once its object is destroyed, where a raw pointer would dangle. The
    // frame() call lets the removal take effect before the check.
    th::Ref<th::GameObject> copy(th::world().create("Copy"));
    copy->addComponent<HighScores>();
    frame();
    EXPECT_FALSE(copy) << "a later copy removes its own scene object";
    EXPECT_EQ(HighScores::instance(), first);
}

}  // namespace
