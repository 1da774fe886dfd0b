// PNG reading and writing: every pixel and alpha kept, bad input refused with its name.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "platform/draw/ImageCodec.h"

namespace th {
namespace {

// Red follows x and green follows y, so a flipped or transposed picture fails as surely as a wrong
// value. The largest products are 200 and the alpha runs from 255 down to 15, so no channel wraps.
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
    // The size check is fatal because the loop below reads back at coordinates up to (4, 2).
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), bmp.at(x, y)) << x << "," << y;
}

// Sizes grow and shrink on purpose: 3 x 5 follows 64 x 64, so bytes left in the writer from a
// larger picture would spoil a smaller one.
TEST(ImageCodec, OneWriterKeepsEveryPixelOfPicturesOfAnySize) {
    PngWriter writer;  // its buffers go from one picture to the next
    const int sizes[][2] = {{1, 1}, {7, 3}, {300, 2}, {2, 300}, {64, 64}, {3, 5}};
    std::uint32_t seed = 12345;
    for (const auto& size : sizes) {
        Bitmap bmp(size[0], size[1]);
        for (int y = 0; y < size[1]; ++y) {
            for (int x = 0; x < size[0]; ++x) {
                // Unsigned arithmetic wraps, so the fixed seed gives the same noise on each run.
                // The seed runs on from one picture to the next, while blue is a plain ramp that
                // wraps past 255 (x = 299 gives 43).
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
        // Counting gives one failure per picture instead of up to 4096 for the 64 x 64 one.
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
    // Half the file still holds the 8-byte PNG signature, so this case gets further than the plain
    // text does.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::string text = "not a picture";
    // The cases only borrow their bytes, so text and truncated must outlive the loop.
    struct Case {
        const char* what;
        const std::uint8_t* bytes;
        std::size_t size;
    } cases[] = {{"empty", nullptr, 0},
                 {"text", reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                 {"truncated", truncated.data(), truncated.size()}};
    for (const Case& c : cases) {
        Bitmap out(1, 1, Rgba8{9, 9, 9, 9});
        // Cleared so that a message from the previous case cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(decodePicture(c.bytes, c.size, "x.png", out, error)) << c.what;
        // rfind from position 0 can match only at the start, so the message must begin with the
        // file's name.
        EXPECT_EQ(error.rfind("x.png: cannot read picture", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(out.at(0, 0), (Rgba8{9, 9, 9, 9})) << "the target is left alone";
    }
    EXPECT_FALSE(loadPicture("/nonexistent/none.png", bmp, error));
    EXPECT_NE(error.find("/nonexistent/none.png"), std::string::npos);
    EXPECT_FALSE(encodePng(Bitmap(), png, error));
    // Folders cannot be created under /proc, even by root, so making the missing ones fails.
    EXPECT_FALSE(savePng("/proc/no/such/place.png", bmp, error));
}

TEST(ImageCodec, APictureThatWouldDecodeBeyondThePixelBudgetIsRefusedBeforeDecoding) {
    // A small file whose header promises a huge picture (an all-zero
    // 16384 x 16384 PNG is 1 MB and once decoded to 2 GiB): refused on its
    // header's size, before any pixel is decoded. Sizes within the budget
    // get as far as the decoder (which then finds this file's data wrong).
    Bitmap bmp(2, 2, Rgba8{1, 2, 3, 4});
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(encodePng(bmp, png, error));
    const test::TempDir tmp("tarnhold-codec-");
    // Both limits are tested at their edge: 4096 x 4096 and 16384 x 1024 are exactly 16777216
    // pixels and pass, 4097 x 4096 is 4096 pixels over, and 16385 x 1 has few pixels but too long
    // a side.
    struct Case {
        std::uint32_t w, h;
        bool refusedOnSize;
    } cases[] = {{16384, 16384, true}, {4097, 4096, true},  {16384, 1025, true},
                 {16385, 1, true},     {4096, 4096, false}, {16384, 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        std::vector<std::uint8_t> big = png;
        for (int i = 0; i < 4; ++i) {  // IHDR's width and height, big-endian, after the signature and chunk head
            // Width starts at byte 16: 8 of signature, 4 of chunk length, 4 of chunk type. 4097 is
            // written as 0, 0, 16, 1.
            big[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.w >> (24 - 8 * i));
            big[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.h >> (24 - 8 * i));
        }
        Bitmap out;
        // Decoding fails in each case, so only the message tells a refusal on size from one by the
        // decoder.
        EXPECT_FALSE(decodePicture(big.data(), big.size(), "big.png", out, error));
        EXPECT_EQ(error.find("is not a size we draw: at most 16384 a side and 16777216 pixels") != std::string::npos,
                  c.refusedOnSize)
            << error;
        const std::string file = tmp.string() + "/big.png";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before pictureSize opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
        int w = 0, h = 0;
        // An in-budget size is reported even though the pixel data does not fit it.
        EXPECT_EQ(pictureSize(file, w, h), !c.refusedOnSize);
    }
}

}  // namespace
}  // namespace th
