// Random placement: the number of pirates asked for, in the middle of the
// screen, none with a target.
#include "pirates/NPCSpawnRandom.h"

#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "platform/draw/Camera.h"

namespace pirates_test {
namespace {

// Lets a placer put its pirates down in one stepped frame, then turns each position back into
// viewport coordinates to check it against the allowed part of the screen.
class SpawnRandomTest : public PirateTest {
protected:
    void SetUp() override {
        PirateTest::SetUp();
        makeLevel();
        make("Camera", {0, 0, -10})->addComponent<th::Camera>()->orthographicSize = 5;
    }
};

TEST_F(SpawnRandomTest, PlacesTheNumberOfNPCsInTheMiddleOfTheScreen) {
    auto* placer = make("Placer")->addComponent<NPCSpawnRandom>();
    placer->NPCs = {makeTemplate(R"({ "name": "Pawn", "components": [ { "type": "NPCBugger" } ] })", "pawn")};
    placer->number = 7;
    step();
    const auto pirates = th::findObjectsOfType<NPCBugger>();
    ASSERT_EQ(pirates.size(), 7u);
    for (NPCBugger* p : pirates) {
        const th::Vec3 vp = th::Camera::main()->worldToViewportPoint(p->transform().position());
        // The allowed part runs from 0.1 to 0.9 in x but from 0 to 0.8 in y, so the two axes need
        // their own limits; 1e-4 absorbs rounding in the conversion.
        EXPECT_GE(vp.x, 0.1f - 1e-4f);
        EXPECT_LE(vp.x, 0.9f + 1e-4f);
        EXPECT_GE(vp.y, -1e-4f);
        EXPECT_LE(vp.y, 0.8f + 1e-4f);
        EXPECT_EQ(p->target.get(), nullptr);
        EXPECT_EQ(p->moveSpeed, 0.75f);
    }
}

}  // namespace
}  // namespace pirates_test
