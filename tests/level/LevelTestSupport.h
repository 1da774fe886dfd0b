// Shared fixture for level-play tests: an engine with a game manager, the
// level settings and a player, a save folder of its own, and helpers that
// move the level clock to exact times and press the screen.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../platform/core/CoreTestSupport.h"
#include "TempDir.h"
#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/draw/Camera.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace th::test {

/// One frame's input: finger 0 at `pos` in `phase`.
inline InputFrame touchFrame(Vec2 pos, TouchPhase phase) {
    InputFrame in;
    in.touches.push_back({0, phase, pos});
    return in;
}

class LevelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        oldSaveDir_ = persistentDataPath();
        saveDir = uniqueTempDir("tarnhold-level-");
        setPersistentDataPath(saveDir.string());

        GameObject* cam = world().create("Main Camera");
        cam->tag = "MainCamera";
        camera = cam->addComponent<Camera>();  // orthographic half-height 5 at the origin
        gm = world().create("GameManager")->addComponent<GameManager>();
        settings = world().create("LevelSettings")->addComponent<LevelSettings>();
        GameObject* p = world().create("Player");
        for (int i = 0; i < 3; ++i) p->addComponent<SoundSource>();  // right, left, other
        player = p->addComponent<PlayerController>();
        failClip.name = "RefusedTap";
        failClip.samples.assign(22050, 0.0f);  // half a second
        upgradeClip.name = "GunUpgrade";
        upgradeClip.samples.assign(44100, 0.0f);
        player->tapFailSound = &failClip;
        player->gunUpgradeSound = &upgradeClip;
        gm->player = player;
        frame(0);
        gm->SetMode(GameMode::Playing);
    }
    void TearDown() override {
        EngineTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir);
    }

    /// Runs empty frames until the level time reaches `t` (exactly, up to
    /// float rounding); the game must be playing for time to pass.
    void advanceTo(double t) {
        for (int guard = 0; guard < 100000 && Time::levelTime() < t - 1e-5; ++guard) {
            frame(std::min(0.25, t - static_cast<double>(Time::levelTime())));
        }
    }

    /// One frame of zero length with this input.
    void input(const InputFrame& in) { frame(0, in); }

    /// A separate tap: a touch that begins, then ends on the next (zero-length) frame.
    void tap(Vec2 pos) {
        input(touchFrame(pos, TouchPhase::Began));
        input(touchFrame(pos, TouchPhase::Ended));
    }

    /// A template made from JSON, kept for the test's lifetime.
    const Template* makeTemplate(const Json& object) {
        std::string error;
        templates_.push_back(Template::fromJson(object, "test template", &error));
        EXPECT_TRUE(templates_.back()) << error;
        return templates_.back().get();
    }

    static constexpr Vec2 kRight{400, 500};  // a point on the right half of the 540-wide screen
    static constexpr Vec2 kLeft{100, 500};

    /// True while the player's third source plays the refused-tap clip.
    bool failSoundPlaying() const {
        SoundSource* other = player->audioOther.get();
        return other && other->isPlaying() && other->clip == &failClip;
    }

    AudioClip failClip, upgradeClip;
    Camera* camera = nullptr;
    GameManager* gm = nullptr;
    LevelSettings* settings = nullptr;
    PlayerController* player = nullptr;
    std::filesystem::path saveDir;

private:
    std::string oldSaveDir_;
    std::vector<std::unique_ptr<Template>> templates_;
};

/// The shipped scenes with the build list loaded and a save folder of the
/// test's own; a scene is loaded by the test.
class LevelSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        oldSaveDir_ = persistentDataPath();
        saveDir = uniqueTempDir("tarnhold-scene-");
        setPersistentDataPath(saveDir.string());
        ASSERT_TRUE(world().loadBuildList());
    }
    void TearDown() override {
        EngineTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir);
    }
    std::filesystem::path saveDir;

private:
    std::string oldSaveDir_;
};

}  // namespace th::test
