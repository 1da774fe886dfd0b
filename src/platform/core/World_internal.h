// Inside the world: the steps the engine core runs on it. The frame loop
// (Engine) runs the hook passes, routines, the destroy queue and scene loads;
// GameObject, Component and the scene loader register, wake, activate and
// deactivate components. Only src/platform/core includes this header; game
// code reaches the world through World.h.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/World.h"

namespace th::detail {

struct WorldInternal {
    // --- frame loop, in the order Engine::runFrame calls them ---------------
    /// start() of components created since the last frame that are awake,
    /// enabled and active; the others wait for a later frame.
    static void startPendingComponents(World& w) { w.startPendingComponents(); }
    /// One hook (kHookUpdate, kHookLateUpdate, kHookFixedUpdate or kHookGui)
    /// of every started, enabled and active component that overrides it.
    static void runHook(World& w, std::uint32_t hook) { w.runHook(hook); }
    /// Resumes every routine once; routines started meanwhile wait a frame.
    static void resumeRoutines(World& w) { w.resumeRoutines(); }
    /// Destroys what was queued this frame, and what those destroys queue.
    static void flushDestroyQueue(World& w) { w.flushDestroyQueue(); }
    /// Runs a pending scene load; returns true when one ran.
    static bool performPendingSceneLoad(World& w) { return w.performPendingSceneLoad(); }
    /// Destroys every object, survivors too (engine shutdown).
    static void destroyAllObjects(World& w) { w.destroyAllObjects(); }

    // --- routines of a component --------------------------------------------
    static RoutineHandle startRoutine(World& w, Component* owner, Routine routine) {
        return w.startRoutine(owner, std::move(routine));
    }
    static void stopRoutines(World& w, Component* owner) { w.stopRoutines(owner); }

    // --- construction (GameObject and the scene loader) ---------------------
    /// Adds a freshly attached component to the search order and the start queue.
    static void registerComponent(World& w, Component* c) { w.registerComponent(c); }
    /// awake + onEnable for a freshly built subtree.
    static void wake(World& w, GameObject* object) { w.wake(object); }
    /// awake (once), then onEnable when the component is enabled and active.
    static void activateComponent(World& w, Component* c) { w.activateComponent(c); }
    /// onDisable when onEnable ran.
    static void deactivateComponent(World& w, Component* c) { w.deactivateComponent(c); }
};

}  // namespace th::detail
