// The object tree of one MS-NRBF stream (the .NET remoting binary format),
// independent of any class: objects with their class name, library and
// members (name, declared type, value), arrays, and strings. The reader
// builds one from bytes, the writer turns one into bytes; game records map
// themselves onto it through SerializationInfo.
//
// Sections: enumerations, declared types, primitive values, values, nodes,
// document, errors.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace th::nrbf {

// --- enumerations (numbers as they stand in the stream) ---

/// PrimitiveTypeEnumeration. 4 is unused by the format; Null and String only
/// occur in array and member descriptions, never as raw values.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

/// BinaryTypeEnumeration: how a member or array element type is described.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

/// Name of a primitive type for messages ("Int32"); "?" for values outside the enumeration.
const char* primitiveTypeName(PrimitiveType type);
/// Whether `type` is a primitive that can stand as a raw value (not Null, String or 4).
bool isValuePrimitive(PrimitiveType type);

// --- declared types ---

/// The declared type of a member or of the elements of an array.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // for Primitive and PrimitiveArray
    std::string className;                          // for SystemClass and Class
    std::string library;                            // for Class: the library's name

    static TypeInfo primitiveOf(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo primitiveArrayOf(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    static TypeInfo systemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
    }
    static TypeInfo object() { return {}; }

    bool operator==(const TypeInfo&) const = default;
    /// A short description for messages ("primitive Int32", "system class X").
    std::string describe() const;
};

// --- primitive values ---

/// One primitive value: its type and its bits, widened to 64 bits (integers
/// sign- or zero-extended, Single and Double as their IEEE bits, Char as its
/// code point, Boolean as 0 or 1). Decimal keeps its text form.
struct Primitive {
    PrimitiveType type = PrimitiveType::Int32;
    std::uint64_t bits = 0;
    std::string decimalText;  // only for Decimal

    static Primitive int32(std::int32_t v);
    static Primitive single(float v);
    static Primitive boolean(bool v);

    std::int32_t asInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }
    float asSingle() const;
    bool asBoolean() const { return bits != 0; }
    /// The value as JSON-ready text ("12", "0.25", "true"); Char as its code point.
    std::string toText() const;

    bool operator==(const Primitive&) const = default;
};

// --- values ---

struct Node;

/// A member or element: null, a primitive, or a reference to a node of the
/// same document (objects, arrays and strings are nodes, so two values can
/// share one node as the stream's object ids allow).
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Node };
    Kind kind = Kind::Null;
    Primitive primitive;         // when kind == Primitive
    const Node* node = nullptr;  // when kind == Node

    static Value null() { return {}; }
    static Value of(Primitive p) { return {Kind::Primitive, std::move(p), nullptr}; }
    static Value ref(const Node& n) { return {Kind::Node, {}, &n}; }

    bool isNull() const { return kind == Kind::Null; }
};

/// A member of an object: its recorded name, declared type and value.
struct Member {
    std::string name;
    TypeInfo type;
    Value value;
};

// --- nodes ---

/// An object, an array or a string of the stream.
struct Node {
    enum class Kind : std::uint8_t { Object, Array, String };
    Kind kind = Kind::Object;
    std::int32_t id = 0;  // object id read from the stream; the writer numbers nodes itself

    // Object
    std::string className;  // as recorded, e.g. "SaveData.PlayerData"
    std::string library;    // the library record's name; empty for system classes
    bool systemClass = false;
    std::string boundType;  // what the type binder chose for this class; empty when it left the choice open
    std::vector<Member> members;

    // Array: one dimension is what the writer produces; the reader flattens
    // every array into `elements` in stream order and keeps its lengths.
    TypeInfo elementType;
    std::vector<std::int32_t> lengths;  // one entry per dimension
    std::vector<Value> elements;

    // String
    std::string text;  // the UTF-8 bytes as recorded

    /// The member named `name`, or nullptr.
    const Member* findMember(std::string_view name) const;
    void addMember(std::string name, TypeInfo type, Value value) {
        members.push_back({std::move(name), std::move(type), std::move(value)});
    }
};

// --- document ---

/// Owns every node of one stream. Nodes never move, so values may point at
/// them; references may form cycles without leaking.
class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

    /// A new object of `className`; an empty `library` makes it a system class
    /// (one of the platform's core library).
    Node& addObject(std::string className, std::string library);
    /// A new one-dimensional array with elements of `elementType`.
    Node& addArray(TypeInfo elementType);
    Node& addString(std::string text);
    /// A node of the given kind with nothing set (the reader fills it in).
    Node& addNode(Node::Kind kind);

    const Node* root() const { return root_; }
    void setRoot(const Node* root) { root_ = root; }
    std::size_t size() const { return nodes_.size(); }

private:
    std::deque<Node> nodes_;
    const Node* root_ = nullptr;
};

// --- errors ---

/// A stream or record that cannot be read: cut short, damaged, over a limit,
/// or without the members a record needs. The message says what and where.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace th::nrbf
