// PNG reading and writing, and the text rasteriser, without any media library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/draw/Font.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/TrueTypeRasterizer.h"

namespace th {
namespace {

std::string tempDir() {
    auto d = std::filesystem::temp_directory_path() / ("th-codec-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(d);
    return d.string();
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndAlpha) {
    Bitmap bmp(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bmp.at(x, y) = Rgba8{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7,
                                 static_cast<std::uint8_t>(255 - x * 60)};
    const std::string dir = tempDir();
    std::string error;
    ASSERT_TRUE(savePng(dir + "/a/b/pic.png", bmp, error)) << error;  // missing folders are made
    Bitmap back;
    ASSERT_TRUE(loadPicture(dir + "/a/b/pic.png", back, error)) << error;
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), bmp.at(x, y)) << x << "," << y;
    std::filesystem::remove_all(dir);
}

TEST(ImageCodec, BadInputIsRefusedWithTheFileNamed) {
    Bitmap bmp(2, 2, Rgba8{1, 2, 3, 4});
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(encodePng(bmp, png, error));
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::string text = "not a picture";
    struct Case {
        const char* what;
        const std::uint8_t* bytes;
        std::size_t size;
    } cases[] = {{"empty", nullptr, 0},
                 {"text", reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                 {"truncated", truncated.data(), truncated.size()}};
    for (const Case& c : cases) {
        Bitmap out(1, 1, Rgba8{9, 9, 9, 9});
        error.clear();
        EXPECT_FALSE(decodePicture(c.bytes, c.size, "x.png", out, error)) << c.what;
        EXPECT_EQ(error.rfind("x.png: cannot read picture", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(out.at(0, 0), (Rgba8{9, 9, 9, 9})) << "the target is left alone";
    }
    EXPECT_FALSE(loadPicture("/nonexistent/none.png", bmp, error));
    EXPECT_NE(error.find("/nonexistent/none.png"), std::string::npos);
    EXPECT_FALSE(encodePng(Bitmap(), png, error));
    EXPECT_FALSE(savePng("/proc/no/such/place.png", bmp, error));
}

// The metrics the layouts were made with: a line and the text widths stay
// where they were (pixel size = em size, rounded advances).
TEST(TrueTypeRasterizer, LinesAndWidthsKeepTheirPixelMetrics) {
    std::string font = resolveFontFile("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(font.empty()) << "needs fonts-dejavu-core";
    auto r = makeTrueTypeRasterizer();
    std::string error;
    const struct {
        int size, line, width;
    } cases[] = {{12, 14, 156}, {32, 38, 421}, {64, 75, 845}};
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

    const std::string bad = std::filesystem::temp_directory_path() / "th-not-a-font.ttf";
    std::ofstream(bad) << "not a font";
    EXPECT_EQ(r->render({bad, 20, TextAlign::Left, 0, "x"}, error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    EXPECT_EQ(r->lineHeight(bad, 20), 0);
    EXPECT_EQ(r->render({"", 20, TextAlign::Left, 0, "x"}, error), nullptr);
    std::filesystem::remove(bad);
}

}  // namespace
}  // namespace th
