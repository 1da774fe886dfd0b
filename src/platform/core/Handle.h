// Weak handles: an (index, generation) pair that resolves to nothing once the
// object it named has been destroyed. Index 0 is never used, so a
// zero-initialised handle is the null handle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Assert.h"

namespace th {

class Object;

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr explicit operator bool() const { return index != 0; }
};

/// Base of everything a handle can name (scene objects and components).
/// Registers itself in the slot table on construction and retires its slot on
/// destruction, so handles held elsewhere read as empty.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }

    /// The live object with this id, or nullptr.
    static Object* resolve(ObjectId id);

private:
    ObjectId id_;
};

/// A weak reference to an Object of type T (a GameObject or a component).
/// Reads as empty once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: lets `ref = nullptr` clear a reference
    Ref(T* object) : id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}  // NOLINT

    /// The object, or nullptr when unset or destroyed.
    T* get() const { return static_cast<T*>(Object::resolve(id_)); }
    T* operator->() const { return get(); }
    /// The object, which must be alive: test the handle first (`if (ref)`).
    T& operator*() const {
        T* object = get();
        TH_ASSERT(
            object,
            "*ref on an empty th::Ref (never set, or its object was destroyed): test `if (ref)` or use ref.get()");
        return *object;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* o) const { return get() == o; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

}  // namespace th
