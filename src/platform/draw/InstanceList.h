// InstanceList<T>: the live instances of a component type that a media
// system visits every frame (renderers, cameras, canvases, sound sources...),
// kept without searching the world. A type joins in its constructor and
// leaves in its destructor; it declares `std::size_t instanceSlot_` and
// befriends InstanceList<T>. Order is not kept: visitors sort by serial().
#pragma once

#include <cstdint>
#include <vector>

namespace th {

/// A number that grows with every call: creation order for sorting ties.
std::uint64_t nextInstanceSerial();

template <class T>
class InstanceList {
public:
    static InstanceList& instance() {
        static InstanceList list;
        return list;
    }
    void add(T* item) {
        item->instanceSlot_ = items_.size();
        items_.push_back(item);
    }
    void remove(T* item) {
        std::size_t i = item->instanceSlot_;
        if (i >= items_.size() || items_[i] != item) return;
        items_[i] = items_.back();
        items_[i]->instanceSlot_ = i;
        items_.pop_back();
    }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace th
