/*
 * Serialises a Document breadth first into one byte vector. Objects and arrays get their id from
 * idOf, which also queues them; run empties that queue through topLevel, and writing one node's
 * values can queue more. Output, ids, known libraries and known class layouts are shared by the
 * methods of one Writer, so the order of calls decides both the bytes and the numbering. Anything
 * that emits a record of its own, such as a library, has to be written before the record that
 * needs it is begun.
 */
#include "platform/save/NrbfWriter.h"

#include "platform/save/NrbfRecords.h"

#include <deque>
#include <map>
#include <unordered_map>

namespace th::nrbf {
namespace {

// Good for one run: the id counter and the tables are not reset, and the output is moved out at
// the end. Node addresses serve as keys, so the document must stay unchanged while it is written.
class Writer {
public:
    std::vector<std::uint8_t> run(const Document& doc) {
        const Node* root = doc.root();
        if (!root) throw FormatError("the document has no root object");
        // Has to be the first id taken: nextId_ starts at 1 and the header below names the root as
        // a literal 1.
        idOf(*root);
        u8(RecordType::SerializedStreamHeader);
        i32(1);   // root id
        i32(-1);  // header id
        i32(1);   // major version
        i32(0);   // minor version
        // topLevel may append to the queue while this loop runs. A node is queued only when its id
        // is created, so shared nodes are written once and cycles come to an end.
        while (!queue_.empty()) {
            const Node* n = queue_.front();
            queue_.pop_front();
            topLevel(*n);
        }
        u8(RecordType::MessageEnd);
        return std::move(out_);
    }

private:
    // The mapped value of layouts_, not its key: the id that a ClassWithId record points back to,
    // and the node whose member list later objects are compared with.
    struct LayoutKey {
        std::int32_t id;
        const Node* first;
    };

    std::vector<std::uint8_t> out_;
    std::int32_t nextId_ = 1;
    // Keyed by address, not content: two string nodes with equal text get two ids and are both
    // written out.
    std::unordered_map<const Node*, std::int32_t> ids_;
    std::map<std::string, std::int32_t> libraries_;
    std::map<std::pair<std::string, std::string>, LayoutKey> layouts_;  // (library, class) -> first object
    std::deque<const Node*> queue_;

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u8(RecordType t) { out_.push_back(static_cast<std::uint8_t>(t)); }
    // Lowest byte first: 0x0102 with n = 4 gives 02 01 00 00.
    void little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { little(static_cast<std::uint32_t>(v), 4); }
    // Counts are signed 32-bit in the stream, so anything above 2147483647 is refused instead of
    // turning negative.
    void count(std::size_t n) {
        if (n > 0x7FFFFFFF) throw FormatError("a count of " + std::to_string(n) + " does not fit the format");
        i32(static_cast<std::int32_t>(n));
    }

    // The byte length comes first, seven bits at a time from the low end, with the high bit set
    // while more follow. A length of 300 gives AC 02: the low seven bits 0x2C with 0x80 added,
    // then 2. The loop tests at the end so that an empty string still writes its single 0 byte.
    void string(const std::string& s) {
        if (s.size() > 0x7FFFFFFF)
            throw FormatError("a string of " + std::to_string(s.size()) + " bytes does not fit the format");
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            u8(static_cast<std::uint8_t>(n ? (b | 0x80) : b));
        } while (n);
        out_.insert(out_.end(), s.begin(), s.end());
    }

    /// The node's id; a node met for the first time gets the next id and,
    /// unless it is a string (written where it is met), a place in the queue.
    std::int32_t idOf(const Node& n, bool* isNew = nullptr) {
        // emplace leaves an existing entry alone, so one lookup both finds an old id and stores a
        // new one; the counter moves only in the second case.
        auto [it, inserted] = ids_.emplace(&n, nextId_);
        if (inserted) {
            ++nextId_;
            if (n.kind != Node::Kind::String) queue_.push_back(&n);
        }
        if (isNew) *isNew = inserted;
        return it->second;
    }

    // Emits a BinaryLibrary record the first time a name is seen, so it may be called only between
    // records, never after the first byte of another one.
    std::int32_t libraryId(const std::string& name) {
        auto it = libraries_.find(name);
        if (it != libraries_.end()) return it->second;
        std::int32_t id = nextId_++;
        libraries_.emplace(name, id);
        u8(RecordType::BinaryLibrary);
        i32(id);
        string(name);
        return id;
    }

    void topLevel(const Node& n) {
        switch (n.kind) {
            case Node::Kind::Object: object(n); break;
            case Node::Kind::Array: array(n); break;
            case Node::Kind::String:  // only the root string reaches here
                u8(RecordType::BinaryObjectString);
                i32(ids_.at(&n));
                string(n.text);
                break;
        }
    }

    // Order counts as well as content, because a repeated object stores bare values in the order
    // of the first object's members.
    static bool sameLayout(const Node& a, const Node& b) {
        if (a.members.size() != b.members.size()) return false;
        for (std::size_t i = 0; i < a.members.size(); ++i) {
            if (a.members[i].name != b.members[i].name || !(a.members[i].type == b.members[i].type)) return false;
        }
        return true;
    }

    void object(const Node& n) {
        std::int32_t id = ids_.at(&n);
        std::int32_t library = n.systemClass ? 0 : libraryId(n.library);
        // Libraries of the member types must be written before the class record starts. typeInfo
        // only looks them up and would throw if one were absent.
        for (const auto& m : n.members) {
            if (m.type.binaryType == BinaryType::Class) libraryId(m.type.library);
        }
        auto key = std::make_pair(n.systemClass ? std::string() : n.library, n.className);
        auto known = layouts_.find(key);
        // A repeat costs two ids and no names or types: if object 3 set the layout, object 7 is
        // written as 7 followed by 3, then its values.
        if (known != layouts_.end() && sameLayout(*known->second.first, n)) {
            u8(RecordType::ClassWithId);
            i32(id);
            i32(known->second.id);
        } else {
            // Only the first layout of a class is kept for repeats, as the
            // runtime's writer does; a different one is written in full.
            if (known == layouts_.end()) layouts_.emplace(key, LayoutKey{id, &n});
            u8(n.systemClass ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
            i32(id);
            string(n.className);
            count(n.members.size());
            // The layout is stored by column, not by member: all names, then all type bytes, then
            // the extra type details for those types that have any. The three loops cannot be
            // merged.
            for (const auto& m : n.members) string(m.name);
            for (const auto& m : n.members) u8(static_cast<std::uint8_t>(m.type.binaryType));
            for (const auto& m : n.members) typeInfo(m.type);
            if (!n.systemClass) i32(library);
        }
        // Values carry no names, and primitives no type byte either, so a reader depends entirely
        // on the layout for their order and width.
        for (const auto& m : n.members) {
            if (m.type.binaryType == BinaryType::Primitive) {
                // A value of another type could have another width, which would shift everything
                // after it in the stream.
                if (m.value.kind != Value::Kind::Primitive || m.value.primitive.type != m.type.primitive)
                    throw FormatError("member '" + m.name + "' of " + n.className + " is declared " +
                                      m.type.describe() + " but holds another value");
                raw(m.value.primitive);
            } else if (m.value.isNull()) {
                u8(RecordType::ObjectNull);
            } else {
                value(m.value);
            }
        }
    }

    // Writes what must follow a type byte: the primitive's number, or the class name and, for a
    // non-system class, its library id. Other types need nothing more.
    void typeInfo(const TypeInfo& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: u8(static_cast<std::uint8_t>(t.primitive)); break;
            case BinaryType::SystemClass: string(t.className); break;
            case BinaryType::Class:
                string(t.className);
                i32(libraries_.at(t.library));
                break;
            default: break;
        }
    }

    /// A non-null value in a slot typed as an object: a primitive in its
    /// typed record, a string where first met, anything else by reference.
    void value(const Value& v) {
        // The slot is declared as an object, so the layout does not tell which primitive it holds;
        // the type byte written here does.
        if (v.kind == Value::Kind::Primitive) {
            u8(RecordType::MemberPrimitiveTyped);
            u8(static_cast<std::uint8_t>(v.primitive.type));
            raw(v.primitive);
            return;
        }
        bool isNew = false;
        std::int32_t id = idOf(*v.node, &isNew);
        // The text goes out only at the first meeting. A string that got id 5 here is a
        // MemberReference to 5 wherever its node turns up again. Objects and arrays are references
        // even the first time, as idOf has queued their bodies for later.
        if (v.node->kind == Node::Kind::String && isNew) {
            u8(RecordType::BinaryObjectString);
            i32(id);
            string(v.node->text);
            return;
        }
        u8(RecordType::MemberReference);
        i32(id);
    }

    void raw(const Primitive& p) {
        if (!isValuePrimitive(p.type))
            throw FormatError(std::string("a ") + primitiveTypeName(p.type) + " cannot be written as a value");
        // Decimal and Char have cases of their own because primitiveSize returns 0 for them, and
        // little would then write nothing. A Boolean is reduced to exactly 0 or 1 whatever its
        // bits hold.
        switch (p.type) {
            case PrimitiveType::Decimal: string(p.decimalText); break;
            case PrimitiveType::Char: utf8(static_cast<std::uint32_t>(p.bits)); break;
            case PrimitiveType::Boolean: u8(p.bits ? 1 : 0); break;
            default: little(p.bits, primitiveSize(static_cast<std::uint8_t>(p.type))); break;
        }
    }

    // Encodes one code point in one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 and
    // 0x80 | 0x29 give C3 A9. U+20AC takes the third and gives E2 82 AC.
    void utf8(std::uint32_t cp) {
        if (cp < 0x80) {
            u8(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            u8(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            u8(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            u8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            u8(static_cast<std::uint8_t>(0xF0 | ((cp >> 18) & 0x07)));
            u8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            u8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }

    void array(const Node& n) {
        if (n.lengths.size() > 1) throw FormatError("only one-dimensional arrays can be written");
        std::int32_t id = ids_.at(&n);
        const TypeInfo& e = n.elementType;
        // The element type is written once and the values follow packed, so each element is
        // checked against it before its bytes go out.
        if (e.binaryType == BinaryType::Primitive) {
            u8(RecordType::ArraySinglePrimitive);
            i32(id);
            count(n.elements.size());
            u8(static_cast<std::uint8_t>(e.primitive));
            for (const auto& v : n.elements) {
                if (v.kind != Value::Kind::Primitive || v.primitive.type != e.primitive)
                    throw FormatError(std::string("an array of ") + primitiveTypeName(e.primitive) +
                                      " holds another value");
                raw(v.primitive);
            }
            return;
        }
        // These two record types imply their element type, so no type information follows the
        // count.
        if (e.binaryType == BinaryType::Object || e.binaryType == BinaryType::String) {
            u8(e.binaryType == BinaryType::Object ? RecordType::ArraySingleObject : RecordType::ArraySingleString);
            i32(id);
            count(n.elements.size());
        } else {
            // As in object(), the library record has to come before the array record that refers
            // to it.
            if (e.binaryType == BinaryType::Class) libraryId(e.library);
            u8(RecordType::BinaryArray);
            i32(id);
            u8(static_cast<std::uint8_t>(BinaryArrayType::Single));
            i32(1);  // rank
            count(n.elements.size());
            u8(static_cast<std::uint8_t>(e.binaryType));
            typeInfo(e);
        }
        for (std::size_t i = 0; i < n.elements.size();) {
            // Measures the run of nulls starting at i. For a, null, null, null, b the output is a,
            // one record with count 3, then b. A run of 0 means a real value, which moves i on by
            // one.
            std::size_t run = 0;
            while (i + run < n.elements.size() && n.elements[i + run].isNull()) ++run;
            if (run == 0) {
                value(n.elements[i++]);
                continue;
            }
            if (run == 1) {
                u8(RecordType::ObjectNull);
            } else if (run < 256) {
                // The count is a single byte here, hence the limit of 255; a run of 300 takes the
                // four-byte form below.
                u8(RecordType::ObjectNullMultiple256);
                u8(static_cast<std::uint8_t>(run));
            } else {
                u8(RecordType::ObjectNullMultiple);
                count(run);
            }
            i += run;
        }
    }
};

}  // namespace

// Each call uses a fresh Writer, so numbering starts at 1 again.
std::vector<std::uint8_t> write(const Document& doc) { return Writer().run(doc); }

}  // namespace th::nrbf
