// The TrueType text rasteriser (on stb): pixel metrics, wrapping and
// alignment, and fonts it cannot read.
#include "platform/draw/TrueTypeRasterizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "platform/draw/Font.h"

namespace th {
namespace {

// The metrics the layouts were made with: a line and the text widths stay
// where they were (pixel size = em size, rounded advances).
TEST(TrueTypeRasterizer, LinesAndWidthsKeepTheirPixelMetrics) {
    std::string font = resolveFontFile("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(font.empty()) << "needs fonts-dejavu-core";
    auto r = makeTrueTypeRasterizer();
    std::string error;
    const struct { int size, line, width; } cases[] = {{12, 14, 156}, {32, 38, 421}, {64, 75, 845}};
    for (const auto& c : cases) {
        EXPECT_EQ(r->lineHeight(font, c.size), c.line) << c.size;
        auto bmp = r->render({font, c.size, TextAlign::Left, 0, "Hello World, STARt 123"}, error);
        ASSERT_TRUE(bmp) << error;
        EXPECT_EQ(bmp->width(), c.width) << c.size;
        EXPECT_EQ(bmp->height(), c.line);
    }
}

TEST(TrueTypeRasterizer, WrapsAtSpacesAlignsLinesAndRefusesBadFonts) {
    std::string font = resolveFontFile("DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    auto r = makeTrueTypeRasterizer();
    std::string error;
    auto one = r->render({font, 20, TextAlign::Left, 0, "aa bb"}, error);
    ASSERT_TRUE(one);
    auto wrapped = r->render({font, 20, TextAlign::Right, one->width() - 1, "aa bb\ncc"}, error);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->height(), 3 * r->lineHeight(font, 20)) << "\"aa\", \"bb\", \"cc\"";
    // Right-aligned: the last column carries ink on every line; white everywhere.
    for (int line = 0; line < 3; ++line) {
        int ink = 0;
        for (int y = line * r->lineHeight(font, 20); y < (line + 1) * r->lineHeight(font, 20); ++y)
            for (int x = wrapped->width() - 4; x < wrapped->width(); ++x) ink += wrapped->at(x, y).a;
        EXPECT_GT(ink, 0) << "line " << line;
    }
    EXPECT_EQ(wrapped->at(0, 0).r, 255);
    EXPECT_TRUE(r->render({font, 20, TextAlign::Left, 0, ""}, error)->empty());
    auto odd = r->render({font, 20, TextAlign::Left, 0, "caf\xC3\xA9 \xFF!"}, error);  // a stray byte is drawn as a box
    ASSERT_TRUE(odd) << error;

    const test::TempDir dir("tarnhold-font-");
    const std::string bad = dir / "not-a-font.ttf";
    std::ofstream(bad) << "not a font";
    EXPECT_EQ(r->render({bad, 20, TextAlign::Left, 0, "x"}, error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    EXPECT_EQ(r->lineHeight(bad, 20), 0);
    EXPECT_EQ(r->render({"", 20, TextAlign::Left, 0, "x"}, error), nullptr);
}

}  // namespace
}  // namespace th
