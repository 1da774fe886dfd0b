#include "platform/core/TypeRegistry.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"

namespace th {

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    // A derived type's own method comes after its base's; the last one wins.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it) {
        if (it->name == n) return &*it;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

void TypeRegistry::add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create,
                       std::uint32_t hooks, Describe describe) {
    // Data names a type by its name, so a second type under a taken name
    // would make scene files load whichever registered first.
    bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->info->name == name; });
    if (taken) logError("component type \"" + name + "\" is registered twice");
    TH_ASSERT(!taken, "two component types share one registered name: give one of them its own name (TH_COMPONENT_NAMED)");
    auto e = std::make_unique<Entry>();
    e->info = std::make_unique<TypeInfo>();
    e->info->name = std::move(name);
    e->info->type = type;
    e->info->create = std::move(create);
    e->info->hooks = hooks;
    e->describe = std::move(describe);
    entries_.push_back(std::move(e));
}

void TypeRegistry::build(Entry& e) {
    // Descriptions run lazily, after every static registration is done, so
    // a derived type can take over its base's fields whatever the order of
    // registration.
    if (e.built || e.building) return;
    e.building = true;
    if (e.describe) e.describe(*e.info);
    e.building = false;
    e.built = true;
}

TypeRegistry::Entry* TypeRegistry::entryFor(std::type_index type) {
    for (auto& e : entries_) {
        if (e->info->type == type) return e.get();
    }
    return nullptr;
}

const TypeInfo* TypeRegistry::byName(std::string_view name) {
    for (auto& e : entries_) {
        if (e->info->name == name) {
            build(*e);
            return e->info.get();
        }
    }
    return nullptr;
}

const TypeInfo* TypeRegistry::byType(const std::type_info& type) {
    Entry* e = entryFor(type);
    if (!e) return nullptr;
    build(*e);
    return e->info.get();
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> out;
    for (auto& e : entries_) {
        build(*e);
        out.push_back(e->info.get());
    }
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

const TypeInfo* TypeRegistry::ensure(const std::type_info& type, std::uint32_t hooks) {
    if (const TypeInfo* t = byType(type)) return t;
    add(type.name(), type, nullptr, hooks, nullptr);
    return byType(type);
}

const TypeInfo* typeInfoFor(const std::type_info& type) { return TypeRegistry::instance().byType(type); }

const TypeInfo* ensureTypeInfo(const std::type_info& type, std::uint32_t hooks) {
    return TypeRegistry::instance().ensure(type, hooks);
}

}  // namespace th
