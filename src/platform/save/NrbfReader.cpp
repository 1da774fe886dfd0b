// Sections: cursor over the bytes, class layouts, the parser (header, top
// level, object records, member and element values), reference resolution.
#include "platform/save/NrbfReader.h"

#include "platform/save/NrbfRecords.h"

#include <deque>
#include <unordered_map>

namespace th::nrbf {
namespace {

// --- cursor over the bytes ---

class Cursor {
public:
    // The span is only viewed, not copied, so the caller's buffer must outlive the cursor.
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t offset() const { return pos_; }
    // Reads call need() before they advance, so pos_ never passes the end and this subtraction
    // cannot wrap.
    std::size_t remaining() const { return bytes_.size() - pos_; }

    // Marked noreturn, so callers can end a branch or a non-void function with it and need no
    // dummy return value.
    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        throw FormatError("at byte " + std::to_string(at) + ": " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { fail(what, pos_); }

    // Compares n with the bytes left rather than pos_ + n with the size, so a huge n cannot
    // overflow the sum.
    void need(std::size_t n) const {
        if (n > remaining())
            fail("stream ends early (" + std::to_string(n) + " bytes needed, " + std::to_string(remaining()) +
                 " left)");
    }

    std::uint8_t u8() {
        need(1);
        return bytes_[pos_++];
    }

    // Assembles n bytes with the lowest first: 2C 01 gives 0x2C + 0x100 = 300. The result is
    // zero-extended, so signed callers must narrow and sign-extend it themselves; n may be at most
    // 8.
    std::uint64_t little(int n) {
        need(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += static_cast<std::size_t>(n);
        return v;
    }

    // Goes through uint32 to keep the bit pattern: FF FF FF FF becomes -1.
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(little(4))); }

    /// A count or length field: never negative, never above `limit`.
    std::uint32_t count(const char* what, std::uint32_t limit) {
        // Remembers where the field starts, because i32() moves on and a message should point at
        // the bad field.
        std::size_t at = pos_;
        std::int32_t n = i32();
        if (n < 0) fail(std::string(what) + " is negative (" + std::to_string(n) + ")", at);
        if (static_cast<std::uint32_t>(n) > limit)
            fail(std::string(what) + " " + std::to_string(n) + " is over the limit of " + std::to_string(limit), at);
        return static_cast<std::uint32_t>(n);
    }

    /// LengthPrefixedString: a 7-bit encoded length of at most 5 bytes, then UTF-8 bytes.
    std::string string(std::uint32_t maxLength) {
        // Length bytes carry 7 bits each, low group first, and the top bit says another byte
        // follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        std::size_t at = pos_;
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = u8();
            // The fifth byte supplies bits 28 to 30, so only its low three bits may be set. The
            // mask also covers the continuation bit, which ends the loop after five bytes at the
            // latest.
            if (i == 4 && (b & 0xF8) != 0) fail("string length does not fit 31 bits", at);
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        if (length > maxLength) fail("string of " + std::to_string(length) + " bytes is over the limit", at);
        // The length is known to be backed by real bytes before the string is allocated. The bytes
        // are copied as they stand, with no check that they form valid UTF-8.
        need(length);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// --- class layouts ---

/// The member list of one class record, shared by the objects that repeat it
/// through ClassWithId.
struct Layout {
    std::string className;
    // Stays empty for system classes, whose records carry no library id.
    std::string library;
    bool systemClass = false;
    bool typed = false;  // member types recorded; untyped members are read as records
    std::string boundType;
    std::vector<std::string> names;
    // Has the same size as names even in an untyped layout, where the entries keep the default
    // Object type, so classValues can index both with one counter.
    std::vector<TypeInfo> types;
};

// A reference whose target is looked up after the whole stream is read. The slot is a raw pointer
// into a node's members or elements, so those vectors must not be resized once reading into them
// has begun; offset serves the error message.
struct Fixup {
    Value* slot;
    std::int32_t id;
    std::size_t offset;
};

// --- the parser ---

class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const TypeBinder* binder, const ReadLimits& limits)
        : in_(bytes), binder_(binder), limits_(limits) {}

    // Works once per Parser, since the document is moved out at the end. The header gives the root
    // id, the loop reads records until MessageEnd, and only then are references and the root
    // looked up, because both may name objects defined late in the stream.
    Document run() {
        std::int32_t rootId = header();
        for (;;) {
            std::size_t at = in_.offset();
            auto type = static_cast<RecordType>(in_.u8());
            // The only normal way out of the loop. A stream that stops without this record fails
            // in u8() instead.
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary) {
                library();
                continue;
            }
            if (!definesObject(type))
                in_.fail("record type " + std::to_string(static_cast<int>(type)) + " cannot stand at the top level",
                         at);
            objectRecord(type, 0);
        }
        // Must come after the loop, when objects_ holds the complete set of ids.
        resolve();
        auto root = objects_.find(rootId);
        if (root == objects_.end())
            in_.fail("the root object id " + std::to_string(rootId) + " is not defined in the stream");
        // Any node can be the root, including an array or a string; a caller that expects an
        // object has to check the kind.
        doc_.setRoot(root->second);
        // The explicit move is needed because doc_ is a member and Document cannot be copied.
        // Moving the deque leaves its nodes where they are, so root and value pointers stay valid.
        return std::move(doc_);
    }

private:
    Cursor in_;
    const TypeBinder* binder_;
    // Held by reference, so the limits must live as long as the parser.
    const ReadLimits& limits_;
    Document doc_;
    // Running total of what spend() has charged; it is never reduced.
    std::size_t memory_ = 0;
    std::unordered_map<std::int32_t, Node*> objects_;
    std::unordered_map<std::int32_t, std::string> libraries_;
    // Filled only by classRecord, under the id of the object that introduced the layout. An object
    // read through ClassWithId adds no entry, so its id cannot serve as a metadata id.
    std::unordered_map<std::int32_t, const Layout*> layouts_;
    // A deque because adding at the end leaves existing elements in place. Nested class records
    // add layouts while an outer layout is still in use by reference.
    std::deque<Layout> layoutStore_;
    std::vector<Fixup> fixups_;

    // Gatekeeper for objectRecord, used at the top level and for values. The list must match the
    // cases handled there: a type accepted here without a case there ends in its default error.
    static bool definesObject(RecordType t) {
        switch (t) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: return true;
            default: return false;
        }
    }

    /// Charges an estimate of the memory a new part of the tree takes.
    void spend(std::size_t bytes) {
        // Call it before a large resize where the size is known, so that an oversized request
        // throws before the allocation.
        memory_ += bytes;
        if (memory_ > limits_.maxMemory)
            in_.fail("the stream needs more than " + std::to_string(limits_.maxMemory) + " bytes of memory");
    }

    std::int32_t header() {
        if (in_.remaining() == 0) in_.fail("the file is empty");
        if (in_.u8() != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            in_.fail("not a binary serialiser stream (no stream header)", 0);
        std::int32_t rootId = in_.i32();
        in_.i32();  // header id: only used by remoting calls
        std::int32_t major = in_.i32();
        std::int32_t minor = in_.i32();
        // The error offset 9 is where the major version starts: one record type byte, four bytes
        // of root id and four of header id come before it.
        if (major != 1 || minor != 0)
            in_.fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), 9);
        return rootId;
    }

    void library() {
        std::size_t at = in_.offset();
        std::int32_t id = in_.i32();
        std::string name = in_.string(limits_.maxStringLength);
        spend(name.size() + 64);
        // A repeated id is an error even when the name is the same.
        if (!libraries_.emplace(id, std::move(name)).second)
            in_.fail("library id " + std::to_string(id) + " is defined twice", at);
    }

    const std::string& libraryName(std::int32_t id, std::size_t at) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) in_.fail("library id " + std::to_string(id) + " is not defined before its use", at);
        // The reference stays valid while more libraries are added, since unordered_map does not
        // move its elements on a rehash.
        return it->second;
    }

    Node& newNode(Node::Kind kind, std::int32_t id, std::size_t at) {
        // Tested before adding, so exactly maxNodes nodes are allowed and the next one fails.
        if (doc_.size() >= limits_.maxNodes) in_.fail("more than " + std::to_string(limits_.maxNodes) + " objects", at);
        spend(sizeof(Node));
        Node& n = doc_.addNode(kind);
        n.id = id;
        // The id is registered before the node's content is read, so a nested record that reuses
        // the id of its enclosing object is caught. Zero and negative ids are accepted like
        // others.
        if (!objects_.emplace(id, &n).second) in_.fail("object id " + std::to_string(id) + " is defined twice", at);
        return n;
    }

    // --- object records ---

    /// Reads the record whose type byte was just consumed and returns its node.
    Node& objectRecord(RecordType type, std::uint32_t depth) {
        // Steps back over the type byte the caller has consumed, so errors point at the start of
        // the record. The function must therefore be called right after reading that byte.
        std::size_t at = in_.offset() - 1;
        // Top-level records have depth 0 and each nested one adds 1, so with a limit of 64 the
        // record at depth 65 is refused. This bounds the recursion through valueRecord.
        if (depth > limits_.maxDepth) in_.fail("records nested deeper than " + std::to_string(limits_.maxDepth), at);
        switch (type) {
            case RecordType::ClassWithId: {
                std::int32_t id = in_.i32();
                // Names the earlier class record to copy the layout from: an object with id 5 and
                // metadata id 2 has the members listed by class record 2, and only its values
                // follow.
                std::int32_t metadataId = in_.i32();
                auto it = layouts_.find(metadataId);
                if (it == layouts_.end())
                    in_.fail("class layout id " + std::to_string(metadataId) + " is not defined before its use", at);
                return classValues(*it->second, id, depth, at);
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: return classRecord(type, depth, at);
            case RecordType::BinaryObjectString: {
                std::int32_t id = in_.i32();
                Node& n = newNode(Node::Kind::String, id, at);
                n.text = in_.string(limits_.maxStringLength);
                spend(n.text.size());
                return n;
            }
            case RecordType::BinaryArray: return binaryArray(depth, at);
            case RecordType::ArraySinglePrimitive: {
                std::int32_t id = in_.i32();
                std::uint32_t length = in_.count("array length", limits_.maxArrayLength);
                // The element type byte comes after the length, so the two reads cannot be
                // swapped. primitiveType() admits only types with a raw form, which elements()
                // then reads without record bytes.
                TypeInfo element = TypeInfo::primitiveOf(primitiveType(in_.u8()));
                Node& n = newNode(Node::Kind::Array, id, at);
                n.elementType = element;
                n.lengths = {static_cast<std::int32_t>(length)};
                elements(n, length, depth);
                return n;
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                std::int32_t id = in_.i32();
                std::uint32_t length = in_.count("array length", limits_.maxArrayLength);
                Node& n = newNode(Node::Kind::Array, id, at);
                // The primitive field keeps its Null default here, and elements() takes the path
                // that reads one record per value or null run.
                n.elementType.binaryType =
                    type == RecordType::ArraySingleObject ? BinaryType::Object : BinaryType::String;
                n.lengths = {static_cast<std::int32_t>(length)};
                elements(n, length, depth);
                return n;
            }
            default:
                in_.fail("record type " + std::to_string(static_cast<int>(type)) + " does not define an object", at);
        }
    }

    PrimitiveType primitiveType(std::uint8_t raw) {
        auto t = static_cast<PrimitiveType>(raw);
        // The byte was consumed by the caller's argument, hence the offset minus one.
        if (!isValuePrimitive(t)) in_.fail("invalid primitive type " + std::to_string(raw), in_.offset() - 1);
        return t;
    }

    /// The additional type information that follows the binary types.
    TypeInfo typeInfo(std::uint8_t binary, std::size_t at) {
        TypeInfo t;
        // Checked before the cast, so the switch below only sees enumerators. The byte itself is
        // passed in because class records store the type bytes apart from this extra information.
        if (binary > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            in_.fail("invalid member type " + std::to_string(binary), at);
        t.binaryType = static_cast<BinaryType>(binary);
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: t.primitive = primitiveType(in_.u8()); break;
            case BinaryType::SystemClass: t.className = in_.string(limits_.maxStringLength); break;
            case BinaryType::Class: {
                t.className = in_.string(limits_.maxStringLength);
                // Saved first because i32() in the same argument list as in_.offset() would leave
                // the order of the two calls open.
                std::size_t libAt = in_.offset();
                t.library = libraryName(in_.i32(), libAt);
                break;
            }
            // Object, String, ObjectArray and StringArray have no extra bytes in the stream.
            default: break;
        }
        return t;
    }

    Node& classRecord(RecordType type, std::uint32_t depth, std::size_t at) {
        bool system = type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
        bool typed = type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
        // The fields follow in fixed order: id, class name, member count, names, then types if
        // typed, then the library id if it is not a system class, and last the values.
        std::int32_t id = in_.i32();
        Layout& layout = layoutStore_.emplace_back();
        layout.systemClass = system;
        layout.typed = typed;
        layout.className = in_.string(limits_.maxStringLength);
        std::uint32_t count = in_.count("member count", limits_.maxMembers);
        // Charged before the reserve and resize below, which take their size from the stream's
        // count.
        spend(sizeof(Layout) + layout.className.size() + count * (sizeof(std::string) + sizeof(TypeInfo)));
        layout.names.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            layout.names.push_back(in_.string(limits_.maxStringLength));
            spend(layout.names.back().size());
        }
        layout.types.resize(count);
        if (typed) {
            // All type bytes stand together, ahead of all extra information. For members of type
            // Primitive, String and Class the stream has 0, 1, 4, then a primitive type byte,
            // nothing for the string, and a class name with library id.
            std::vector<std::uint8_t> binary(count);
            std::size_t typesAt = in_.offset();
            in_.need(count);
            for (auto& b : binary) b = in_.u8();
            for (std::uint32_t i = 0; i < count; ++i) layout.types[i] = typeInfo(binary[i], typesAt + i);
        }
        if (!system) {
            std::size_t libAt = in_.offset();
            layout.library = libraryName(in_.i32(), libAt);
        }
        // The answer is stored in the layout, so later objects that share it through ClassWithId
        // get the same bound type without another call. Without a binder boundType stays empty.
        if (binder_) {
            if (auto bound = binder_->bindToType(layout.library, layout.className))
                layout.boundType = std::move(*bound);
        }
        // Catches a clash between two class records; newNode catches clashes with strings, arrays
        // and ClassWithId objects.
        if (layouts_.count(id)) in_.fail("object id " + std::to_string(id) + " is defined twice", at);
        // Registered before the values are read, because a member may hold another object of the
        // same class, as in a linked list, that refers to this layout by id.
        layouts_.emplace(id, &layout);
        return classValues(layout, id, depth, at);
    }

    Node& classValues(const Layout& layout, std::int32_t id, std::uint32_t depth, std::size_t at) {
        // Created before its members, so the node already has its place in the document when
        // nested records add further nodes.
        Node& n = newNode(Node::Kind::Object, id, at);
        n.className = layout.className;
        n.library = layout.library;
        n.systemClass = layout.systemClass;
        n.boundType = layout.boundType;
        spend(n.className.size() + n.library.size() + layout.names.size() * sizeof(Member));
        // Sized once and never grown afterwards: valueRecord keeps addresses of member values for
        // later resolution.
        n.members.resize(layout.names.size());
        for (std::size_t i = 0; i < layout.names.size(); ++i) {
            Member& m = n.members[i];
            m.name = layout.names[i];
            m.type = layout.types[i];
            spend(m.name.size() + m.type.className.size() + m.type.library.size());
            // Only a typed primitive member is stored as bare bytes. Other members, and all
            // members of an untyped layout, start with a record type byte.
            if (layout.typed && m.type.binaryType == BinaryType::Primitive) {
                m.value = Value::of(rawPrimitive(m.type.primitive));
            } else if (valueRecord(m.value, depth) != 0) {
                // Even a run of one is refused here, since valueRecord returns 1 for it; a single
                // null is written as ObjectNull, which returns 0.
                in_.fail("member '" + m.name + "' holds a run of nulls, which only arrays may hold");
            }
        }
        return n;
    }

    Node& binaryArray(std::uint32_t depth, std::size_t at) {
        std::int32_t id = in_.i32();
        std::uint8_t rawKind = in_.u8();
        if (rawKind > static_cast<std::uint8_t>(BinaryArrayType::RectangularOffset))
            in_.fail("invalid array kind " + std::to_string(rawKind), in_.offset() - 1);
        auto kind = static_cast<BinaryArrayType>(rawKind);
        std::uint32_t rank = in_.count("array rank", limits_.maxRank);
        // A jagged array counts as one-dimensional: its elements are themselves arrays, read as
        // separate nodes.
        bool single = kind == BinaryArrayType::Single || kind == BinaryArrayType::SingleOffset ||
                      kind == BinaryArrayType::Jagged || kind == BinaryArrayType::JaggedOffset;
        // Rank 0 must be refused because total starts at 1 and would otherwise announce one
        // element without any dimension.
        if (rank == 0 || (single && rank != 1))
            in_.fail("array rank " + std::to_string(rank) + " does not fit its kind", at);
        std::vector<std::int32_t> lengths(rank);
        std::uint64_t total = 1;
        for (auto& l : lengths) {
            l = static_cast<std::int32_t>(in_.count("array length", limits_.maxArrayLength));
            // Lengths 3 and 4 give 12 elements. The limit is tested after each factor, so the
            // running product never exceeds a 32-bit limit times a 32-bit length and cannot
            // overflow 64 bits.
            total *= static_cast<std::uint64_t>(l);
            if (total > limits_.maxArrayLength)
                in_.fail("array of more than " + std::to_string(limits_.maxArrayLength) + " elements", at);
        }
        // Relies on the kinds with lower bounds being numbered after those without. The bounds
        // must be consumed even though they are dropped, or the element type would be read from
        // the wrong place.
        if (kind >= BinaryArrayType::SingleOffset) {
            for (std::uint32_t i = 0; i < rank; ++i)
                in_.i32();  // lower bounds: the tree keeps elements in stream order only
        }
        std::size_t typeAt = in_.offset();
        TypeInfo element = typeInfo(in_.u8(), typeAt);
        Node& n = newNode(Node::Kind::Array, id, at);
        n.elementType = std::move(element);
        n.lengths = std::move(lengths);
        // The narrowing loses nothing, as total is at most maxArrayLength, a 32-bit value.
        elements(n, static_cast<std::uint32_t>(total), depth);
        return n;
    }

    void elements(Node& array, std::uint32_t length, std::uint32_t depth) {
        // Raw elements are packed without record bytes; otherwise elements are records, and one
        // record may cover several slots.
        bool raw = array.elementType.binaryType == BinaryType::Primitive;
        if (raw) {
            // Fixed-size primitives must all be present before the array is allocated.
            int size = primitiveSize(static_cast<std::uint8_t>(array.elementType.primitive));
            // A type without a positive fixed size is counted as one byte per element, a lower
            // bound; the reads themselves check the rest.
            in_.need(static_cast<std::size_t>(length) * static_cast<std::size_t>(size > 0 ? size : 1));
        }
        // For record elements this is the main guard on allocation: a few bytes of null run can
        // stand for a long array, so the bytes left say little about the length.
        spend(static_cast<std::size_t>(length) * sizeof(Value));
        // All slots start as null, and the vector keeps this size so that pending references can
        // point into it.
        array.elements.resize(length);
        for (std::uint32_t i = 0; i < length;) {
            if (raw) {
                array.elements[i++] = Value::of(rawPrimitive(array.elementType.primitive));
                continue;
            }
            std::size_t at = in_.offset();
            std::uint32_t nulls = valueRecord(array.elements[i], depth);
            if (nulls == 0) {
                ++i;
            } else {
                // Written as a subtraction to avoid overflow; i is below length here. With length
                // 5 and i at 2, a run of 3 just fits and a run of 4 fails.
                if (nulls > length - i)
                    in_.fail("run of " + std::to_string(nulls) + " nulls passes the end of the array", at);
                i += nulls;  // the slots are null already
            }
        }
    }

    // --- member and element values ---

    /// Reads one value record into `slot`. Returns the length of a null run
    /// (ObjectNullMultiple*), which the caller must allow, or 0.
    std::uint32_t valueRecord(Value& slot, std::uint32_t depth) {
        for (;;) {
            std::size_t at = in_.offset();
            auto type = static_cast<RecordType>(in_.u8());
            switch (type) {
                // A library may be declared right before the class record that uses it, so it is
                // taken in and the loop goes on to the actual value.
                case RecordType::BinaryLibrary: library(); continue;
                case RecordType::ObjectNull: slot = Value::null(); return 0;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    std::uint32_t n = type == RecordType::ObjectNullMultiple256
                                          ? in_.u8()
                                          : in_.count("null run", limits_.maxArrayLength);
                    // A zero would be returned as 0, which callers take to mean that one ordinary
                    // value was read.
                    if (n == 0) in_.fail("empty run of nulls", at);
                    slot = Value::null();
                    return n;
                }
                case RecordType::MemberReference: {
                    std::int32_t id = in_.i32();
                    slot = Value::null();
                    // References are deferred even when the target is already known, so backward,
                    // forward and cyclic ones take the same path. The slot reads as null until
                    // resolve() runs.
                    fixups_.push_back({&slot, id, at});
                    return 0;
                }
                case RecordType::MemberPrimitiveTyped:
                    // The record names its own primitive type, which lets a primitive stand in a
                    // slot declared as Object or in an untyped member.
                    slot = Value::of(rawPrimitive(primitiveType(in_.u8())));
                    return 0;
                default:
                    if (!definesObject(type))
                        in_.fail("record type " + std::to_string(static_cast<int>(type)) + " cannot stand as a value",
                                 at);
                    // The slot stays valid during the recursion, since nested records add nodes to
                    // a deque and do not resize the vector holding it.
                    slot = Value::ref(objectRecord(type, depth + 1));
                    return 0;
            }
        }
    }

    Primitive rawPrimitive(PrimitiveType type) {
        Primitive p;
        p.type = type;
        switch (type) {
            // Any non-zero byte becomes 1, so that equal booleans also have equal bits.
            case PrimitiveType::Boolean: p.bits = in_.u8() != 0; break;
            case PrimitiveType::Char: p.bits = utf8Char(); break;
            case PrimitiveType::Decimal:
                p.decimalText = in_.string(limits_.maxStringLength);
                spend(p.decimalText.size());
                break;
            case PrimitiveType::SByte:
                // Widened through int64 to copy the sign upwards: FE becomes 0xFFFFFFFFFFFFFFFE,
                // which is -2. Int16 and Int32 below do the same.
                p.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(in_.u8())));
                break;
            case PrimitiveType::Int16:
                p.bits =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(in_.little(2))));
                break;
            case PrimitiveType::Int32:
                p.bits =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(in_.little(4))));
                break;
            // Unsigned types are zero-extended, and the remaining types, such as Single, Double
            // and DateTime, keep their raw bit pattern.
            default: p.bits = in_.little(primitiveSize(static_cast<std::uint8_t>(type))); break;
        }
        return p;
    }

    std::uint32_t utf8Char() {
        std::size_t at = in_.offset();
        std::uint8_t lead = in_.u8();
        int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
        if (extra < 0) in_.fail("invalid UTF-8 character", at);
        // The shifted mask strips the length marker from the lead byte. For E2 82 AC, extra is 2
        // and the mask 0x0F, leaving 2; the next bytes give (2 << 6) + 2 = 0x82 and (0x82 << 6) +
        // 0x2C = 0x20AC.
        std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = in_.u8();
            if ((b & 0xC0) != 0x80) in_.fail("invalid UTF-8 character", at);
            cp = (cp << 6) | (b & 0x3F);
        }
        return cp;
    }

    // --- reference resolution ---

    void resolve() {
        // Only pointers are stored, so cycles need no special care and references to the same id
        // end up sharing one node.
        for (const Fixup& f : fixups_) {
            auto it = objects_.find(f.id);
            if (it == objects_.end())
                in_.fail("reference to object id " + std::to_string(f.id) + ", which the stream does not define",
                         f.offset);
            *f.slot = Value::ref(*it->second);
        }
    }
};

}  // namespace

// The parser lives only for this expression, which keeps the references to the arguments valid, a
// default-constructed limits included. The returned document copies its strings and does not
// depend on the input bytes.
Document read(std::span<const std::uint8_t> bytes, const TypeBinder* binder, const ReadLimits& limits) {
    return Parser(bytes, binder, limits).run();
}

}  // namespace th::nrbf
