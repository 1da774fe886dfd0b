// One frame of the engine core with 1,000 objects carrying three components
// each (an update, a fixed update and a late update per object).
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/core/TypeRegistry.h"

namespace {

class Mover : public th::Component {
public:
    // The step is a fixed 0.01 along x per call, not scaled by frame time, so positions keep
    // growing over the whole run.
    void update() override { transform().setLocalPosition(transform().localPosition() + th::Vec3{0.01f, 0, 0}); }
};
class Ticker : public th::Component {
public:
    int ticks = 0;
    void fixedUpdate() override { ++ticks; }
};
class Follower : public th::Component {
public:
    th::Ref<th::GameObject> target;
    float distance = 0;
    void lateUpdate() override {
        // The target may be empty, as it is for the first object made; distance then keeps its
        // starting 0.
        if (auto* t = target.get()) distance = th::distance(t->transform().position(), transform().position());
    }
};

void BM_FrameWith1000Objects(benchmark::State& state) {
    th::Engine engine;
    th::GameObject* first = nullptr;
    for (int i = 0; i < 1000; ++i) {
        auto* o = engine.world().create("Object");
        o->addComponent<Mover>();
        o->addComponent<Ticker>();
        // first is set only after this line, so object 0 gets a null target and the other 999 all
        // measure their distance to object 0.
        o->addComponent<Follower>()->target = first;
        if (!first) first = o;
    }
    th::InputFrame input;
    // One engine serves every iteration, so building the objects stays outside the timing.
    for (auto _ : state) engine.runFrame(input, 1.0 / 60.0);
    state.counters["objects"] = static_cast<double>(engine.world().objectCount());
}
BENCHMARK(BM_FrameWith1000Objects)->Unit(benchmark::kMicrosecond);

void BM_InstantiateTemplate(benchmark::State& state) {
    th::Engine engine;
    auto t = th::Template::fromJson(th::Json::parse(R"({"name": "Boat", "children": [
        {"name": "Hull", "children": [{"name": "Mast"}]}, {"name": "Flag"}]})"),
                                    "bench");
    for (auto _ : state) {
        auto* o = engine.world().instantiate(t.get(), {1, 2, 0}, th::Quat{});
        // Destroying the four-object tree (Boat, Hull, Mast, Flag) within the iteration keeps the
        // world from growing between passes; the figure therefore covers creation and destruction
        // together.
        engine.world().destroyImmediate(o);
    }
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
