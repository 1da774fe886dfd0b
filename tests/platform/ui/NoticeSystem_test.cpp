// A notice for the player shows across the top of the screen while it lasts.
#include <gtest/gtest.h>

#include "platform/core/Notice.h"
#include "platform/draw/MediaTestSupport.h"

namespace th::test {
namespace {

class NoticeTest : public MediaTest {
protected:
    /// Pixels of the drawn frame's top band that are not the black background.
    int litInTopBand() {
        Bitmap b = frameImage();
        int lit = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < b.width(); ++x) {
                const Rgba8 p = b.at(x, y);
                lit += (p.r | p.g | p.b) != 0;
            }
        }
        return lit;
    }
};

TEST_F(NoticeTest, APostedNoticeIsDrawnOnTopUntilItRunsOut) {
    if (!haveFonts()) GTEST_SKIP() << "no fonts installed";
    makeCamera(5);
    frame(0.1);
    EXPECT_EQ(litInTopBand(), 0);
    postPlayerNotice("Progress could not be saved", 2);
    frame(0.1);
    EXPECT_GT(litInTopBand(), 100);
    frames(30, 0.1);  // three seconds
    EXPECT_EQ(litInTopBand(), 0);
}

}  // namespace
}  // namespace th::test
