// 2D physics costs: the defence map's start-up scan (16,384 zero-length
// probes on layer 11 over a 128 x 128 grid against 60 obstacles), a point
// query among 200 colliders, and a fixed step that syncs 200 moving colliders
// and reports their overlaps with 10 trigger areas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics2D.h"

namespace {

using namespace th;

// Times queries and steps over a randomly filled world. Each benchmark constructs its own Engine
// before it fills the world reached through world(), so setup stays outside the timed loop.
// scatter supplies the crowd of colliders and syncs their transforms once at the end; the
// benchmarks then add what differs, such as a layer mask or a row of triggers.
constexpr int kObstacleLayer = 11;
// The mask has one bit per layer: 1 << 11 is 2048, so a collider on layer 0, whose bit is 1, does
// not match.
constexpr std::uint32_t kObstacleMask = 1u << kObstacleLayer;

// Scatters colliders over the map (-10,-5)-(10,5), a mix of the three shapes.
void scatter(int count, int layer, bool withBodies) {
    for (int i = 0; i < count; ++i) {
        GameObject* o = world().create("collider");
        o->setLayer(layer);
        o->transform().setPosition({Random::range(-10.0f, 10.0f), Random::range(-5.0f, 5.0f)});
        o->transform().setEulerAngles({0, 0, Random::range(0.0f, 90.0f)});
        if (withBodies) o->addComponent<RigidBody2D>()->bodyType = BodyType2D::Kinematic;
        // Choosing by index keeps the mix even whatever the random values are: 200 colliders give
        // 67 boxes, 67 circles and 66 polygons.
        switch (i % 3) {
            case 0:
                o->addComponent<BoxCollider2D>()->size = {Random::range(0.3f, 2.0f), Random::range(0.3f, 2.0f)};
                break;
            case 1: o->addComponent<CircleCollider2D>()->radius = Random::range(0.2f, 1.0f); break;
            default:
                // A concave L-shaped outline with its inner corner at (0.5, 0.5).
                o->addComponent<PolygonCollider2D>()->points = {{0, 0},       {1, 0},    {1, 0.5f},
                                                                {0.5f, 0.5f}, {0.5f, 1}, {0, 1}};
                break;
        }
    }
    Physics2D::syncTransforms();
}

void BM_GridProbes(benchmark::State& state) {
    Engine engine;
    scatter(60, kObstacleLayer, false);
    scatter(20, 0, true);  // boats on another layer, which the probes must skip
    const int mapSize = 128;
    // Cells are 0.15625 by 0.078125 units and are probed at their low corner, so the last column
    // lies at x = 9.84375, not 10.
    const float fromX = -10, fromY = -5, dx = 20.0f / mapSize, dy = 10.0f / mapSize;
    int blocked = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the counter shows the hits of one scan and not a sum.
        blocked = 0;
        for (int y = 0; y < mapSize; ++y) {
            for (int x = 0; x < mapSize; ++x) {
                const Vec2 p{fromX + dx * static_cast<float>(x), fromY + dy * static_cast<float>(y)};
                if (Physics2D::raycast(p, {0, 0}, 1, kObstacleMask)) ++blocked;
            }
        }
        benchmark::DoNotOptimize(blocked);
    }
    state.counters["blocked_cells"] = blocked;
    state.counters["probes"] = mapSize * mapSize;
}
BENCHMARK(BM_GridProbes)->Unit(benchmark::kMillisecond);

void BM_PointQueryAmong200(benchmark::State& state) {
    Engine engine;
    scatter(200, 0, true);
    std::size_t found = 0;
    for (auto _ : state) {
        const Vec2 p{Random::range(-10.0f, 10.0f), Random::range(-5.0f, 5.0f)};
        found += Physics2D::overlapPointAll(p).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PointQueryAmong200)->Unit(benchmark::kMicrosecond);

void BM_FixedStep200Moving10Triggers(benchmark::State& state) {
    Engine engine;
    scatter(200, 0, true);
    for (int i = 0; i < 10; ++i) {
        GameObject* o = world().create("trigger");
        // Centres run from x = -9 to 9 in steps of 2; with radius 1.5 neighbouring areas overlap,
        // so one collider can be inside two.
        o->transform().setPosition({-9.0f + 2.0f * static_cast<float>(i), 0});
        auto* c = o->addComponent<CircleCollider2D>();
        c->radius = 1.5f;
        c->isTrigger = true;
    }
    std::vector<Transform*> movers;
    for (auto& o : world().objects()) {
        if (o && o->name == "collider") movers.push_back(&o->transform());
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        // The fixed y offset means each mover is shifted before every step, even when the sine is
        // near zero.
        for (Transform* m : movers) m->setPosition(m->position() + Vec3{0.01f * std::sin(t), 0.01f, 0});
        engine.runFrame({}, 0.02);  // one fixed step: sync, step, trigger reports
    }
}
BENCHMARK(BM_FixedStep200Moving10Triggers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
