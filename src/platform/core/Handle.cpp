#include "platform/core/Handle.h"

namespace th {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// One table for the whole process. Slot 0 is reserved for the null handle.
struct SlotTable {
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> freeList;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}

}  // namespace

Object::Object() {
    auto& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
}

Object::~Object() {
    auto& t = table();
    Slot& slot = t.slots[id_.index];
    slot.object = nullptr;
    // A new generation makes every handle to this slot stale.
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    t.freeList.push_back(id_.index);
}

Object* Object::resolve(ObjectId id) {
    if (id.index == 0) return nullptr;
    auto& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

}  // namespace th
