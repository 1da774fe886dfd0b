// The platform's generic list class as the runtime's binary serialiser
// stores it: a system-class object of the core library with the members
// `_items` (an array at least as long as the count; slots past the count are
// zero or null), `_size` (the count) and `_version` (a change counter).
#pragma once

#include "platform/save/NrbfDocument.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace th::nrbf {

/// The core library's full name as class names qualify it.
inline constexpr std::string_view coreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

/// "System.Collections.Generic.List`1[[<element>, <core library>]]".
std::string genericListClass(std::string_view elementClass);
/// The class name of a list of Int32, and of a list of lists of Int32.
const std::string& int32ListClass();
const std::string& int32ListListClass();

/// The element class of a generic list class name, without its library
/// ("System.Int32" for a list of Int32, whatever core library it names);
/// nullopt when `className` is not a generic list.
std::optional<std::string> genericListElement(std::string_view className);

/// Builds lists as a list built from its values serialises: capacity equal
/// to the count, `_version` 0, and one `_items` array shared by every empty
/// list of the same element type (the runtime keeps a single empty array).
class ListBuilder {
public:
    explicit ListBuilder(Document& doc) : doc_(doc) {}

    const Node& int32List(std::span<const std::int32_t> values);
    const Node& int32ListList(const std::vector<std::vector<std::int32_t>>& rows);

private:
    Node& list(const std::string& className, TypeInfo itemsType, const Node& items, std::size_t size);

    Document& doc_;
    const Node* emptyInt32Items_ = nullptr;
    const Node* emptyListItems_ = nullptr;
};

/// The values of a list of Int32 held in `value` (nullopt for null). Throws
/// FormatError naming `what` when the value is not such a list or its count
/// does not fit its array.
std::optional<std::vector<std::int32_t>> readInt32List(const Value& value, std::string_view what);
/// The rows of a list of lists of Int32; a null row inside the count is an error.
std::optional<std::vector<std::vector<std::int32_t>>> readInt32ListList(const Value& value, std::string_view what);

}  // namespace th::nrbf
