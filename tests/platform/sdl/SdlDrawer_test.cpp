// The SDL drawer's batches draw what one call per command drew: pictures
// on atlas pages, runs merged, bright tints in two passes, in SDL's own
// software renderer (no display needed).
#include "platform/sdl/SdlOffscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace th {
namespace {

// Busy frame: overlapping, turned and scaled pictures of several sizes,
// see-through and bright tints, solid quads and a fan, in one list.
DrawList busyList() {
    std::vector<std::shared_ptr<Bitmap>> pictures;
    for (int i = 0; i < 12; ++i) {
        const int w = 5 + i * 7, h = 9 + i * 5;
        auto b = std::make_shared<Bitmap>(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                b->at(x, y) = {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                               static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>((x + y) % 3 ? 255 : 90)};
            }
        }
        pictures.push_back(std::move(b));
    }
    pictures.push_back(std::make_shared<Bitmap>(1200, 30, Rgba8{30, 200, 90, 255}));  // too large for a page
    DrawList list;
    list.reset(320, 240, Color{0.1f, 0.2f, 0.3f, 1});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1);
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 300; ++i) {
        const float cx = unit(rng) * 320, cy = unit(rng) * 240, turn = unit(rng) * 6.3f, size = 4 + unit(rng) * 40;
        const Vec2 ax{std::cos(turn) * size, std::sin(turn) * size}, ay{-ax.y * 0.7f, ax.x * 0.7f};
        const Vec2 pos[4] = {{cx - ax.x - ay.x, cy - ax.y - ay.y},
                             {cx + ax.x - ay.x, cy + ax.y - ay.y},
                             {cx + ax.x + ay.x, cy + ax.y + ay.y},
                             {cx - ax.x + ay.x, cy - ax.y + ay.y}};
        Color tint = Color::white();
        if (i % 5 == 1) tint = Color{1, 0.6f, 0.4f, 0.5f};
        if (i % 17 == 3) tint = Color{1.8f, 1.2f, 0.7f, 0.8f};  // brighter than the picture
        const bool solid = i % 11 == 4;
        list.addQuad(solid ? nullptr : pictures[static_cast<std::size_t>(i) % pictures.size()], tint, pos, uv);
    }
    std::vector<DrawVertex> fan = {{{160, 120}, {0.5f, 0.5f}}};
    for (int k = 0; k <= 12; ++k) {
        const float a = static_cast<float>(k) * 0.4f;
        fan.push_back({{160 + 50 * std::cos(a), 120 + 50 * std::sin(a)}, {0.5f, 0.5f}});
    }
    list.addFan(nullptr, Color{0.9f, 0.9f, 0.2f, 0.6f}, fan);
    // Keep the pictures alive as long as the list.
    return list;
}

TEST(SdlDrawer, BatchesDrawWhatACallPerCommandDrew) {
    const DrawList list = busyList();
    std::string error;
    const Bitmap batched = drawWithSdlSoftware(list, error, true);
    ASSERT_EQ(batched.width(), 320) << error;
    const Bitmap single = drawWithSdlSoftware(list, error, false);
    ASSERT_EQ(single.width(), 320) << error;
    int differ = 0, worst = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Rgba8 a = batched.at(x, y), b = single.at(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            differ += d > 0;
            worst = std::max(worst, d);
        }
    }
    EXPECT_EQ(differ, 0) << "worst difference " << worst;
}

// Through the display's GL driver (run under a display, e.g. xvfb-run;
// skipped without one): textures filtered linearly, pictures on pages.
TEST(SdlDrawer, BatchesDrawWhatACallPerCommandDrewInTheGlDriver) {
    const DrawList list = busyList();
    std::string error;
    const Bitmap batched = drawWithSdlAccelerated(list, error, true);
    if (batched.empty()) GTEST_SKIP() << error;
    const Bitmap single = drawWithSdlAccelerated(list, error, false);
    ASSERT_EQ(single.width(), batched.width()) << error;
    int differ = 0, worst = 0;
    for (int y = 0; y < batched.height(); ++y) {
        for (int x = 0; x < batched.width(); ++x) {
            const Rgba8 a = batched.at(x, y), b = single.at(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            differ += d > 0;
            worst = std::max(worst, d);
        }
    }
    // A picture's texture coordinates on a page round differently in the
    // filter's last bit: a level now and then, nothing more.
    EXPECT_LE(worst, 1);
    EXPECT_LT(differ, batched.width() * batched.height() / 100);
}

}  // namespace
}  // namespace th
