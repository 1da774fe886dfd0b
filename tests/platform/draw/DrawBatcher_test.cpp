// A draw list as batches: consecutive commands from one texture and blend
// merged, every vertex in the list's order, bright tints split where the
// drawer asks for it; pictures on shared pages or textures of their own.
#include "platform/draw/DrawBatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace th {
namespace {

// Textures as numbers, with what was written into them.
class FakeDevice final : public AtlasDevice {
public:
    struct Write {
        TextureHandle page;
        int x, y, w, h;
        std::vector<Rgba8> texels;
    };
    TextureHandle makePage(int) override { return next_++; }
    void writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) override {
        writes.push_back({page, x, y, w, h, std::vector<Rgba8>(texels, texels + w * h)});
    }
    TextureHandle makeTexture(const Bitmap&, float&, float&) override {
        own.push_back(next_);
        return next_++;
    }
    void deleteTexture(TextureHandle t) override { deleted.push_back(t); }

    std::vector<Write> writes;
    std::vector<TextureHandle> own, deleted;

private:
    TextureHandle next_ = 1;
};

std::shared_ptr<Bitmap> picture(int w, int h, std::uint8_t shade = 200) {
    auto b = std::make_shared<Bitmap>(w, h, Rgba8{shade, shade, shade, 255});
    return b;
}

// A unit quad at (i, 0): its vertices tell which command they came from.
void addAt(DrawList& list, std::shared_ptr<const Bitmap> tex, float i, Color tint = Color::white()) {
    const Vec2 pos[4] = {{i, 0}, {i + 1, 0}, {i + 1, 1}, {i, 1}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    list.addQuad(std::move(tex), tint, pos, uv);
}

struct Fixture {
    FakeDevice device;
    TextureAtlas atlas;
    explicit Fixture(AtlasConfig config = {}) : atlas(device, config) {}
};

TEST(DrawBatcher, MergesRunsOfOneTextureAndBlendAndKeepsTheOrder) {
    Fixture f;
    auto a = picture(8, 8), b = picture(4, 4), big = picture(1500, 10);
    DrawList list;
    list.reset(100, 100, Color::black());
    addAt(list, a, 0);
    addAt(list, b, 1);
    addAt(list, nullptr, 2, Color{1, 0, 0, 1});  // a solid colour: the white patch of the same page
    addAt(list, big, 3);                         // a texture of its own
    addAt(list, a, 4);
    addAt(list, b, 5, Color{2, 1, 1, 0.5f});  // bright: cut to 1, then the excess added
    addAt(list, a, 6);
    DrawBatcher batcher(true);
    f.atlas.beginFrame();
    batcher.build(list, f.atlas);

    struct Expected {
        bool page;
        BlendMode blend;
        std::uint32_t vertices;
    };
    const std::vector<Expected> expected = {
        {true, BlendMode::Over, 18}, {false, BlendMode::Over, 6}, {true, BlendMode::Over, 12},
        {true, BlendMode::Add, 6},   {true, BlendMode::Over, 6},
    };
    const std::vector<DrawBatch>& batches = batcher.batches();
    ASSERT_EQ(batches.size(), expected.size());
    const TextureHandle page = f.atlas.pageTextures().at(0);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batches[i].texture == page, expected[i].page);
        EXPECT_EQ(batches[i].blend, expected[i].blend);
        EXPECT_EQ(batches[i].firstVertex, next);
        EXPECT_EQ(batches[i].vertexCount, expected[i].vertices);
        next += batches[i].vertexCount;
    }
    // Every command's vertices, in the list's order; the bright one twice.
    const std::vector<float> commandAt = {0, 1, 2, 3, 4, 5, 5, 6};
    const std::vector<BatchVertex>& v = batcher.vertices();
    ASSERT_EQ(v.size(), commandAt.size() * 6);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float at = commandAt[i / 6];
        EXPECT_TRUE(v[i].x == at || v[i].x == at + 1) << "vertex " << i << " at " << v[i].x;
    }
    const BatchVertex& over = v[5 * 6];
    const BatchVertex& add = v[6 * 6];
    EXPECT_EQ((std::vector<float>{over.r, over.g, over.b, over.a}), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ((std::vector<float>{add.r, add.g, add.b, add.a}), (std::vector<float>{1, 0, 0, 0.5f}));
}

TEST(DrawBatcher, UnsplitTintsAndUnmergedRunsPassAsTheyAre) {
    Fixture f;
    auto a = picture(8, 8);
    DrawList list;
    list.reset(100, 100, Color::black());
    addAt(list, a, 0, Color{3, 1, 1, 1});
    addAt(list, a, 1);
    list.commands.push_back({a, Color::white(), 1000, 6, true});  // vertices past the list's end: left out
    DrawBatcher merged;
    f.atlas.beginFrame();
    merged.build(list, f.atlas);
    ASSERT_EQ(merged.batches().size(), 1u);
    EXPECT_EQ(merged.batches()[0].vertexCount, 12u);
    EXPECT_EQ(merged.vertices()[0].r, 3.0f);

    DrawBatcher single(false, false);
    single.build(list, f.atlas);
    EXPECT_EQ(single.batches().size(), 2u);
}

}  // namespace
}  // namespace th
