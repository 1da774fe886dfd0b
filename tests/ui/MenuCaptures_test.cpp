// Pictures of every menu screen for a person to look at, at a phone's
// portrait size, a 20:9 phone, a 4:3 tablet and a wide window. Not run by default: run with
//   TARNHOLD_CAPTURE_DIR=DIR tarnhold_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*MenuCaptures*'
// and open DIR/<size>_<screen>.png (without the variable, the folder is a
// fresh one under the temp folder, named on the output).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "../platform/net/LoopbackHttpServer.h"
#include "MenuTestSupport.h"
#include "platform/core/Settings.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/draw/Sprite.h"
#include "platform/resources/Resources.h"
#include "progress/GameApi.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuGlobalScoreboard.h"
#include "progress/PlayerAvatar.h"
#include "progress/SaveData.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

struct CaptureSize {
    int width, height;
    const char* name;
};
void PrintTo(const CaptureSize& size, std::ostream* out) { *out << size.name; }

// TARNHOLD_CAPTURE_DIR, or else one fresh folder for the run, kept and named
// on the output.
std::string captureDir() {
    static const std::string dir = [] {
        const char* given = std::getenv("TARNHOLD_CAPTURE_DIR");
        std::string d = given ? given : uniqueTempDir("tarnhold-menu-captures-").string();
        std::filesystem::create_directories(d);
        std::cout << "menu captures in " << d << "\n";
        return d;
    }();
    return dir;
}

// The widest entries a board carries: 16-character names, 6-digit scores.
constexpr const char* kBoard =
    R"({"success":true,"data":[{"username":"WWWWWWWWWWWWWWWW","platform":"Android","hits":"70","taps":"90","wave":"120","seconds":"43100","final_score":"987654"},)"
    R"({"username":"Mmmmmmmm Mmmmmmm","platform":"iPhone","hits":"7","taps":"9","wave":"8","seconds":"95","final_score":"999999"},)"
    R"({"username":"Ysolde","platform":"Android","hits":"7","taps":"9","wave":"8","seconds":"95","final_score":"1234"}]})";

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
        outDir = captureDir();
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
    MenuCorvaneMyScores::latestScore() = 1;  // as a game just ended leaves it: that row pulses
    click("LevelMenu/Panel/MyScores");
    settle();
    shoot("my_scores_highlight");
    releaseEscape();
    settle();
    click("LevelMenu/Panel/WorldScores");
    settle();
    shoot("world_scores_unreachable");
    releaseEscape();
    settle();
    MenuGlobalScoreboard::lastBoard() = kBoard;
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
    click("MenuAvatarSelectItem/PanelSelectItem/Content/PartNext");
    click("MenuAvatarSelectItem/PanelSelectItem/Content/Next");
    settle();
    shoot("items_hair_paged");
    // The tallest hats, worn: the figure's top against the coin counter.
    auto* avatar = findObjectOfType<PlayerAvatar>();
    ASSERT_NE(avatar, nullptr);
    for (const Sprite* hat : Resources::sprites("Avatar/Hat/fancy/")) {
        avatar->chooseSprite(PlayerAvatar::PartType::Hat, hat);
        frame(0.02);
        std::string name = hat->name.substr(hat->name.rfind('/') + 1);
        shoot("items_fancy_hat_" + name);
    }
}

// The world board from a service that answers, the player's own row among
// the entries (it pulses in the highlight colour).
TEST_P(MenuCaptures, DISABLED_WorldBoardFromAService) {
    const std::string platform = GameApi::getPlatform();
    LoopbackHttpServer service([platform](const LoopbackHttpServer::Request& r) {
        if (r.target.find("gameData") != std::string::npos) {
            std::string board = kBoard;
            const std::string own = R"({"username":"Ysolde","platform":")" + platform +
                                    R"(","hits":"41","taps":"50","wave":"10","seconds":"380","final_score":"8420"},)";
            board.insert(board.find('[') + 1, own);
            return LoopbackHttpServer::Reply{200, board};
        }
        return LoopbackHttpServer::Reply{200, R"({"success": true, "message": "", "data": "Ysolde"})"};
    });
    Settings::set("service.baseUrl", service.url("/service"));
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(1));
    runFor(2.1);
    click("MainMenu/Panel/Play");
    settle();
    click("LevelMenu/Panel/WorldScores");
    auto* board = world().find("GlobalScoresMenu")->getComponent<MenuGlobalScoreboard>();
    for (int i = 0; i < 200 && board->loadingText->activeSelf(); ++i) frame(0.02);
    settle();
    shoot("world_scores_service");
    destroyImmediate(GameApi::instance()->gameObject());  // its address goes with the server
    logs.clear();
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
    releaseEscape();
    settle();
    releaseEscape();
    settle();
    click("LegacyMenuRoot/LegacyMenu/LegacyMain/Panel/Avatar");
    settle();
    shoot("legacy_avatar");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuCaptures,
                         ::testing::Values(CaptureSize{540, 960, "portrait"}, CaptureSize{540, 1200, "tall"},
                                           CaptureSize{768, 1024, "tablet"}, CaptureSize{1280, 720, "wide"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace th::test
