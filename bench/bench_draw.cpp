// One headless frame at 540 x 960 with 300 moving, turning sprites and 50
// texts (25 world texts, 25 UI texts on a canvas): building the draw list
// in runFrame, then rasterising it into the headless surface, as a capture
// or a test reading the frame does. The parts are also timed alone, and
// the list turned into the window drawers' batches (DrawBatcher over a
// TextureAtlas of a device that only counts: the draws a window makes).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/draw/Camera.h"
#include "platform/draw/DrawBatcher.h"
#include "platform/draw/MediaSystem.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/WorldText.h"
#include "platform/headless/SoftwareRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace {

class Spin : public th::Component {
public:
    float speed = 30;
    void update() override {
        auto& t = transform();
        // Scaled by the frame step: at 1/60 s a speed of 30 adds 0.5 to z each frame.
        t.setEulerAngles({0, 0, t.eulerAngles().z + speed * th::Time::frameStep()});
    }
};

// Builds the scene shared by the three benchmarks. Each of them drops the engine first and then
// resets Resources, since the renderers hold plain pointers to the sprite registered there.
std::unique_ptr<th::Engine> makeScene() {
    th::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenWidth = 540;
    cfg.screenHeight = 960;
    auto engine = std::make_unique<th::Engine>(cfg);
    th::World& w = engine->world();
    auto* cam = w.create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<th::Camera>()->orthographicSize = 5;
    // A 64 x 64 picture with an alpha edge, about 48 pixels across on screen.
    auto bmp = std::make_shared<th::Bitmap>(64, 64, th::Rgba8{200, 120, 60, 255});
    // Clears row 0 and column 0 only; the other two edges stay opaque.
    for (int i = 0; i < 64; ++i) bmp->at(i, 0) = bmp->at(0, i) = {0, 0, 0, 0};
    // 64 pixels at 128 per unit make a sprite 0.5 units wide; with 10 units over 960 rows that is
    // 48 screen pixels.
    const th::Sprite* sprite = th::Resources::addSprite("Bench/Boat", bmp, {0.5f, 0.5f}, 128);
    for (int i = 0; i < 300; ++i) {
        auto* o = w.create("Boat");
        // Twenty columns by fifteen rows: the last sprite, i = 299, lands at x = 2.63, y = 3.9.
        // Columns are 0.27 apart, less than a sprite's width, so neighbours overlap and blend.
        o->transform().setPosition(
            {-2.5f + static_cast<float>(i % 20) * 0.27f, -4.5f + static_cast<float>(i / 20) * 0.6f, 0});
        auto* r = o->addComponent<th::SpriteRenderer>();
        r->sprite = sprite;
        r->sortingOrder = i % 3;
        // Every fourth sprite is half transparent, 75 in all. Those indices are even, so none of
        // them gets the Spin added to odd ones.
        r->color = {1, 1, 1, i % 4 == 0 ? 0.5f : 1.0f};
        if (i % 2) o->addComponent<Spin>();
    }
    for (int i = 0; i < 25; ++i) {
        auto* o = w.create("Points");
        o->transform().setPosition({-2 + static_cast<float>(i % 5), -3 + static_cast<float>(i / 5) * 1.4f, 0});
        auto* t = o->addComponent<th::WorldText>();
        // Gives 25, 50 up to 625, so no two of these texts are alike.
        t->text = std::to_string(25 * (i + 1));
        t->size = 0.4f;
        // Above the sprites' orders of 0 to 2.
        t->sortingOrder = 5;
    }
    auto* canvas = w.create("Canvas");
    canvas->addComponent<th::Canvas>();
    for (int i = 0; i < 25; ++i) {
        auto* o = w.create("Label", canvas);
        auto* r = o->addComponent<th::RectLayout>();
        r->sizeDelta = {400, 60};
        // Two columns centred at -300 and 300; at 400 wide they span -500 to -100 and 100 to 500,
        // so labels never overlap.
        r->anchoredPosition = {-300 + static_cast<float>(i % 2) * 600, -800 + static_cast<float>(i) * 64};
        o->addComponent<th::UiText>()->text = "Wave " + std::to_string(i + 1);
    }
    engine->runFrame({}, 1.0 / 60);  // texts rasterised once, as a running game has them cached
    return engine;
}

void BM_HeadlessFrame300Sprites50Texts(benchmark::State& state) {
    auto engine = makeScene();
    auto& media = *th::MediaSystem::current();
    th::InputFrame input;
    for (auto _ : state) {
        engine->runFrame(input, 1.0 / 60);
        // Reading the frame is what sets this loop apart from BM_BuildDrawListOnly.
        benchmark::DoNotOptimize(media.backend().frame());
    }
    // Must be read while the engine is still alive, before the reset below.
    state.counters["commands"] = static_cast<double>(media.lastFrame().commands.size());
    engine.reset();
    th::Resources::reset();
}
BENCHMARK(BM_HeadlessFrame300Sprites50Texts)->Unit(benchmark::kMillisecond);

void BM_BuildDrawListOnly(benchmark::State& state) {
    auto engine = makeScene();
    th::InputFrame input;
    for (auto _ : state) engine->runFrame(input, 1.0 / 60);
    engine.reset();
    th::Resources::reset();
}
BENCHMARK(BM_BuildDrawListOnly)->Unit(benchmark::kMillisecond);

void BM_RasterizeOnly(benchmark::State& state) {
    auto engine = makeScene();
    // Refers to the list left by makeScene's single frame; no further frame runs here, so every
    // pass draws the same commands.
    const th::DrawList& list = th::MediaSystem::current()->lastFrame();
    // Allocated once, outside the timing, at the size of the configured screen.
    th::Bitmap target(540, 960);
    for (auto _ : state) th::rasterize(list, target, 1);
    engine.reset();
    th::Resources::reset();
}
BENCHMARK(BM_RasterizeOnly)->Unit(benchmark::kMillisecond);

// Textures as numbers: the batches without a GPU.
class CountingDevice final : public th::AtlasDevice {
public:
    th::TextureHandle makePage(int) override { return next_++; }
    void writePage(th::TextureHandle, int, int, int, int, const th::Rgba8*) override {}
    th::TextureHandle makeTexture(const th::Bitmap&, float&, float&) override { return next_++; }
    void deleteTexture(th::TextureHandle) override {}

private:
    th::TextureHandle next_ = 1;
};

void BM_BatchDrawList(benchmark::State& state) {
    auto engine = makeScene();
    const th::DrawList& list = th::MediaSystem::current()->lastFrame();
    CountingDevice device;
    th::TextureAtlas atlas(device, {});
    th::DrawBatcher batcher(true);
    for (auto _ : state) {
        atlas.beginFrame();
        batcher.build(list, atlas);
        atlas.endFrame();
        benchmark::DoNotOptimize(batcher.batches().data());
    }
    state.counters["commands"] = static_cast<double>(list.commands.size());
    state.counters["batches"] = static_cast<double>(batcher.batches().size());
    engine.reset();
    th::Resources::reset();
}
BENCHMARK(BM_BatchDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
