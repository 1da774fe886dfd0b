// The single instance of a component type that lives for the whole run (the
// game manager, the scene fader, the service client, the high scores, the
// legacy menu): kept in the run's state, so each engine starts without one.
//
// The first copy to wake claims the place and survives scene loads; a copy a
// later scene brings finds the place taken and removes itself (each type
// decides how: destroyed at the end of the frame, or at once after handing
// over what it carried).
//
//     void Fader::awake() {
//         if (!game::SingleInstance<Fader>::claim(*this)) th::destroy(gameObject());
//     }
//     Fader* Fader::instance() { return game::SingleInstance<Fader>::find(); }
#pragma once

#include "game/RunState.h"
#include "platform/core/Handle.h"
#include "platform/core/World.h"

namespace game {

template <class T>
class SingleInstance {
public:
    /// How a component found by `find` is kept.
    enum class Found {
        Kept,             // kept as it is (it goes with its scene)
        KeptAcrossLoads,  // also kept across scene loads
    };

    /// The kept instance, or nullptr (no search). nullptr without an engine.
    static T* kept() { return running() ? slot().get() : nullptr; }

    /// The kept instance; when none is kept (or it was destroyed), the first
    /// T in the loaded scenes becomes it. nullptr when there is none at all
    /// or no engine.
    static T* find(Found how = Found::Kept) {
        if (!running()) return nullptr;
        th::Ref<T>& kept = slot();
        if (!kept) {
            T* found = th::findObjectOfType<T>();
            if (!found) return nullptr;
            kept = found;
            if (how == Found::KeptAcrossLoads) th::dontDestroyOnLoad(found->gameObject());
        }
        return kept.get();
    }

    /// For `awake`: `self` becomes the instance, kept across scene loads,
    /// when none is kept; true when `self` is the instance (newly or
    /// already), false when another one is.
    static bool claim(T& self) {
        th::Ref<T>& kept = slot();
        if (kept && kept.get() != &self) return false;
        const bool first = !kept;
        kept = &self;
        if (first && self.gameObject()) th::dontDestroyOnLoad(self.gameObject());
        return true;
    }

    /// Forgets `self` when it is the instance (its object is going).
    static void release(const T& self) {
        if (running() && slot().get() == &self) slot() = nullptr;
    }

    /// `self` is the kept instance.
    static bool is(const T& self) { return kept() == &self; }

private:
    struct Slot {
        th::Ref<T> ref;
    };
    static th::Ref<T>& slot() { return runState<Slot>().ref; }
};

}  // namespace game
