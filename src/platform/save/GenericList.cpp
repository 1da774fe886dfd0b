/*
 * Converts between vectors of Int32 and the list objects of a save document, in both directions.
 * Reading goes through listOf, which checks the object's class, count and array and hands back a
 * ListView, so the loops after it can index up to the count without further bounds checks. Writing
 * goes through ListBuilder, which adds the array node first and then a list object that refers to
 * it. Both directions rest on the same class names, built by genericListClass and taken apart by
 * genericListElement.
 */
#include "platform/save/GenericList.h"

namespace th::nrbf {
namespace {

constexpr std::string_view listPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view listSuffix = "]]";

[[noreturn]] void fail(std::string_view what, const std::string& problem) {
    throw FormatError(std::string(what) + ": " + problem);
}

/// The list object behind `value` and its count, checked against its array.
struct ListView {
    // Stays null when the stored list has no array, which listOf accepts only with a count of 0;
    // readers test it before indexing.
    const Node* items = nullptr;
    std::size_t size = 0;
};

/// Whether a list's element class is the one wanted: Int32, or (for a list
/// of lists) a list of Int32 from any core library version.
bool isInt32(const std::string& element) { return element == "System.Int32"; }
// Unwraps one level of list and tests what is inside. The library name plays no part, since
// genericListElement has already cut it off.
bool isInt32List(const std::string& element) {
    auto inner = genericListElement(element);
    return inner && isInt32(*inner);
}

// Only a null value gives nullopt; every other mismatch throws. `matches` decides whether the
// element class fits, while `element` is just wording for the error message.
std::optional<ListView> listOf(const Value& value, std::string_view element, bool (*matches)(const std::string&),
                               std::string_view what) {
    if (value.isNull()) return std::nullopt;
    if (value.kind != Value::Kind::Node || value.node->kind != Node::Kind::Object)
        fail(what, "expected a list of " + std::string(element) + ", found a value that is not an object");
    const Node& list = *value.node;
    auto actual = genericListElement(list.className);
    if (!actual || !matches(*actual))
        fail(what, "expected a list of " + std::string(element) + ", found " + list.className);
    const Member* size = list.findMember("_size");
    if (!size || size->value.kind != Value::Kind::Primitive || size->value.primitive.type != PrimitiveType::Int32)
        fail(what, "the list has no Int32 member _size");
    std::int32_t count = size->value.primitive.asInt32();
    // Has to come before the cast to size_t below, where -1 would turn into a huge count.
    if (count < 0) fail(what, "the list's count is negative (" + std::to_string(count) + ")");
    const Member* items = list.findMember("_items");
    if (!items) fail(what, "the list has no member _items");
    ListView view{nullptr, static_cast<std::size_t>(count)};
    if (items->value.isNull()) {
        if (count != 0) fail(what, "the list counts " + std::to_string(count) + " values but has no array");
        return view;
    }
    if (items->value.kind != Value::Kind::Node || items->value.node->kind != Node::Kind::Array)
        fail(what, "the list's _items is not an array");
    view.items = items->value.node;
    // Spare capacity is fine: a count of 3 over an array of 4 passes, a count of 5 over the same
    // array throws.
    if (view.size > view.items->elements.size())
        fail(what, "the list counts " + std::to_string(count) + " values but its array holds " +
                       std::to_string(view.items->elements.size()));
    return view;
}

// Needs a view whose `items` is set. It stops at the count, not at the array's end, so spare slots
// are neither checked nor copied.
std::vector<std::int32_t> int32Values(const ListView& view, std::string_view what) {
    std::vector<std::int32_t> out;
    out.reserve(view.size);
    for (std::size_t i = 0; i < view.size; ++i) {
        const Value& v = view.items->elements[i];
        if (v.kind != Value::Kind::Primitive || v.primitive.type != PrimitiveType::Int32)
            fail(what, "entry " + std::to_string(i) + " is not an Int32");
        out.push_back(v.primitive.asInt32());
    }
    return out;
}

}  // namespace

// Nests when given another list's class name: the inner name, with its own brackets and library,
// lands whole between the outer "[[" and the comma.
std::string genericListClass(std::string_view elementClass) {
    return std::string(listPrefix) + std::string(elementClass) + ", " + std::string(coreLibrary) +
           std::string(listSuffix);
}

const std::string& int32ListClass() {
    static const std::string name = genericListClass("System.Int32");
    return name;
}

const std::string& int32ListListClass() {
    static const std::string name = genericListClass(int32ListClass());
    return name;
}

std::optional<std::string> genericListElement(std::string_view className) {
    // The length test guarantees that the subtraction below cannot wrap around.
    if (className.size() < listPrefix.size() + listSuffix.size() || !className.starts_with(listPrefix) ||
        !className.ends_with(listSuffix))
        return std::nullopt;
    std::string_view inner =
        className.substr(listPrefix.size(), className.size() - listPrefix.size() - listSuffix.size());
    // The element's name ends at the first comma outside brackets; what follows is its library.
    int depth = 0;
    // For a list of lists, the comma after the inner "System.Int32" is met at depth 2 and skipped;
    // the one after the inner "]]" is at depth 0 and ends the name.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '[') ++depth;
        else if (c == ']') --depth;
        else if (c == ',' && depth == 0) return std::string(inner.substr(0, i));
        if (depth < 0) return std::nullopt;
    }
    // Without a comma at depth 0 the whole text is the element, provided that its brackets
    // balance.
    return depth == 0 ? std::optional<std::string>(std::string(inner)) : std::nullopt;
}

Node& ListBuilder::list(const std::string& className, TypeInfo itemsType, const Node& items, std::size_t size) {
    // The empty library makes addObject mark the list as a system class.
    Node& list = doc_.addObject(className, "");
    list.addMember("_items", std::move(itemsType), Value::ref(items));
    list.addMember("_size", TypeInfo::primitiveOf(PrimitiveType::Int32),
                   Value::of(Primitive::int32(static_cast<std::int32_t>(size))));
    list.addMember("_version", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::int32(0)));
    return list;
}

const Node& ListBuilder::int32List(std::span<const std::int32_t> values) {
    // Two calls with no values add two list objects but one array, which both refer to. The cache
    // belongs to this builder, so a second builder on the same document would add its own.
    const Node* items = values.empty() ? emptyInt32Items_ : nullptr;
    if (!items) {
        Node& array = doc_.addArray(TypeInfo::primitiveOf(PrimitiveType::Int32));
        array.elements.reserve(values.size());
        for (std::int32_t v : values) array.elements.push_back(Value::of(Primitive::int32(v)));
        items = &array;
        if (values.empty()) emptyInt32Items_ = items;
    }
    return list(int32ListClass(), TypeInfo::primitiveArrayOf(PrimitiveType::Int32), *items, values.size());
}

const Node& ListBuilder::int32ListList(const std::vector<std::vector<std::int32_t>>& rows) {
    const Node* items = rows.empty() ? emptyListItems_ : nullptr;
    if (!items) {
        Node& array = doc_.addArray(TypeInfo::systemClass(int32ListClass()));
        array.elements.reserve(rows.size());
        // Each call adds nodes to the document while `array` is still being filled, so its
        // reference must survive those additions.
        for (const auto& row : rows) array.elements.push_back(Value::ref(int32List(row)));
        items = &array;
        if (rows.empty()) emptyListItems_ = items;
    }
    return list(int32ListListClass(), TypeInfo::systemClass(int32ListClass() + "[]"), *items, rows.size());
}

std::optional<std::vector<std::int32_t>> readInt32List(const Value& value, std::string_view what) {
    auto view = listOf(value, "Int32", isInt32, what);
    if (!view) return std::nullopt;
    // A list without an array reads as empty, which callers can tell from the nullopt of a null
    // list.
    if (!view->items) return std::vector<std::int32_t>{};
    return int32Values(*view, what);
}

std::optional<std::vector<std::vector<std::int32_t>>> readInt32ListList(const Value& value, std::string_view what) {
    auto view = listOf(value, "lists of Int32", isInt32List, what);
    if (!view) return std::nullopt;
    std::vector<std::vector<std::int32_t>> rows;
    if (!view->items) return rows;
    rows.reserve(view->size);
    for (std::size_t i = 0; i < view->size; ++i) {
        std::string where = std::string(what) + " row " + std::to_string(i);
        auto row = readInt32List(view->items->elements[i], where);
        // The result has no way to hold a null row, so it is refused here instead of being read as
        // an empty one.
        if (!row) fail(where, "the row is null");
        rows.push_back(std::move(*row));
    }
    return rows;
}

}  // namespace th::nrbf
