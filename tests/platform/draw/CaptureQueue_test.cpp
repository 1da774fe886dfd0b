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

}  // namespace
}  // namespace th
