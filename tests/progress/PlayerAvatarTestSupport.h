// Shared fixture for the avatar, avatar-menu and coin-display tests: the ui
// test engine with a save folder of its own and avatar sheets made in code
// (so each test knows how many sprites a sheet has), and the game's avatar
// template.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../level/LevelTestSupport.h"
#include "ui/UiTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "platform/draw/Bitmap.h"
#include "platform/resources/Resources.h"
#include "progress/SaveData.h"
#include "progress/PlayerAvatar.h"

namespace th::test {

/// A menu object: canvas, the menu component with `fields`, and a panel
/// named `panelName` that does not move by itself, holding `panelChildren`.
inline Json avatarMenuObject(const std::string& id, const std::string& type, const Json& fields,
                             const std::string& panelName, const Json& panelChildren) {
    return {{"name", id},
            {"id", id},
            {"components", Json::array({{{"type", "Canvas"}}, {{"type", type}, {"fields", fields}}})},
            {"children",
             Json::array(
                 {{{"name", panelName},
                   {"components", Json::array({{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {1080, 1920}}}}},
                                               {{"type", "AnimatedPanel"},
                                                {"fields", {{"animateAtStart", false}, {"useScaledTime", false}}}}})},
                   {"children", panelChildren}}})}};
}

class AvatarTest : public GameUiTest {
protected:
    using PartType = PlayerAvatar::PartType;

    void SetUp() override {
        Resources::reset();
        GameUiTest::SetUp();
        oldSaveDir_ = persistentDataPath();
        saveDir = uniqueTempDir("tarnhold-avatar-");
        setPersistentDataPath(saveDir.string());
    }
    void TearDown() override {
        GameUiTest::TearDown();
        Resources::reset();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir);
    }

    /// Adds `count` sprites "Avatar/<part>/<sheet>/0..count-1" of 2 x 2 pixels.
    static void addSheet(PartType part, const std::string& sheet, int count) {
        for (int i = 0; i < count; ++i) {
            Resources::addSprite("Avatar/" + PlayerAvatar::partName(part) + "/" + sheet + "/" + std::to_string(i),
                                 std::make_shared<Bitmap>(2, 2, Rgba8{255, 255, 255, 255}));
        }
    }
    static const Sprite* sheetSprite(PartType part, const std::string& sheet, int n) {
        return Resources::sprite("Avatar/" + PlayerAvatar::partName(part) + "/" + sheet + "/" + std::to_string(n));
    }
    /// A "default" sheet of `count` sprites for every part type.
    static void addDefaultSheets(int count) {
        for (std::size_t i = 0; i < PlayerAvatar::kPartCount; ++i) addSheet(static_cast<PartType>(i), "default", count);
    }

    static void savePlayer(int coins, float skin, float hair) {
        SaveData::PlayerData d;
        d.coins = coins;
        d.skinColorValue = skin;
        d.hairColorValue = hair;
        ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(d));
    }
    static bool playerFileExists() {
        return std::filesystem::exists(std::filesystem::path(persistentDataPath()) /
                                       SaveData::SaveLoadPlayerData::currentFilePath());
    }

    /// The game's avatar figure, with fields of its PlayerAvatar overridden.
    PlayerAvatar* makeAvatar(const Json& fields = Json::object()) {
        Json o = {{"template", "templates/avatar/avatar.json"}};
        if (!fields.empty()) o["set"] = {{"PlayerAvatar", fields}};
        GameObject* g = build(o);
        return g ? g->getComponent<PlayerAvatar>() : nullptr;
    }

    /// Builds objects as a scene file's "objects" array would, into the
    /// active scene; references "#id" reach across them.
    void buildObjects(const Json& objects) {
        BuildOptions opt;
        opt.file = "test scene";
        opt.scene = world().activeScene().handle;
        buildSceneObjects({{"objects", objects}}, opt);
    }

    std::filesystem::path saveDir;

private:
    std::string oldSaveDir_;
};

}  // namespace th::test
