// The GUI pass: labels drawn for the frames a component asks for them in.
#include "platform/ui/Gui.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/ui/UiTestSupport.h"

namespace th {
namespace {

class GuiTest : public test::UiTest {};

// Draws a score label in the GUI pass.
class ScoreLabel : public Component {
public:
    void onGui() override { Gui::label({0, 0, 540, 20}, "Score:1250"); }
};

TEST_F(GuiTest, LabelsAreDrawnForTheFrameTheyAreAskedIn) {
    if (!haveFonts()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto* label = engine->world().create("HUD")->addComponent<ScoreLabel>();
    frame();
    auto litRows = [this] {
        Bitmap b = frameImage();
        int first = -1, last = -1;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                if (b.at(x, y).r > 0) {
                    if (first < 0) first = y;
                    last = y;
                }
            }
        }
        return std::make_pair(first, last);
    };
    auto [first, last] = litRows();
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 20) << "inside the label's rectangle at the top";
    label->setEnabled(false);
    frame();
    EXPECT_EQ(litRows().first, -1);
}

}  // namespace
}  // namespace th
