// Wreckage: pieces, drift, freeze outside Playing, fade and removal.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/GibSmallBoat.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"

namespace pirates_test {
namespace {

using GibSmallBoatTest = PirateTest;

TEST_F(GibSmallBoatTest, WreckDriftsFadesAndGoesAndStandsStillOutsidePlaying) {
    makeLevel();
    th::Sprite piece;
    piece.name = "Wreck/Boat_0";
    th::GameObject* o = make("Wreck", {1, 1, 0});
    auto* wreck = o->addComponent<GibSmallBoat>();
    wreck->gibSprites = {&piece, &piece, &piece};
    th::Ref<th::GameObject> alive = o;
    step();
    ASSERT_EQ(wreck->gibs.size(), 3u);
    th::GameObject* first = wreck->gibs[0].get();
    EXPECT_EQ(first->parent(), o);
    EXPECT_EQ(first->getComponent<th::SpriteRenderer>()->sortingOrder, -1);
    step();
    const th::Vec3 moving = first->transform().position();
    EXPECT_NE(moving, (th::Vec3{1, 1, 0}));

    // Paused: frames go on, the level clock stands still and so does the wreck.
    gameManager->SetMode(GameMode::Paused);
    steps(100);
    EXPECT_EQ(first->transform().position(), moving);
    gameManager->SetMode(GameMode::Playing);

    // About 2.33 s of drift (s falls below 0.001), a 2 s fade, then gone.
    stepUntil([&] { return wreck->lifeEnd != 0; });
    const float lifeEnd = wreck->lifeEnd;
    EXPECT_NEAR(lifeEnd - wreck->lifeStart, 2.333f, 0.03f);
    const float drift = th::distance(first->transform().position(), {1, 1, 0});
    // A step per 1/60 s of 0.0015 x (life left) x sqrt 2, whatever the
    // frame rate (these frames are 0.02 s long): about 0.55 units.
    EXPECT_NEAR(drift, 0.0015f * 1.41421f * (7.0f - 49.0f / 18) * 60, 0.02f);
    steps(50);
    EXPECT_NEAR(first->getComponent<th::SpriteRenderer>()->color.a, 0.5f, 0.02f);
    const float goneAt = stepUntil([&] { return !alive; });
    EXPECT_GT(goneAt, lifeEnd + 2.0f);
    EXPECT_LE(goneAt, lifeEnd + 2.0f + 0.02f + 1e-4f);
    EXPECT_EQ(th::world().find("Gib"), nullptr);
}

}  // namespace
}  // namespace pirates_test
