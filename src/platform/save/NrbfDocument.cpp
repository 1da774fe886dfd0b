/*
 * Holds the working parts of the in-memory save document: making nodes, finding members and
 * turning types and values into text. A Primitive keeps its value as raw bits next to its type,
 * and that type alone decides how the bits are read back. Document's add functions append a node
 * and return a reference, which the caller then fills with members or elements.
 */
#include "platform/save/NrbfDocument.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace th::nrbf {

const char* primitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    // Reached only by a number outside the enum, such as one cast from unchecked input.
    return "?";
}

// Tells types that hold a plain value from the rest. In the format's numbering 4 is unassigned,
// and Null and String follow at 17 and 18.
bool isValuePrimitive(PrimitiveType type) {
    auto n = static_cast<unsigned>(type);
    return n >= 1 && n <= 16 && n != 4;
}

std::string TypeInfo::describe() const {
    switch (binaryType) {
        case BinaryType::Primitive: return std::string("primitive ") + primitiveTypeName(primitive);
        case BinaryType::String: return "string";
        case BinaryType::Object: return "object";
        case BinaryType::SystemClass: return "system class " + className;
        case BinaryType::Class: return "class " + className;
        case BinaryType::ObjectArray: return "object array";
        case BinaryType::StringArray: return "string array";
        case BinaryType::PrimitiveArray: return std::string("array of ") + primitiveTypeName(primitive);
    }
    return "unknown type";
}

Primitive Primitive::int32(std::int32_t v) {
    // Sign-extended like every signed type, so the bits compare equal to a read value.
    return {PrimitiveType::Int32, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), {}};
}

// The float's 32-bit pattern goes into the low half of the bits with the upper half zero: 1.0f is
// stored as 0x3F800000. asSingle reverses this by keeping the low half.
Primitive Primitive::single(float v) { return {PrimitiveType::Single, std::bit_cast<std::uint32_t>(v), {}}; }

Primitive Primitive::boolean(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u, {}}; }

float Primitive::asSingle() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits)); }

std::string Primitive::toText() const {
    char buf[64];
    // to_chars ignores the locale and gives the shortest text that reads back as the same value,
    // so 0.1f prints as "0.1". 64 characters are ample for any double or 64-bit integer.
    auto put = [&](auto v) { return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
    switch (type) {
        case PrimitiveType::Boolean: return bits ? "true" : "false";
        case PrimitiveType::Single: return put(asSingle());
        case PrimitiveType::Double: return put(std::bit_cast<double>(bits));
        case PrimitiveType::Decimal: return decimalText;
        case PrimitiveType::Byte:
        // A Char prints as its number, not as a character.
        case PrimitiveType::Char:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64: return put(bits);
        // Signed types are held sign-extended, so an Int32 of -1 prints as "-1"; read as unsigned
        // it would be 18446744073709551615. TimeSpan and DateTime also end here and print as their
        // raw 64-bit number.
        default: return put(static_cast<std::int64_t>(bits));
    }
}

// Searches in stored order, so the first of two members with the same name wins.
const Member* Node::findMember(std::string_view name) const {
    for (const auto& m : members) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

Node& Document::addNode(Node::Kind kind) {
    // ListBuilder holds on to earlier nodes while adding more, so `nodes_` must be a container
    // that leaves its elements in place as it grows.
    Node& n = nodes_.emplace_back();
    n.kind = kind;
    return n;
}

Node& Document::addObject(std::string className, std::string library) {
    Node& n = addNode(Node::Kind::Object);
    n.className = std::move(className);
    // Must be read before the next line moves `library` away.
    n.systemClass = library.empty();
    n.library = std::move(library);
    return n;
}

Node& Document::addArray(TypeInfo elementType) {
    Node& n = addNode(Node::Kind::Array);
    n.elementType = std::move(elementType);
    return n;
}

Node& Document::addString(std::string text) {
    Node& n = addNode(Node::Kind::String);
    n.text = std::move(text);
    return n;
}

}  // namespace th::nrbf
