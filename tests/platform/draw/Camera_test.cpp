/*
 * Checks a camera's conversions between world, screen and viewport against plain orthographic
 * geometry, and that each one undoes its counterpart. It also checks which camera counts as the
 * main one and how a least half width enlarges the view. The conversions depend on the window size
 * as well as on the camera, so the tests set the size through the media object before they convert
 * anything.
 */
#include <gtest/gtest.h>

#include "platform/draw/MediaTestSupport.h"
#include "platform/draw/Screen.h"

namespace th {
namespace {

class CameraTest : public test::MediaTest {};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, ConversionsRoundTripAcrossCameraAndWindowSizes) {
    struct Case {
        int w, h;
        float size;
        Vec2 at;
    };
    const Case cases[] = {
        {540, 960, 5, {0, 0}}, {1080, 1920, 3.2f, {4, -2}}, {960, 540, 10, {-7.5f, 1}}, {301, 157, 0.5f, {0.25f, 9}}};
    Camera* cam = makeCamera(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " size " + std::to_string(c.size));
        media().setScreenSize(c.w, c.h, false);
        cam->orthographicSize = c.size;
        // With the camera at z -10, a world point at z 0 has depth 10 on the screen, and screen
        // depth 0 leads back to world z -10.
        cam->transform().setPosition({c.at.x, c.at.y, -10});
        ASSERT_EQ(Screen::width(), c.w);
        ASSERT_EQ(Screen::height(), c.h);
        // The view's centre and corners land where an orthographic camera puts them.
        float halfW = c.size * static_cast<float>(c.w) / static_cast<float>(c.h);
        // In the first case halfW is 5 * 540 / 960 = 2.8125, so the world point (2.8125, 5) lands
        // on pixel (540, 960). Screen y grows upwards from the bottom left corner.
        expectNear(cam->worldToScreenPoint({c.at.x, c.at.y, 0}), {c.w / 2.0f, c.h / 2.0f, 10});
        expectNear(cam->worldToScreenPoint({c.at.x + halfW, c.at.y + c.size, 0}),
                   {static_cast<float>(c.w), static_cast<float>(c.h), 10});
        expectNear(cam->worldToViewportPoint({c.at.x - halfW, c.at.y - c.size, 0}), {0, 0, 10});
        expectNear(cam->screenToWorldPoint({0, 0, 0}), {c.at.x - halfW, c.at.y - c.size, -10});
        // Points outside the view and at other depths have to survive the round trip too; nothing
        // is clamped.
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1.5f, -3.25f, 2}, Vec3{-40, 12, -1}}) {
            expectNear(cam->screenToWorldPoint(cam->worldToScreenPoint(p)), p);
            expectNear(cam->viewportToWorldPoint(cam->worldToViewportPoint(p)), p);
            expectNear(cam->viewportToScreenPoint(cam->screenToViewportPoint(p)), p);
        }
    }
}

TEST_F(CameraTest, MainCameraIsTheFirstTaggedActiveOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* plain = engine->world().create("Plain");
    auto* untagged = plain->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), untagged);
    // Made after the untagged camera and still preferred, so the tag outweighs the order of
    // creation.
    Camera* tagged = makeCamera(5);
    EXPECT_EQ(Camera::main(), tagged);
    tagged->gameObject()->setActive(false);
    EXPECT_EQ(Camera::main(), untagged);
}

// minHalfWidth: a screen narrower than the scene's shape sees more above
// and below instead of less at the sides; a wider one is left as it is.
TEST_F(CameraTest, LeastHalfWidthGrowsTheViewOnNarrowScreensOnly) {
    Camera* cam = makeCamera(5);
    cam->minHalfWidth = 2.8125f;
    // The height needed is 2.8125 * h / w, used only when it exceeds the authored 5. 540x1200
    // needs 6.25 and grows; 540x960 needs exactly 5; 768x1024 needs 3.75 and stays at 5, also
    // right after a narrower screen.
    const struct {
        int w, h;
        float halfHeight;
    } cases[] = {{540, 960, 5}, {540, 1200, 6.25f}, {390, 844, 2.8125f * 844 / 390}, {768, 1024, 5}, {844, 390, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        media().setScreenSize(c.w, c.h, false);
        EXPECT_NEAR(cam->halfHeight(), c.halfHeight, 1e-4f);
        EXPECT_GE(cam->screenToWorldPoint({static_cast<float>(c.w), 0, 0}).x, 2.8125f - 1e-4f);
        EXPECT_NEAR(cam->screenToWorldPoint({0, static_cast<float>(c.h), 0}).y, c.halfHeight, 1e-3f);
    }
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5) << "the authored size stays";
}

}  // namespace
}  // namespace th
