// HighScores as a scene component: one instance for the whole run.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "../platform/core/CoreTestSupport.h"
#include "platform/core/Paths.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"

namespace {

class HighScoresComponentTest : public th::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = th::test::uniqueTempDir("tarnhold-highscores-component-");
        // Redirecting the save path before the test body runs keeps its scores inside the new
        // folder.
        th::setPersistentDataPath(dir_.string());
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(HighScoresComponentTest, FirstInstanceSurvivesAndLaterCopiesRemoveThemselves) {
    SaveData::CorvaneLevelScores s;
    s.corvaneLevelScores = std::vector<std::int32_t>{1234};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(s));

    // No frame runs before these checks, so addComponent must by itself register the instance,
    // load the 1234 and move the object to kDontDestroyScene.
    auto* first = th::world().create("Scores")->addComponent<HighScores>();
    EXPECT_EQ(HighScores::instance(), first);
    EXPECT_EQ(first->GetScore(0), 1234);
    EXPECT_EQ(first->gameObject()->scene(), th::World::kDontDestroyScene);

    // The Ref turns false once its object is destroyed, whereas a raw pointer could not be tested
    // after the frame below.
    th::Ref<th::GameObject> copy(th::world().create("Copy"));
    copy->addComponent<HighScores>();
    frame();
    EXPECT_FALSE(copy) << "a later copy removes its own scene object";
    EXPECT_EQ(HighScores::instance(), first);
}

}  // namespace
