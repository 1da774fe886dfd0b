/*
 * Registers a factory that gives an engine its RunStateSystem, then reaches that system through
 * the current engine, asserting when either is absent.
 */
#include "game/RunState.h"

#include "platform/core/Assert.h"

namespace game {

namespace {

// The constant exists for its initialiser, which registers the factory during static
// initialisation.
[[maybe_unused]] const bool kRegistered = th::registerEngineSystem(
    0, [](const th::EngineConfig&) -> std::unique_ptr<th::EngineSystem> { return std::make_unique<RunStateSystem>(); });

}  // namespace

RunStateSystem& runStateSystem() {
    th::Engine* engine = th::Engine::current();
    TH_ASSERT(engine, "the game's run state lives in the engine: create a th::Engine first");
    RunStateSystem* system = engine->system<RunStateSystem>();
    TH_ASSERT(system, "the engine has no run-state system");
    return *system;
}

bool running() { return th::Engine::current() != nullptr; }

}  // namespace game
