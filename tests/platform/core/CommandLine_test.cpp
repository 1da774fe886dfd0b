// The game's command line, and record/replay reproducing a run exactly.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"

namespace th::test {
namespace {

// Moves at random while the mouse is held, so the state depends on both the
// input and the random sequence.
class Wanderer : public Component {
public:
    float travelled = 0;
    void update() override {
        if (!Input::mouseButton(0)) return;
        Vec3 step{Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), 0};
        transform().setPosition(transform().position() + step * Time::frameStep());
        travelled += step.length();
    }
};

}  // namespace
}  // namespace th::test

TH_COMPONENT_NAMED(th::test::Wanderer, "Wanderer", Wanderer) { type.field("travelled", &th::test::Wanderer::travelled); }

namespace th::test {
namespace {

TEST(CommandLine, ParsesEngineAndGameOptionsAndRejectsBadOnes) {
    static bool reg = registerOption({"--autoplay-test", "[=SKILL]", "test option", false, true});
    (void)reg;
    std::string error;
    auto o = parseCommandLine({"--scene", "2", "--headless", "--frames", "300", "--fixed-dt", "0.016", "--seed", "7",
                               "--set", "sound.volume=0.5", "--autoplay-test=0.7"},
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scene, 2);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 300);
    EXPECT_DOUBLE_EQ(*o->fixedDt, 0.016);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->settings, std::vector<std::string>{"sound.volume=0.5"});
    EXPECT_EQ(o->extra.at("--autoplay-test"), "0.7");

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "x"}, "whole number"},
        {{"--fixed-dt", "-1"}, "seconds above 0"},
        {{"--set", "novalue"}, "KEY=VALUE"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--record-input", "a", "--replay", "b"}, "cannot be used together"},
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(parseCommandLine(b.args, error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    EXPECT_NE(usage().find("--autoplay-test[=SKILL]"), std::string::npos);
    EXPECT_NE(usage().find("--replay FILE"), std::string::npos);
}

TEST(CommandLine, ReplayReproducesARecordedRun) {
    TempDir dir("tarnhold-replay-");
    std::string recording = (dir / "run.jsonl").string();

    RunOptions o;
    o.headless = true;
    o.frames = 120;
    o.fixedDt = 0.016;
    o.seed = 99;
    o.scene = 2;
    o.dataDir = std::string(TARNHOLD_TEST_DIR) + "/platform/core/data";
    o.saveDir = dir.string();

    std::uint64_t recordedHash = 0, replayedHash = 0;
    auto& hooks = runHooks();
    hooks.beforeFrame = [](Engine& e, InputFrame& in) {
        // Press on a pattern of frames, so the recording holds real input.
        in.mouseHeld[0] = (e.clock().frameNumber() / 7) % 2 == 0;
    };
    hooks.afterFrame = [&](Engine& e) { recordedHash = worldStateHash(e); };
    o.recordFile = recording;
    ASSERT_EQ(runGame(o), 0);

    hooks.beforeFrame = nullptr;
    hooks.afterFrame = [&](Engine& e) { replayedHash = worldStateHash(e); };
    RunOptions r = o;
    r.recordFile.clear();
    r.replayFile = recording;
    r.seed = 1;   // the recording's seed and scene win
    r.scene = 0;
    ASSERT_EQ(runGame(r), 0);
    hooks = RunHooks{};

    EXPECT_NE(recordedHash, 0u);
    EXPECT_EQ(recordedHash, replayedHash);
}

}  // namespace
}  // namespace th::test
