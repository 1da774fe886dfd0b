// Captures written by worker threads: whole files, in the order asked,
// never more jobs in hand than the bound, failures reported.
#include "platform/draw/CaptureQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/draw/ImageCodec.h"
#include "platform/headless/SoftwareRenderer.h"

#include <atomic>

namespace th {
namespace {

// A list that fills a w x h target with one colour.
DrawList solid(int w, int h, Rgba8 c) {
    DrawList list;
    list.reset(w, h, Color::black());
    const Vec2 pos[4] = {
        {0, 0}, {static_cast<float>(w), 0}, {static_cast<float>(w), static_cast<float>(h)}, {0, static_cast<float>(h)}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    list.addQuad(nullptr, Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}, pos, uv);
    return list;
}

std::string name(const std::filesystem::path& dir, int i) {
    return (dir / ("frame_" + std::to_string(i) + ".png")).string();
}

TEST(CaptureQueue, WritesWholeFilesInTheOrderAsked) {
    const test::TempDir tmp("tarnhold-capture-queue-");
    const std::filesystem::path& dir = tmp.path();
    constexpr int kJobs = 24;
    {
        CaptureQueue queue(3, 3);
        for (int i = 0; i < kJobs; ++i) {
            // Big frames first, so later jobs would finish early if nothing held them back.
            const int side = i < 4 ? 600 : 8;
            queue.submit(name(dir, i), solid(side, side, {static_cast<std::uint8_t>(i * 10), 0, 0, 255}), 1);
            // What is on disk is always the first few jobs: files never go
            // away, so once the latest one is seen every earlier one is there.
            int latest = kJobs - 1;
            while (latest >= 0 && !std::filesystem::exists(name(dir, latest))) --latest;
            for (int j = 0; j < latest; ++j)
                ASSERT_TRUE(std::filesystem::exists(name(dir, j))) << "frame " << latest << " before " << j;
        }
        queue.finish();
        EXPECT_TRUE(queue.takeErrors().empty());
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".png") << "no part-written file is left";
        ++files;
    }
    EXPECT_EQ(files, kJobs);
    for (int i : {0, 5, kJobs - 1}) {
        Bitmap b;
        std::string error;
        ASSERT_TRUE(loadPicture(name(dir, i), b, error)) << error;
        EXPECT_EQ(b.width(), i < 4 ? 600 : 8);
        EXPECT_NEAR(b.at(1, 1).r, i * 10, 1);
    }
}

TEST(CaptureQueue, ReportsFailuresAndFinishesOnDestruction) {
    const test::TempDir tmp("tarnhold-capture-queue-fail-");
    const std::filesystem::path& dir = tmp.path();
    std::vector<std::string> errors;
    {
        CaptureQueue queue(2);
        queue.submit(name(dir, 0), solid(4, 4, {255, 0, 0, 255}), 2);
        queue.finish();  // on disk before the next job looks for a folder of that name
        queue.submit((dir / "frame_0.png" / "inside-a-file.png").string(), solid(4, 4, {0, 0, 0, 255}), 1);
        queue.submit(name(dir, 1), DrawList{}, 1);  // nothing to draw: an empty picture
        queue.finish();
        errors = queue.takeErrors();
        queue.submit(name(dir, 2), solid(4, 4, {0, 255, 0, 255}), 1);
    }  // the destructor finishes the last job
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("inside-a-file.png"), std::string::npos) << errors[0];
    EXPECT_TRUE(std::filesystem::exists(name(dir, 0)));
    EXPECT_FALSE(std::filesystem::exists(name(dir, 1)));
    EXPECT_TRUE(std::filesystem::exists(name(dir, 2)));
    Bitmap b;
    std::string error;
    ASSERT_TRUE(loadPicture(name(dir, 0), b, error)) << error;
    EXPECT_EQ(b.width(), 8) << "rasterised at twice the size";
}

// A picture of distinct texels drawn turned and see-through, and solid
// colour over it: what a frame of sprites gives the rasteriser.
DrawList sprites(std::shared_ptr<const Bitmap> picture) {
    DrawList list;
    list.reset(40, 30, Color{0.2f, 0.3f, 0.4f, 1});
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2 turned[4] = {{5, 2}, {35, 8}, {30, 28}, {2, 22}};
    list.addQuad(picture, Color{1, 0.8f, 0.6f, 0.7f}, turned, uv);
    const Vec2 bar[4] = {{0, 12}, {40, 12}, {40, 16}, {0, 16}};
    list.addQuad(nullptr, Color{1, 0, 0, 0.5f}, bar, uv);
    list.addQuad(std::move(picture), Color::white(), bar, uv);
    return list;
}

TEST(CaptureQueue, PicturesKeptOnlyAsTexturesAreReadOnceForARunOfCaptures) {
    const test::TempDir tmp("tarnhold-capture-queue-shell-");
    const std::filesystem::path& dir = tmp.path();
    auto full = std::make_shared<Bitmap>(9, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x)
            full->at(x, y) = {static_cast<std::uint8_t>(x * 28), static_cast<std::uint8_t>(y * 36), 90,
                              static_cast<std::uint8_t>(255 - x * 10)};
    }
    std::atomic<int> reads{0};
    const std::shared_ptr<const Bitmap> shell = Bitmap::withoutPixels(*full, [&] {
        ++reads;
        return std::make_shared<const Bitmap>(*full);
    });
    const Bitmap expected = rasterize(sprites(full), 2);
    constexpr int kFrames = 12;
    {
        CaptureQueue queue(4, 1);
        for (int i = 0; i < kFrames; ++i) queue.submit(name(dir, i), sprites(shell), 2);
        queue.finish();
        EXPECT_EQ(reads.load(), 1) << "one read for the whole run of captures";
        queue.releaseCache();
        queue.submit(name(dir, kFrames), sprites(shell), 2);
        queue.finish();
        EXPECT_EQ(reads.load(), 2) << "read again once the kept pixels went";
        EXPECT_TRUE(queue.takeErrors().empty());
    }
    for (int i = 0; i <= kFrames; ++i) {
        Bitmap b;
        std::string error;
        ASSERT_TRUE(loadPicture(name(dir, i), b, error)) << error;
        ASSERT_EQ(b.width(), expected.width());
        ASSERT_EQ(b.height(), expected.height());
        int differ = 0;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) differ += !(b.at(x, y) == expected.at(x, y));
        }
        EXPECT_EQ(differ, 0) << "frame " << i << ": the pixels the rasteriser drew, exactly";
    }
}

}  // namespace
}  // namespace th
