// State of the running game that is not any one object's: counters, the
// last reply kept for a screen, the single instances of the components that
// survive scene loads. The engine owns it (a system made with every Engine
// and gone with it), so a new run, or the next test, starts from fresh
// state and nothing is left behind in the process.
//
//     struct PirateCounters { int npcCount = -1; };
//     ++game::runState<PirateCounters>().npcCount;
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Engine.h"

namespace game {

/// The engine system that holds the run's state, one value per type.
class RunStateSystem : public th::EngineSystem {
public:
    template <class T>
    T& get() {
        std::shared_ptr<void>& slot = values_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

/// The current engine's state system. Asserts that an engine exists.
RunStateSystem& runStateSystem();

/// The state of type `T` of the current run, made (default-constructed) on
/// first use. Asserts that an engine exists.
template <class T>
T& runState() {
    return runStateSystem().get<T>();
}

/// An engine exists, so run state can be read.
bool running();

}  // namespace game
