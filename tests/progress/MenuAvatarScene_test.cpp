// The sample avatar scene with the generated art, played through the real
// input path: the figure stacks and tints from the save file, the coin
// display shows the coins, the menu's buttons step parts, its sliders tint,
// and leaving the menu saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PlayerAvatarTestSupport.h"
#include "level/GameManager.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/MainMenuHUD.h"
#include "progress/MenuAvatar.h"
#include "progress/MenuAvatarSelectItem.h"

namespace th::test {
namespace {

class MenuAvatarSceneTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        savePlayer(1234, 0.4f, 0.3f);
        ASSERT_TRUE(world().loadSceneFileNow("scenes/sample_avatar.json"));
        // Outside a build list the scene has no index; the menus show only
        // in the game manager's main-menu scene.
        GameManager::instance()->mainMenuSceneIndex = world().activeSceneBuildIndex();
        avatar = findObjectOfType<PlayerAvatar>();
        menu = findObjectOfType<MenuAvatar>();
        hatMenu = findObjectOfType<MenuAvatarSelectItem>();
        ASSERT_TRUE(avatar && menu && hatMenu);
    }
    std::string spriteName(PlayerAvatar::PartType p) const {
        const Sprite* s = avatar->partSprite(p)->sprite;
        return s ? s->name : "none";
    }

    PlayerAvatar* avatar = nullptr;
    MenuAvatar* menu = nullptr;
    MenuAvatarSelectItem* hatMenu = nullptr;
};

TEST_F(MenuAvatarSceneTest, TheFigureStacksTintsAndIsDressedThroughTheMenu) {
    using P = PlayerAvatar::PartType;
    runFor(1.0, 0.02);  // fade-in, the menu's slide and the camera move
    EXPECT_TRUE(logs.empty()) << logs.front();

    // Every part shows the first sprite of its default sheet; only the skin
    // and hair parts carry the saved tints.
    for (std::size_t i = 0; i < PlayerAvatar::kPartCount; ++i) {
        const auto p = static_cast<P>(i);
        EXPECT_EQ(spriteName(p), "Avatar/" + PlayerAvatar::partName(p) + "/default/0");
    }
    EXPECT_EQ(avatar->partSprite(P::Nose)->color, avatar->skinColor);
    EXPECT_EQ(avatar->partSprite(P::Beard)->color, avatar->hairColor);
    EXPECT_EQ(avatar->partSprite(P::Top)->color, Color::white());
    EXPECT_NE(avatar->skinColor, avatar->skinLightColor);

    // The menu opened at start: sliders at the saved values, camera on the figure.
    EXPECT_TRUE(menu->isCurrentMenu());
    EXPECT_NEAR(menu->skinColorSlider->value(), 0.4f, 1e-6f);
    EXPECT_NEAR(menu->hairColorSlider->value(), 0.3f, 1e-6f);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->orthographicSize, 4.0f, 1e-4f);

    // No reward in this run: the coins show in one step.
    auto* hud = findObjectOfType<MainMenuHUD>();
    EXPECT_EQ(hud->atCoins, 1234);
    EXPECT_EQ(world().find("CoinDisplay/Text")->getComponent<UiText>()->text, "1234");

    click("MenuAvatar/Panel/Content/Parts/Hair/Next");
    EXPECT_EQ(spriteName(P::Hair), "Avatar/Hair/default/1");
    click("MenuAvatar/Panel/Content/Parts/Hat/Prev");
    EXPECT_EQ(spriteName(P::Hat), "Avatar/Hat/default/4");  // wrapped to the last of five

    click("MenuAvatar/Panel/Content/Hair/Slider");  // the middle of the scale
    EXPECT_NEAR(avatar->hairColorValue, 0.5f, 0.01f);
    EXPECT_EQ(avatar->partSprite(P::Hair)->color, avatar->hairColor);

    // Leaving for the hat list saves the colours and the coins.
    click("MenuAvatar/Panel/Content/Items");
    const SaveData::PlayerData d = SaveData::SaveLoadPlayerData::Load();
    EXPECT_EQ(d.coins, 1234);
    EXPECT_NEAR(d.skinColorValue, 0.4f, 1e-6f);
    EXPECT_EQ(d.hairColorValue, avatar->hairColorValue);
    EXPECT_TRUE(hatMenu->isCurrentMenu());
    runFor(0.6, 0.02);

    // The hat list shows every sheet of hats, one page step at a time.
    ASSERT_EQ(hatMenu->options.size(), 8u);  // default (5) and fancy (3)
    EXPECT_EQ(hatMenu->numVisibleOptionButtons, 4);
    click("MenuAvatarSelectHat/PanelSelectItem/Content/Next");
    EXPECT_EQ(hatMenu->optionsOffset, 1);
    const auto* first =
        world().find("MenuAvatarSelectHat/PanelSelectItem/Items/Options/Option0")->getComponent<UiImage>();
    EXPECT_EQ(first->overrideSprite->name, "Avatar/Hat/default/1");
    click("MenuAvatarSelectHat/PanelSelectItem/Items/Options/Option0");
    EXPECT_TRUE(hatMenu->isCurrentMenu()) << "the list stays open for the next pick";
    EXPECT_EQ(spriteName(P::Hat), "Avatar/Hat/default/1");
    EXPECT_TRUE(logs.empty()) << logs.front();
}

// The hair track shows, at each slider position, the hair colour that
// position gives, and every part of the track gives a colour of its own.
TEST_F(MenuAvatarSceneTest, TheHairTrackShowsTheColourEachPositionGives) {
    menu->OpenMenu(PanelAnim::Pop);
    const Sprite* track = menu->hairScaleSprite();
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(menu->hairColorSlider->gameObject()->getComponent<UiImage>()->sprite, track);
    const Bitmap& picture = *track->texture;
    // The rim and the round ends are not sampled: a column a few pixels in
    // stands for the end, close to its colour.
    Color previous{-1, -1, -1, -1};
    for (float value : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(value);
        menu->hairColorSlider->setValue(value);
        const Color hair = avatar->hairColor;
        const Rgba8 shown = picture.at(
            std::clamp(static_cast<int>(value * static_cast<float>(picture.width())), 14, picture.width() - 15), 16);
        EXPECT_NEAR(shown.r / 255.0f, hair.r, 0.05f);
        EXPECT_NEAR(shown.g / 255.0f, hair.g, 0.05f);
        EXPECT_NEAR(shown.b / 255.0f, hair.b, 0.05f);
        EXPECT_EQ(shown.a, 255);
        const float moved =
            std::abs(hair.r - previous.r) + std::abs(hair.g - previous.g) + std::abs(hair.b - previous.b);
        EXPECT_GT(moved, 0.05f) << "this quarter of the track changes nothing";
        previous = hair;
    }
    // The light end is the ginger the figure's hair starts from.
    EXPECT_EQ(avatar->hairColorAt(0), avatar->hairLightColor);
    EXPECT_GT(avatar->hairLightColor.g, 0.4f) << "a pure red light end";
}

// Every hat, worn with the figure framed by the menu, stays clear of the
// coin counter in the corner (the feathered hat's plume ran under it).
TEST_F(MenuAvatarSceneTest, NoHatReachesTheCoinCounter) {
    runFor(1.0, 0.05);  // the camera settles on the figure
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    UiRect counter = world().find("CoinDisplay/Coin")->getComponent<RectLayout>()->screenRect();
    const UiRect text = world().find("CoinDisplay/Text")->getComponent<RectLayout>()->screenRect();
    counter.max = {std::max(counter.max.x, text.min.x + 120), std::max(counter.max.y, text.max.y)};
    const std::vector<const Sprite*> hats = Resources::sprites("Avatar/Hat/");
    ASSERT_GE(hats.size(), 8u);
    SpriteRenderer* drawer = avatar->partSprite(PlayerAvatar::PartType::Hat);
    for (const Sprite* hat : hats) {
        SCOPED_TRACE(hat->name);
        avatar->chooseSprite(PlayerAvatar::PartType::Hat, hat);
        const std::shared_ptr<const Bitmap> picture = withPixels(hat->texture.get());
        ASSERT_NE(picture, nullptr);
        const PixelRect r = hat->rect;
        int drawn = 0, under = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                if (picture->at(x, y).a < 32) continue;
                ++drawn;
                // Picture pixels to the part's own units (y up from the pivot).
                const Vec3 local{
                    (static_cast<float>(x - r.x) + 0.5f - hat->pivot.x * static_cast<float>(r.w)) / hat->pixelsPerUnit,
                    (static_cast<float>(r.y + r.h - y) - 0.5f - hat->pivot.y * static_cast<float>(r.h)) /
                        hat->pixelsPerUnit,
                    0};
                const Vec3 at = camera->worldToScreenPoint(drawer->transform().transformPoint(local));
                if (counter.contains({at.x, at.y})) ++under;
            }
        }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(under, 0);
    }
}

}  // namespace
}  // namespace th::test
