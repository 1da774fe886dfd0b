// Shared fixture for the panel, animator and fader tests: an engine with a
// portrait 1080 x 1920 screen, the ui test scenes ahead of the game's own
// data, and objects built from JSON as a scene file would build them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../platform/core/CoreTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace th::test {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Test scenes first, then the game's data (fader and UI templates).
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/ui/data", std::string(TARNHOLD_TEST_DIR) + "/../data"});
    }
    EngineConfig config() override {
        EngineConfig c;
        c.screenWidth = 1080;
        c.screenHeight = 1920;
        return c;
    }

    /// Builds one object description into the active scene; fields are set
    /// before awake runs, as when a scene is loaded.
    GameObject* build(const Json& object) {
        BuildOptions opt;
        opt.file = "test object";
        opt.scene = world().activeScene().handle;
        return buildObject(object, opt);
    }

    /// Runs frames of `dt` seconds until `seconds` of real time have passed.
    void runFor(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }
};

}  // namespace th::test
