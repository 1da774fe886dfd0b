// PNG reading and writing: every pixel and alpha kept, bad input refused with its name.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/draw/ImageCodec.h"

namespace th {
namespace {

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndAlpha) {
    Bitmap bmp(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bmp.at(x, y) = Rgba8{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7,
                                 static_cast<std::uint8_t>(255 - x * 60)};
    const test::TempDir tmp("tarnhold-codec-");
    const std::string dir = tmp.string();
    std::string error;
    ASSERT_TRUE(savePng(dir + "/a/b/pic.png", bmp, error)) << error;  // missing folders are made
    Bitmap back;
    ASSERT_TRUE(loadPicture(dir + "/a/b/pic.png", back, error)) << error;
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), bmp.at(x, y)) << x << "," << y;
}

TEST(ImageCodec, OneWriterKeepsEveryPixelOfPicturesOfAnySize) {
    PngWriter writer;  // its buffers go from one picture to the next
    const int sizes[][2] = {{1, 1}, {7, 3}, {300, 2}, {2, 300}, {64, 64}, {3, 5}};
    std::uint32_t seed = 12345;
    for (const auto& size : sizes) {
        Bitmap bmp(size[0], size[1]);
        for (int y = 0; y < size[1]; ++y) {
            for (int x = 0; x < size[0]; ++x) {
                seed = seed * 1664525u + 1013904223u;
                bmp.at(x, y) = Rgba8{static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                                     static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(seed >> 8)};
            }
        }
        std::vector<std::uint8_t> png;
        std::string error;
        ASSERT_TRUE(writer.encode(bmp, png, error)) << error;
        Bitmap back;
        ASSERT_TRUE(decodePicture(png.data(), png.size(), "x.png", back, error)) << error;
        ASSERT_EQ(back.width(), size[0]);
        ASSERT_EQ(back.height(), size[1]);
        int differ = 0;
        for (int y = 0; y < size[1]; ++y) {
            for (int x = 0; x < size[0]; ++x) differ += !(back.at(x, y) == bmp.at(x, y));
        }
        EXPECT_EQ(differ, 0) << size[0] << " x " << size[1];
    }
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

}  // namespace
}  // namespace th
