/*
 * Holds the journal the recorders share, the helper that makes a labelled recorder, and the
 * registrations that let scene data build both components by type name.
 */
#include "CoreTestComponents.h"

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace th::test {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

HookRecorder* makeRecorder(const std::string& label) {
    auto* r = world().create(label)->addComponent<HookRecorder>();
    r->label = label;
    return r;
}

}  // namespace th::test

using th::test::HookRecorder;
using th::test::Linker;

TH_COMPONENT(HookRecorder) { type.field("label", &HookRecorder::label); }
TH_COMPONENT(Linker) {
    // Limits apply to the field named just before them: speed takes 0 to 100, and list entries at
    // least 0.
    type.field("target", &Linker::target)
        .field("peer", &Linker::peer)
        .field("speed", &Linker::speed)
        .range(0, 100)
        .unit("units/s")
        .field("list", &Linker::list)
        .atLeast(0)
        .ignores("oldSpeed", "trail")
        .method("Ping", &Linker::Ping)
        .method("Take", &Linker::Take);
}
