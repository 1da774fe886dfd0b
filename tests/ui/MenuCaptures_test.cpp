// Pictures of every menu screen for a person to look at, at a phone's
// portrait size and at a wide window. Not run by default: run with
//   TARNHOLD_CAPTURE_DIR=DIR tarnhold_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*MenuCaptures*'
// and open DIR/<size>_<screen>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "platform/core/Settings.h"
#include "platform/draw/ScreenCapture.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuGlobalScoreboard.h"
#include "progress/SaveData.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

struct CaptureSize {
    int width, height;
    const char* name;
};
void PrintTo(const CaptureSize& size, std::ostream* out) { *out << size.name; }

class MenuCaptures : public MenuTest, public ::testing::WithParamInterface<CaptureSize> {
protected:
    EngineConfig config() override {
        EngineConfig c;
        c.screenWidth = GetParam().width;
        c.screenHeight = GetParam().height;
        return c;
    }
    void SetUp() override {
        MenuTest::SetUp();
        useShippedData();
        const char* dir = std::getenv("TARNHOLD_CAPTURE_DIR");
        outDir = dir ? dir : "/tmp/tarnhold-menu-captures";
        std::filesystem::create_directories(outDir);
        // Scores worth showing: five levels played, a table of games.
        SaveData::CorvaneLevelScores best;
        best.corvaneLevelScores = std::vector<std::int32_t>{2400, 3100, 1800, 4650, 1250, 0};
        SaveData::SaveLoadCorvaneLevelScores::Save(best);
        SaveData::CorvaneCollectiveScores table;
        table.corvaneCollectiveScores = std::vector<std::vector<std::int32_t>>{
            {2400, 3100, 1800, 4650, 1250, 13200}, {2100, 2900, 1500, 0, 0, 6500}, {1600, 0, 0, 0, 0, 1600}};
        SaveData::SaveLoadCorvaneCollectiveScores::Save(table);
    }
    void shoot(const std::string& screen) {
        ScreenCapture::captureScreenshot(outDir + "/" + GetParam().name + "_" + screen + ".png");
        frame(0.02);
    }
    void settle() { runFor(0.8); }
    std::string outDir;
};

TEST_P(MenuCaptures, DISABLED_MainMenuScreens) {
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(1));
    runFor(2.1);
    shoot("main");
    click("MainMenu/Panel/Play");
    settle();
    shoot("levels");
    MenuCorvaneMyScores::latestScore() = 0;
    click("LevelMenu/Panel/MyScores");
    settle();
    shoot("my_scores");
    releaseEscape();
    settle();
    MenuGlobalScoreboard::lastBoard() =
        R"({"success":true,"data":[{"username":"Pellam","platform":"Linux","hits":"70","taps":"90","wave":"12","seconds":"431","final_score":"9876"},)"
        R"({"username":"Ysolde","platform":"Android","hits":"7","taps":"9","wave":"8","seconds":"95","final_score":"1234"}]})";
    click("LevelMenu/Panel/WorldScores");
    settle();
    shoot("world_scores_old");
    releaseEscape();
    settle();
    releaseEscape();
    settle();
    click("MainMenu/Panel/Avatar");
    settle();
    shoot("avatar");
    click("MenuAvatar/Panel/Content/Items");
    settle();
    shoot("items");
}

TEST_P(MenuCaptures, DISABLED_LegacyMenuScreens) {
    Settings::set("scenes.buildList", "scenes/legacy_build.json");
    ASSERT_TRUE(world().loadBuildList());
    Settings::set("scenes.buildList", "scenes/build.json");
    ASSERT_TRUE(world().loadSceneNow(0));
    runFor(2.1);
    shoot("legacy_main");
    click("LegacyMenuRoot/LegacyMenu/LegacyMain/Panel/Play");
    settle();
    shoot("legacy_mode");
    click("LegacyMenuRoot/LegacyMenu/LegacyMode/Panel/Corvane");
    settle();
    shoot("legacy_levels");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuCaptures,
                         ::testing::Values(CaptureSize{540, 960, "portrait"}, CaptureSize{1280, 720, "wide"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace th::test
