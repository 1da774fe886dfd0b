#include "platform/core/Engine.h"

#include "platform/core/Notice.h"

#include <algorithm>

#include "platform/core/AppState.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"
#include "platform/core/World_internal.h"
#include "platform/net/DeviceId.h"

namespace th {
namespace {

Engine*& currentEngine() {
    static Engine* e = nullptr;
    return e;
}

struct SystemFactoryEntry {
    int order;
    EngineSystemFactory factory;
};

std::vector<SystemFactoryEntry>& systemFactories() {
    static std::vector<SystemFactoryEntry> f;
    return f;
}

}  // namespace

bool registerEngineSystem(int order, EngineSystemFactory factory) {
    systemFactories().push_back({order, std::move(factory)});
    return true;
}

Engine* Engine::current() { return currentEngine(); }

Engine::Engine(EngineConfig config) : config_(std::move(config)), clock_(config_.fixedStep, config_.maxFrameStep) {
    TH_ASSERT(!currentEngine(), "only one th::Engine may exist at a time: destroy the old one first");
    currentEngine() = this;
    setNoticeSink([this](std::string text, double seconds) { postNotice(std::move(text), seconds); });
    Random::seed(config_.seed);
    Input::setFrame({});
    world_ = std::make_unique<World>();
    // Sorts a copy, so the shared list stays in registration order. Factories of equal order keep
    // that order too, and one that returns null adds no system.
    auto factories = systemFactories();
    std::stable_sort(factories.begin(), factories.end(),
                     [](const SystemFactoryEntry& a, const SystemFactoryEntry& b) { return a.order < b.order; });
    for (auto& f : factories) {
        if (auto s = f.factory(config_)) systems_.push_back(std::move(s));
    }
}

Engine::~Engine() {
    // Objects go first, while the world and the systems still answer: their
    // onDestroy and exit reports may still talk to both.
    detail::WorldInternal::destroyAllObjects(*world_);
    world_.reset();
    while (!systems_.empty()) systems_.pop_back();
    Input::setFrame({});
    setNoticeSink(nullptr);
    // A new device id may still be on its way to the disk: the write ends
    // with the engine that asked for it, not in a folder the caller may be
    // about to remove (a test's save folder, a switched --save-dir).
    flushDeviceIdentifier();
    currentEngine() = nullptr;
}

void Engine::postNotice(std::string text, double seconds) {
    notice_ = std::move(text);
    // A new notice replaces the current one. Posted at 10 seconds of real time for 3 seconds, it
    // shows until 13.
    noticeUntil_ = clock_.realTimePrecise() + seconds;
}

const std::string& Engine::notice() const {
    static const std::string none;
    return clock_.realTimePrecise() < noticeUntil_ ? notice_ : none;
}

void Engine::sceneLoaded() {
    clock_.resetLevel();
    for (auto& s : systems_) s->sceneLoaded();
}

void Engine::requestQuit() {
    if (!handleQuitRequest()) quit_ = true;
}

void Engine::runFrame(const InputFrame& input, double realDelta) {
    Input::setFrame(input);
    if (input.quit) quit_ = true;
    clock_.beginFrame(realDelta);
    World& w = *world_;
    for (auto& s : systems_) s->beginFrame();

    detail::WorldInternal::startPendingComponents(w);

    // May run no times or several in one frame, as the clock decides; components step before the
    // systems do.
    while (clock_.nextFixedStep()) {
        detail::WorldInternal::runHook(w, kHookFixedUpdate);
        for (auto& s : systems_) s->fixedStep();
    }
    clock_.endFixedSteps();

    for (auto& s : systems_) s->beforeUpdate();
    detail::WorldInternal::runHook(w, kHookUpdate);
    detail::WorldInternal::resumeRoutines(w);
    detail::WorldInternal::runHook(w, kHookLateUpdate);

    detail::WorldInternal::runHook(w, kHookGui);
    for (auto& s : systems_) s->gui();

    for (auto& s : systems_) s->draw();

    // Destruction and a pending scene load wait until after drawing, so neither falls in the
    // middle of the passes above.
    detail::WorldInternal::flushDestroyQueue(w);
    detail::WorldInternal::performPendingSceneLoad(w);
    for (auto& s : systems_) s->endFrame();
}

}  // namespace th
