// The first level as shipped, played through clicks: the tutorial's first
// lesson points at a boat the player can see whole, below the HUD's top bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../ui/MenuTestSupport.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/RectLayout.h"
#include "level/Tutorial.h"

namespace th::test {
namespace {

class TutorialSceneTest : public ShippedScenesTest {};

TEST_F(TutorialSceneTest, TheFirstLessonPointsAtABoatWhollyInViewBelowTheHud) {
    ASSERT_TRUE(world().loadSceneNow(2));
    runFor(2.1);  // the fade-in
    click("MenuInGame/Intro Menu/Intro Panel/Start");
    auto* tutorial = findObjectOfType<Tutorial>();
    ASSERT_NE(tutorial, nullptr);
    for (int i = 0; i < 1200 && !tutorial->isShowingMessage(); ++i) frame(0.05);
    ASSERT_TRUE(tutorial->isShowingMessage()) << "no lesson within a minute of play";

    GameObject* boat = tutorial->target.get();
    ASSERT_NE(boat, nullptr);
    const auto* drawer = boat->getComponentInChildren<SpriteRenderer>();
    ASSERT_TRUE(drawer && drawer->sprite);
    Camera* cam = Camera::main();
    const Vec3 centre = boat->transform().position();
    const Vec2 size = drawer->sprite->worldSize();
    const Vec3 scale = drawer->gameObject()->transform().lossyScale();
    const float halfW = 0.5f * size.x * std::fabs(scale.x), halfH = 0.5f * size.y * std::fabs(scale.y);
    const Vec3 low = cam->worldToScreenPoint(centre - Vec3{halfW, halfH, 0});
    const Vec3 high = cam->worldToScreenPoint(centre + Vec3{halfW, halfH, 0});
    const float barBottom = world().find("MenuInGame/HUD/Top Bar")->getComponent<RectLayout>()->screenRect().min.y;
    EXPECT_LT(high.y, barBottom) << "the boat reaches under the HUD bar";
    EXPECT_GT(low.y, 0);
    EXPECT_GT(low.x, 0);
    EXPECT_LT(high.x, static_cast<float>(Screen::width()));
    logs.clear();  // level scenes may report what they miss headless
}

}  // namespace
}  // namespace th::test
