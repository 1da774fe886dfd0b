// Shared pieces of the menu tests: menu screens as the main-menu scene
// describes them (a canvas object with the menu component and one sliding
// panel), built together so they can name each other by "#id".
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "ui/AnimatedPanel.h"
#include "ui/Menu.h"

namespace th::test {

/// A menu object: canvas + `type` with `fields`, and a panel resting at
/// `slidePos` that slides in 0.5 s of real time and does not start by itself.
inline Json menuObject(const std::string& id, const std::string& type, const Json& fields,
                       const char* slidePos = "Bottom", const Json& panelChildren = Json::array()) {
    return {{"name", id},
            {"id", id},
            {"components", {{{"type", "Canvas"}}, {{"type", type}, {"fields", fields}}}},
            {"children",
             {{{"name", "Panel"},
               {"components",
                {{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {800, 1200}}}}},
                 {{"type", "AnimatedPanel"},
                  {"fields",
                   {{"animateAtStart", false}, {"slidePos", slidePos}, {"duration", 0.5}, {"useScaledTime", false}}}}}},
               {"children", panelChildren}}}}};
}

/// The main camera with a menu camera on it, at (0, 0, -10), size 5.
inline Json menuCameraObject() {
    return {{"name", "Main Camera"},
            {"tag", "MainCamera"},
            {"position", {0, 0, -10}},
            {"components", {{{"type", "Camera"}, {"fields", {{"orthographicSize", 5}}}}, {{"type", "MenuCamera"}}}}};
}

class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Menu::CurrentMenu = nullptr;
        // A save folder of this process and test: test programs of several
        // build folders may run at the same time.
        oldSaveDir_ = persistentDataPath();
        saveDir = std::filesystem::temp_directory_path() /
                  ("tarnhold-menus-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(saveDir);
        std::filesystem::create_directories(saveDir);
        setPersistentDataPath(saveDir.string());
    }
    void TearDown() override {
        UiTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir);
    }

    /// Builds objects as a scene file's "objects" array would, into the
    /// active scene; references "#id" reach across them.
    void buildObjects(const std::vector<Json>& objects) {
        BuildOptions opt;
        opt.file = "test scene";
        opt.scene = world().activeScene().handle;
        Json scene = {{"objects", Json::array()}};
        for (const Json& o : objects) scene["objects"].push_back(o);
        buildSceneObjects(scene, opt);
    }
    template <class M = Menu>
    M* menu(const std::string& name) const {
        GameObject* o = world().find(name);
        return o ? o->getComponent<M>() : nullptr;
    }
    /// One frame in which "Escape" is released.
    void releaseEscape(double dt = 0.02) {
        InputFrame in;
        in.releaseKey(Key::Escape);
        frame(dt, in);
    }

    std::filesystem::path saveDir;

private:
    std::string oldSaveDir_;
};

}  // namespace th::test
