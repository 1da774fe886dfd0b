/*
 * Sums the real step of each frame in an engine system that returns to zero at every scene load;
 * sceneRealTime reads the current engine's sum.
 */
#include "game/SceneClock.h"

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace game {

namespace {

class SceneClockSystem : public th::EngineSystem {
public:
    void beginFrame() override {
        if (th::Engine* e = th::Engine::current()) seconds_ += e->clock().realFrameStep();
    }
    void sceneLoaded() override { seconds_ = 0; }
    double seconds() const { return seconds_; }

private:
    // A double, so that many small steps add up with little rounding; it is narrowed to float only
    // when read.
    double seconds_ = 0;
};

// Exists for its initialiser, which registers the factory.
[[maybe_unused]] const bool kSceneClockRegistered = th::registerEngineSystem(
    0,
    [](const th::EngineConfig&) -> std::unique_ptr<th::EngineSystem> { return std::make_unique<SceneClockSystem>(); });

}  // namespace

float sceneRealTime() {
    th::Engine* engine = th::Engine::current();
    const SceneClockSystem* clock = engine ? engine->system<SceneClockSystem>() : nullptr;
    return clock ? static_cast<float>(clock->seconds()) : 0.0f;
}

}  // namespace game
