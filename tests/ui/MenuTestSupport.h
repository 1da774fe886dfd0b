// Shared pieces of the menu tests: menu screens as the main-menu scene
// describes them (a canvas object with the menu component and one sliding
// panel), built together so they can name each other by "#id".
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "UiTestSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/ui/RectLayout.h"
#include "progress/ApiResponse.h"
#include "progress/MenuGlobalScoreboard.h"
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

/// The six level buttons "Level1".."Level6" of a level-select screen, each
/// with a picture, a rating badge and a score text with two shadows, greyed
/// out while locked. `asShipped`: as the main-menu scene gives them, with an
/// image on the button itself and the first one pulsing.
inline Json levelButtons(bool asShipped) {
    auto text = [](const char* name) { return Json{{"name", name}, {"components", {{{"type", "UiText"}}}}}; };
    Json buttons = Json::array();
    for (int n = 1; n <= 6; ++n) {
        Json components = Json::array({{{"type", "RectLayout"}}});
        if (asShipped) components.push_back({{"type", "UiImage"}});
        components.push_back({{"type", "Button"}, {"fields", {{"disabledColor", {0.5, 0.5, 0.5, 0.5}}}}});
        components.push_back(asShipped ? Json{{"type", "ScalerHover"}, {"fields", {{"focus", n == 1}}}}
                                       : Json{{"type", "ScalerHover"}});
        buttons.push_back({{"name", "Level" + std::to_string(n)},
                           {"components", components},
                           {"children",
                            {{{"name", "Image"}, {"components", {{{"type", "UiImage"}}}}},
                             {{"name", "Badge"}, {"components", {{{"type", "UiImage"}}}}},
                             text("Score"),
                             text("ScoreShadowA"),
                             text("ScoreShadowB")}}});
    }
    return buttons;
}

/// The main camera with a menu camera on it, at (0, 0, -10), size 5.
inline Json menuCameraObject() {
    return {{"name", "Main Camera"},
            {"tag", "MainCamera"},
            {"position", {0, 0, -10}},
            {"components", {{{"type", "Camera"}, {"fields", {{"orthographicSize", 5}}}}, {{"type", "MenuCamera"}}}}};
}

/// Scoreboard row objects "Row0".. (ids `idPrefix` + r) with one text per
/// name under a "Cells" child, and a disabled Scaler on the row; then, when
/// `loadingId` is given, a loading text with that id.
inline Json scoreRows(int count, const std::vector<const char*>& texts, const std::string& idPrefix,
                      const char* loadingId = nullptr) {
    Json out = Json::array();
    for (int r = 0; r < count; ++r) {
        Json cells = Json::array();
        for (const char* t : texts) cells.push_back({{"name", t}, {"components", {{{"type", "UiText"}}}}});
        out.push_back({{"name", "Row" + std::to_string(r)},
                       {"id", idPrefix + std::to_string(r)},
                       {"components", {{{"type", "Scaler"}, {"enabled", false}}}},
                       {"children", {{{"name", "Cells"}, {"children", cells}}}}});
    }
    if (loadingId) out.push_back({{"name", "Loading"}, {"id", loadingId}, {"components", {{{"type", "UiText"}}}}});
    return out;
}

/// "#" + idPrefix + r for r from 0: a scene's list of row references.
inline Json rowRefs(int count, const std::string& idPrefix) {
    Json list = Json::array();
    for (int r = 0; r < count; ++r) list.push_back("#" + idPrefix + std::to_string(r));
    return list;
}

/// A game-service reply record read from a reply text that came with HTTP
/// `status` (absent when unreadable; status 0: no reply came at all).
inline ApiResponse replyOf(const std::string& json, long status = 200) {
    std::optional<ApiResponse> r = status == 0 ? std::nullopt : ApiResponse::FromJSON(json);
    ApiResponse response = r ? *r : ApiResponse::noReply();
    response.status = status;
    return response;
}

class MenuTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        // A save folder of this process and test: test programs of several
        // build folders may run at the same time.
        oldSaveDir_ = persistentDataPath();
        saveDir = uniqueTempDir("tarnhold-menus-");
        setPersistentDataPath(saveDir.string());
        // No test reaches out to the network: without an address every
        // game-service request ends at once with an absent reply.
        oldServiceUrl_ = Settings::get("service.baseUrl");
        Settings::set("service.baseUrl", "");
    }
    void TearDown() override {
        GameUiTest::TearDown();
        Settings::set("service.baseUrl", oldServiceUrl_);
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

    /// The game's own data folder and generated art instead of the test data.
    static void useShippedData() {
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
    }

    std::filesystem::path saveDir;

private:
    std::string oldSaveDir_;
    std::string oldServiceUrl_;
};

/// The shipped scenes, with the game's build list.
class ShippedScenesTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        useShippedData();
        ASSERT_TRUE(world().loadBuildList());
    }
};

}  // namespace th::test
