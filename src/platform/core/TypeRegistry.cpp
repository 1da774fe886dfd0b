/*
 * Stores one description per component class and uses it to find, check, load and print that
 * class's data fields. Registering keeps only a callback; the first lookup that reaches an entry
 * runs it through build, which fills in fields and operations. Each TypeInfo has its own heap
 * allocation and entries are not removed, so pointers handed out survive growth of the list.
 * Loading puts a range check in front of the field's codec, and describeFields prints the same
 * data as aligned text.
 */
#include "platform/core/TypeRegistry.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"

namespace th {

// Searches from the front, so of two fields with one name the first declared is found; findMethod
// searches from the back.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

bool TypeInfo::ignores(std::string_view key) const {
    return std::find(ignoredKeys.begin(), ignoredKeys.end(), key) != ignoredKeys.end();
}

// Measures the defaults on a fresh component that belongs to no object and has not been woken.
// There is no scene to refer to, so the objectRef callback writes object references as null.
Json TypeInfo::defaults() const {
    if (!create) return nullptr;
    std::unique_ptr<Component> fresh = create();
    DumpContext ctx;
    ctx.objectRef = [](const GameObject*) { return Json(); };
    Json out = Json::object();
    for (const auto& f : fields) out[f.name] = f.write(*fresh, ctx);
    return out;
}

namespace {

std::string numberText(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The first number in `value` (itself, or inside its arrays) outside
// [min, max], with the JSON path below the field that leads to it.
const Json* outOfRange(const Json& value, const FieldHints& h, std::vector<std::string>& path) {
    if (value.is_number()) {
        const double v = value.get<double>();
        // An absent bound is not tested, and the bounds themselves pass: with range(0, 6), 6 is
        // accepted and 7 is returned.
        if ((h.min && v < *h.min) || (h.max && v > *h.max)) return &value;
        return nullptr;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The index is popped only when the element passes, so on a hit `path` still leads to
            // it: [1, [2, 9]] with a maximum of 6 leaves "1", "1".
            path.push_back(std::to_string(i));
            if (const Json* bad = outOfRange(value[i], h, path)) return bad;
            path.pop_back();
        }
    }
    return nullptr;
}

}  // namespace

std::string FieldInfo::rangeText() const {
    if (hints.min && hints.max) return numberText(*hints.min) + " to " + numberText(*hints.max);
    if (hints.min) return "at least " + numberText(*hints.min);
    if (hints.max) return "at most " + numberText(*hints.max);
    return "";
}

void FieldInfo::load(Component& c, std::string_view typeName, const Json& value, LoadContext& ctx) const {
    if (hints.min || hints.max) {
        std::vector<std::string> below;
        if (const Json* bad = outOfRange(value, hints, below)) {
            // The longer path goes into a copy, so the caller's context keeps its own. A message
            // reads: field "waveDelay" of NPCWaveSpawner takes at least 0 s, not -1.
            LoadContext at = ctx;
            for (auto& step : below) at.path.push_back(std::move(step));
            std::string message = "field \"" + name + "\" of " + std::string(typeName) + " takes " + rangeText();
            if (!hints.unit.empty()) message += " " + hints.unit;
            at.fail(message + ", not " + bad->dump());
        }
    }
    read(c, value, ctx);
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    // A derived type's own method comes after its base's; the last one wins.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it) {
        if (it->name == n) return &*it;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    // Constructed on first use, so registrations run by static initialisers in other source files
    // find it ready whatever their order.
    static TypeRegistry r;
    return r;
}

void TypeRegistry::add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create,
                       std::uint32_t hooks, Describe describe) {
    // Data names a type by its name, so a second type under a taken name
    // would make scene files load whichever registered first.
    bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->info->name == name; });
    if (taken) logError("component type \"" + name + "\" is registered twice");
    TH_ASSERT(!taken,
              "two component types share one registered name: give one of them its own name (TH_COMPONENT_NAMED)");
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
    // Describing a type may look up others, as base<B>() does, which builds the base first. The
    // flag stops a lookup of the type being described from recursing; that lookup gets the partly
    // filled info.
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
        // A description must not register a type: growing entries_ would invalidate this loop.
        build(*e);
        out.push_back(e->info.get());
    }
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

const TypeInfo* TypeRegistry::ensure(const std::type_info& type, std::uint32_t hooks) {
    if (const TypeInfo* t = byType(type)) return t;
    // With no factory the type counts as abstract: its defaults are null. Later calls find this
    // entry through byType, and their `hooks` argument is then ignored.
    add(type.name(), type, nullptr, hooks, nullptr);
    return byType(type);
}

namespace {

// `value` as JSON, with numbers that single precision holds exactly (every
// float field) in their shortest form: 0.001 rather than the double nearest
// to that float.
std::string valueText(const Json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        const auto f = static_cast<float>(d);
        // Only a double that survives the trip through float is shortened. The float 0.001 is
        // stored as 0.00100000004749745 and prints as 0.001, while a double such as 0.1 falls
        // through to dump().
        if (static_cast<double>(f) == d) {
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
            std::string s(buf, ec == std::errc() ? end : buf);
            // 1.0f comes out as "1" and becomes "1.0". An exponent or "inf" is left alone, which
            // is what the e and n are for.
            if (s.find_first_of(".en") == std::string::npos) s += ".0";  // still reads as a number with a point
            return s;
        }
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + valueText(value[i]);
        return out + "]";
    }
    return value.dump();
}

}  // namespace

std::string describeFields(const TypeInfo& type) {
    const Json defaults = type.defaults();
    struct Row {
        std::string name, value, hint;
    };
    std::vector<Row> rows;
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const auto& f : type.fields) {
        // Indexing a const JSON object needs the key to exist; it does, because defaults() writes
        // each field of the same list.
        Row r{f.name, defaults.is_object() ? valueText(defaults[f.name]) : "-", f.rangeText()};
        if (!f.hints.unit.empty()) r.hint += (r.hint.empty() ? "" : " ") + f.hints.unit;
        nameWidth = std::max(nameWidth, r.name.size());
        valueWidth = std::max(valueWidth, r.value.size());
        rows.push_back(std::move(r));
    }
    std::string out = type.name + (type.create ? "" : " (abstract: not created from data)") + "\n";
    if (rows.empty()) out += "  no fields\n";
    for (const auto& r : rows) {
        // The widths are maxima over the rows, so the subtraction cannot go below zero: "mode"
        // beside "username" gets 8 - 4 + 2 = 6 spaces.
        std::string line = "  " + r.name + std::string(nameWidth - r.name.size() + 2, ' ') + r.value;
        if (!r.hint.empty()) line += std::string(valueWidth - r.value.size() + 2, ' ') + r.hint;
        out += line + "\n";
    }
    auto list = [&out](const char* label, const auto& items, auto nameOf) {
        if (items.empty()) return;
        out += label;
        for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : " ") + nameOf(items[i]);
        out += "\n";
    };
    list("ignored keys:", type.ignoredKeys, [](const std::string& k) { return k; });
    list("operations:", type.methods, [](const MethodInfo& m) { return m.name; });
    return out;
}

const TypeInfo* typeInfoFor(const std::type_info& type) { return TypeRegistry::instance().byType(type); }

const TypeInfo* ensureTypeInfo(const std::type_info& type, std::uint32_t hooks) {
    return TypeRegistry::instance().ensure(type, hooks);
}

}  // namespace th
