// Wave banner: text, scales for a message, the first pop-in frame.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/NextWaveEffect.h"
#include "platform/draw/WorldText.h"

namespace pirates_test {
namespace {

using NextWaveEffectTest = PirateTest;

TEST_F(NextWaveEffectTest, BannerShowsTheWaveOrAMessageAtItsOwnScales) {
    struct Case {
        float wave;
        std::string text, shown;
        float popIn, stay;
    };
    for (const Case& c : {Case{0, "", "1", 0.15f, 0.25f}, Case{4, "", "5", 0.15f, 0.25f},
                          Case{2, "Ready the cannons!", "Ready the cannons!", 0.035f, 0.06f}}) {
        SCOPED_TRACE(c.shown);
        auto* banner = textEffect<NextWaveEffect>({0, 1, 3});
        banner->wave = c.wave;
        banner->text = c.text;
        th::Ref<th::GameObject> alive = banner->gameObject();
        step();
        EXPECT_EQ(banner->getComponent<th::WorldText>()->text, c.shown);
        EXPECT_FLOAT_EQ(banner->popInScale, c.popIn);
        EXPECT_FLOAT_EQ(banner->stayScale, c.stay);
        EXPECT_FLOAT_EQ(banner->transform().position().y, 1.25f);
        EXPECT_EQ(banner->transform().position().z, 0.0f);
        float maxScale = 0;
        stepUntil([&] {
            if (alive && alive->getComponent<NextWaveEffect>()->phase == 2)
                maxScale = std::max(maxScale, alive->transform().localScale().x);
            return !alive;
        });
        EXPECT_NEAR(maxScale, c.stay, 0.01f);
    }
}

// In the frame its wait ends, the pop-in sees the time since the banner was
// made: full pop-in scale and alpha 1 for one frame, then it starts from 0.

// In the frame its wait ends, the pop-in sees the time since the banner was
// made: full pop-in scale and alpha 1 for one frame, then it starts from 0.
TEST_F(NextWaveEffectTest, BannerFirstPopInFrameUsesTheTimeSinceItWasMade) {
    auto* banner = textEffect<NextWaveEffect>();
    banner->delay = 0.2f;
    step();
    auto* text = banner->getComponent<th::WorldText>();
    EXPECT_EQ(text->color.a, 0.0f);
    stepUntil([&] { return banner->phase == 1; });
    EXPECT_FLOAT_EQ(banner->transform().localScale().x, 0.15f);
    EXPECT_FLOAT_EQ(text->color.a, 1.0f);
    step();
    EXPECT_NEAR(banner->transform().localScale().x, 0.15f * 0.02f / 0.15f, 1e-4f);
    EXPECT_NEAR(text->color.a, 0.02f / 0.15f, 1e-4f);
}

}  // namespace
}  // namespace pirates_test
