// A notice for the player shows across the top of the screen, on a dark band
// that keeps it readable over a light scene, while it lasts.
#include <gtest/gtest.h>

#include <utility>

#include "platform/core/Notice.h"
#include "platform/draw/MediaTestSupport.h"

namespace th::test {
namespace {

class NoticeTest : public MediaTest {
protected:
    /// Pixels of the drawn frame's top band that differ from the white
    /// background: {darker than it, drawn in the notice's yellow}.
    std::pair<int, int> topBand() {
        Bitmap b = frameImage();
        int dark = 0, yellow = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < b.width(); ++x) {
                const Rgba8 p = b.at(x, y);
                dark += p.r < 80 && p.g < 80 && p.b < 80;
                yellow += p.r > 200 && p.g > 150 && p.b < 120;
            }
        }
        return {dark, yellow};
    }
};

TEST_F(NoticeTest, APostedNoticeIsDrawnOnTopUntilItRunsOut) {
    if (!haveFonts()) GTEST_SKIP() << "no fonts installed";
    makeCamera(5, {0, 0}, Color::white());
    frame(0.1);
    EXPECT_EQ(topBand(), std::make_pair(0, 0));
    postPlayerNotice("Progress could not be saved", 2);
    frame(0.1);
    const auto [dark, yellow] = topBand();
    EXPECT_GT(dark, 2000);  // the band behind the text
    EXPECT_GT(yellow, 100);
    frames(30, 0.1);  // three seconds
    EXPECT_EQ(topBand(), std::make_pair(0, 0));
}

}  // namespace
}  // namespace th::test
