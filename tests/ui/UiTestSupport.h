// Shared fixture for the panel, animator and fader tests: an engine with a
// portrait 1080 x 1920 screen, the ui test scenes ahead of the game's own
// data, and objects built from JSON as a scene file would build them. (Named
// apart from the engine tests' UiTest: both are defined in every test file
// that includes them, and one program links all of them.)
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../platform/core/CoreTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/RectLayout.h"

namespace th::test {

class GameUiTest : public EngineTest {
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

    /// One frame of 0.02 s with the mouse at `at`.
    void mouse(Vec2 at, bool press, bool release) {
        InputFrame in;
        in.mousePosition = at;
        in.mouseHeld[0] = press;
        in.mousePressed[0] = press;
        in.mouseReleased[0] = release;
        frame(0.02, in);
    }
    /// Moves the mouse onto the object at `path`, presses and lets go.
    void click(const std::string& path) {
        GameObject* target = world().find(path);
        ASSERT_NE(target, nullptr) << path;
        const Vec2 at = target->getComponent<RectLayout>()->screenRect().centre();
        mouse(at, false, false);
        mouse(at, true, false);
        mouse(at, false, true);
    }

    /// Runs frames of `dt` seconds until `seconds` of real time have passed.
    void runFor(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }
};

}  // namespace th::test
