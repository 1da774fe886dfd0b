// Score pop-up: colour by score, text, rise and lifetime.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/PointsEffect.h"
#include "platform/draw/Camera.h"
#include "platform/draw/WorldText.h"

namespace pirates_test {
namespace {

using PointsEffectTest = PirateTest;

TEST_F(PointsEffectTest, PopUpColourFollowsTheScore) {
    struct Case {
        int score, index;
    };
    // The scores sit on both sides of each change of index (8 and 9, 16 and 17, 24 and 25, 33 and
    // 34, 41 and 42), and 75 shows that the last index also holds well above 50.
    for (const Case& c :
         {Case{1, 0}, Case{5, 0}, Case{8, 0}, Case{9, 1}, Case{10, 1}, Case{15, 1}, Case{16, 1}, Case{17, 2},
          Case{24, 2}, Case{25, 3}, Case{33, 3}, Case{34, 4}, Case{41, 4}, Case{42, 5}, Case{50, 5}, Case{75, 5}}) {
        EXPECT_EQ(PointsEffect::colorIndexFor(c.score), c.index) << "score " << c.score;
    }
    // Through a live pop-up: a hit of 25 is red, drawn as text "25", alpha 0 at first.
    auto* pop = textEffect<PointsEffect>({2, 3, 0});
    pop->score = 25;
    // This frame starts the pop-up, so its score has to be set beforehand.
    step();
    auto* text = pop->getComponent<th::WorldText>();
    EXPECT_EQ(text->text, "25");
    EXPECT_EQ(pop->colorNum, 3);
    EXPECT_FLOAT_EQ(text->color.r, 1);
    EXPECT_FLOAT_EQ(text->color.g, 0);
}

TEST_F(PointsEffectTest, PopUpRisesPopsAndEndsAfterAboutASecond) {
    auto* pop = textEffect<PointsEffect>({0, 0, 0});
    pop->score = 50;
    // The reference turns false once the object is destroyed, whereas the raw pointer would
    // dangle.
    th::Ref<th::GameObject> alive = pop->gameObject();
    step();
    const float born = th::Time::levelTime();
    float maxScale = 0;
    // The scale is sampled after each frame while the object lives. If it never went, stepUntil
    // would return -1 and the lifetime check would fail.
    const float goneAt = stepUntil([&] {
        if (alive) maxScale = std::max(maxScale, alive->transform().localScale().x);
        return !alive;
    });
    // The tolerance is three and a half frames of 0.02 s, accepting 0.88 to 1.02 s.
    EXPECT_NEAR(goneAt - born, 0.95f, 0.07f);
    EXPECT_GT(maxScale, 0.275f) << "popped out towards 0.4";
    EXPECT_LE(maxScale, 0.4f + 1e-5f);
}

TEST_F(PointsEffectTest, PopUpAppearsAtTheBoatWhereverTheCameraLooks) {
    // The defence map's camera sits below the origin and moves.
    th::GameObject* cam = make("Main Camera", {0, -2.5f, -10});
    cam->tag = "MainCamera";
    cam->addComponent<th::Camera>();
    auto* pop = textEffect<PointsEffect>({2, 3, 0});
    pop->score = 25;
    step();
    const th::Vec3 p = pop->transform().position();
    EXPECT_NEAR(p.x, 2, 1e-4);
    // Expected height is the spawn height 3 plus 0.25; the camera's -2.5 must not shift it.
    EXPECT_NEAR(p.y, 3.25f, 0.02f) << "just above the boat, risen by one frame at most";
}

}  // namespace
}  // namespace pirates_test
