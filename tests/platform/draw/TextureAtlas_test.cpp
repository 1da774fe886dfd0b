// Pictures on the GPU: small ones on shared pages inside a border of their
// own edge texels, large ones in textures of their own, each uploaded once
// per bitmap id, pages started over only when the frame does not use them.
#include "platform/draw/TextureAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace th {
namespace {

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
    TextureHandle makeTexture(const Bitmap&, float&, float&) override { return next_++; }
    void deleteTexture(TextureHandle t) override { deleted.push_back(t); }

    std::vector<Write> writes;  // the first one of each page is its white patch
    std::vector<TextureHandle> deleted;

private:
    TextureHandle next_ = 1;
};

AtlasConfig pages(int size, int count) {
    AtlasConfig c;
    c.pageSize = size;
    c.maxPages = count;
    return c;
}

TEST(TextureAtlas, PutsASmallPictureOnAPageInsideItsOwnEdges) {
    FakeDevice device;
    TextureAtlas atlas(device, pages(64, 1));
    auto pic = std::make_shared<Bitmap>(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            pic->at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255};
    }
    atlas.beginFrame();
    const TextureAtlas::Placement at = atlas.place(pic);
    ASSERT_EQ(device.writes.size(), 2u);
    const FakeDevice::Write& w = device.writes[1];
    EXPECT_EQ(at.texture, w.page);
    ASSERT_EQ(w.w, 5);
    ASSERT_EQ(w.h, 4);
    // Each texel of the copy is the picture's texel nearest to it.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const Rgba8 want = pic->at(std::clamp(x - 1, 0, 2), std::clamp(y - 1, 0, 1));
            EXPECT_EQ(w.texels[static_cast<std::size_t>(y * 5 + x)], want) << x << "," << y;
        }
    }
    EXPECT_FLOAT_EQ(at.u0, static_cast<float>(w.x + 1) / 64);
    EXPECT_FLOAT_EQ(at.v0, static_cast<float>(w.y + 1) / 64);
    EXPECT_FLOAT_EQ(at.su, 3.0f / 64);
    EXPECT_FLOAT_EQ(at.sv, 2.0f / 64);
    // Solid colours sample the white patch of that page.
    const TextureAtlas::Placement white = atlas.solid();
    EXPECT_EQ(white.texture, at.texture);
    EXPECT_EQ(device.writes[0].texels[0], (Rgba8{255, 255, 255, 255}));
}

TEST(TextureAtlas, UploadsOncePerIdAndItsStandInFindsThePlace) {
    FakeDevice device;
    AtlasConfig config = pages(256, 1);
    std::shared_ptr<const Bitmap> shell;
    int reported = 0, reloads = 0;
    auto full = std::make_shared<Bitmap>(8, 8, Rgba8{9, 9, 9, 255});
    config.uploaded = [&](const Bitmap& p) {
        ++reported;
        shell = Bitmap::withoutPixels(p, [&] {
            ++reloads;
            return std::make_shared<Bitmap>(8, 8, Rgba8{9, 9, 9, 255});
        });
        return shell;
    };
    TextureAtlas atlas(device, config);
    atlas.beginFrame();
    const TextureAtlas::Placement first = atlas.place(full);
    full.reset();  // the store keeps only the stand-in from now on
    atlas.endFrame();
    atlas.beginFrame();
    const TextureAtlas::Placement again = atlas.place(shell);
    atlas.endFrame();
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.u0, first.u0);
    EXPECT_EQ(device.writes.size(), 2u);  // the white patch and the picture, once
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(reloads, 0);
}

TEST(TextureAtlas, LargePicturesGetTexturesOfTheirOwnThatGoWithThem) {
    FakeDevice device;
    TextureAtlas atlas(device, pages(64, 1));
    auto big = std::make_shared<Bitmap>(40, 10);
    atlas.beginFrame();
    const TextureAtlas::Placement at = atlas.place(big);
    EXPECT_EQ((std::vector<float>{at.u0, at.v0, at.su, at.sv}), (std::vector<float>{0, 0, 1, 1}));
    atlas.endFrame();
    EXPECT_TRUE(device.deleted.empty());
    big.reset();
    atlas.beginFrame();
    atlas.endFrame();
    EXPECT_EQ(device.deleted, std::vector<TextureHandle>{at.texture});
}

TEST(TextureAtlas, AFullPageStartsOverOnlyWhenTheFrameDoesNotUseIt) {
    FakeDevice device;
    TextureAtlas atlas(device, pages(64, 1));
    // 14 x 14 with the border: 15 fit beside the white patch of a 64-texel page.
    std::vector<std::shared_ptr<Bitmap>> pics;
    for (int i = 0; i < 17; ++i) pics.push_back(std::make_shared<Bitmap>(14, 14));
    const TextureHandle page = [&] {
        atlas.beginFrame();
        return atlas.solid().texture;
    }();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(atlas.place(pics[static_cast<std::size_t>(i)]).texture, page) << i;
    // The frame being built uses the page: the next picture has a texture of its own.
    EXPECT_NE(atlas.place(pics[15]).texture, page);
    atlas.endFrame();

    atlas.beginFrame();
    EXPECT_EQ(atlas.place(pics[16]).texture, page);  // the page started over
    const std::size_t writes = device.writes.size();
    EXPECT_EQ(atlas.place(pics[0]).texture, page);  // copied in again
    EXPECT_EQ(device.writes.size(), writes + 1);
    atlas.endFrame();
}

TEST(TextureAtlas, APageWhosePicturesAreAllGoneIsFreeAgain) {
    FakeDevice device;
    TextureAtlas atlas(device, pages(64, 1));
    std::vector<std::shared_ptr<Bitmap>> texts;
    for (int i = 0; i < 15; ++i) texts.push_back(std::make_shared<Bitmap>(14, 14));
    auto kept = std::make_shared<Bitmap>(14, 14);
    atlas.beginFrame();
    for (auto& t : texts) atlas.place(t);
    atlas.endFrame();
    texts.pop_back();  // one gone: its room stays taken while the others live
    atlas.beginFrame();
    atlas.endFrame();
    atlas.beginFrame();
    const TextureHandle page = atlas.pageTextures().at(0);
    EXPECT_EQ(atlas.place(texts[0]).texture, page);
    EXPECT_NE(atlas.place(kept).texture, page) << "the page, drawn from by this frame, is still full";
    atlas.endFrame();
    kept = std::make_shared<Bitmap>(14, 14);
    texts.clear();  // the rest gone
    atlas.beginFrame();
    atlas.endFrame();
    atlas.beginFrame();
    EXPECT_EQ(atlas.place(kept).texture, page);
    EXPECT_EQ(device.writes.back().x, 4) << "placed first on the page, beside the white patch";
    atlas.endFrame();
}

TEST(TextureAtlas, TextsAndThePicturesOfTheStoreKeepToPagesOfTheirOwn) {
    FakeDevice device;
    AtlasConfig config = pages(64, 2);
    std::vector<std::shared_ptr<const Bitmap>> shells;  // what the store holds once a picture is up
    config.uploaded = [&](const Bitmap& p) -> std::shared_ptr<const Bitmap> {
        if (p.width() != 10) return nullptr;  // not the store's: a text
        shells.push_back(Bitmap::withoutPixels(p, [] { return nullptr; }));
        return shells.back();
    };
    TextureAtlas atlas(device, config);
    auto text = std::make_shared<Bitmap>(12, 12);
    auto picture = std::make_shared<Bitmap>(10, 10);
    atlas.beginFrame();
    const TextureHandle textPage = atlas.place(text).texture;
    const TextureHandle picturePage = atlas.place(picture).texture;
    EXPECT_NE(textPage, picturePage);
    EXPECT_EQ(atlas.pages(), 2);
    atlas.endFrame();
    text.reset();  // the text's page is free again; the picture's page is not
    atlas.beginFrame();
    atlas.endFrame();
    atlas.beginFrame();
    auto next = std::make_shared<Bitmap>(12, 12);
    EXPECT_EQ(atlas.place(next).texture, textPage);
    EXPECT_EQ(device.writes.back().x, 4) << "first on the freed page";
    EXPECT_EQ(atlas.place(shells.at(0)).texture, picturePage);
    atlas.endFrame();
}

}  // namespace
}  // namespace th
