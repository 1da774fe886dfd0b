/*
 * Appends typed members to an object being written and looks members up, by name and type, in one
 * being read. Adding goes through target(), which refuses a list opened for reading; the scalar
 * getters go through primitive(), which separates a missing member from one of the wrong type.
 * unknownMembers copies what the record did not claim into a document of its own, and addTo later
 * copies it from there into the document being written. NodeCopier does both copies. A record adds
 * its own members before calling addTo, because names already on the object win there.
 */
#include "platform/save/SerializationInfo.h"

#include <algorithm>

namespace th::nrbf {

// doc_ and object_ are set together by the writing constructor and stay null in the reading one,
// so this check and the one in target() separate the two modes.
Document& SerializationInfo::document() {
    if (!doc_) throw FormatError("a member list opened for reading cannot add members");
    return *doc_;
}

Node& SerializationInfo::target() {
    if (!object_) throw FormatError("a member list opened for reading cannot add members");
    return *object_;
}

void SerializationInfo::addInt32(std::string name, std::int32_t value) {
    target().addMember(std::move(name), TypeInfo::primitiveOf(PrimitiveType::Int32),
                       Value::of(Primitive::int32(value)));
}

void SerializationInfo::addSingle(std::string name, float value) {
    target().addMember(std::move(name), TypeInfo::primitiveOf(PrimitiveType::Single),
                       Value::of(Primitive::single(value)));
}

void SerializationInfo::addBoolean(std::string name, bool value) {
    target().addMember(std::move(name), TypeInfo::primitiveOf(PrimitiveType::Boolean),
                       Value::of(Primitive::boolean(value)));
}

// The declared type is derived from the node's kind, while the value is a reference to the node
// itself, not a copy. Null has no class to record, so it is declared as a plain object.
void SerializationInfo::addObject(std::string name, const Node* value) {
    if (!value) {
        target().addMember(std::move(name), TypeInfo::object(), Value::null());
        return;
    }
    TypeInfo type;
    switch (value->kind) {
        case Node::Kind::String: type.binaryType = BinaryType::String; break;
        case Node::Kind::Array:
            // A primitive array keeps its element type in the declaration, so an Int32 array is
            // declared as an array of Int32. Of the rest, string arrays have a type of their own
            // and other element types fall under ObjectArray.
            if (value->elementType.binaryType == BinaryType::Primitive) {
                type = TypeInfo::primitiveArrayOf(value->elementType.primitive);
            } else {
                type.binaryType = value->elementType.binaryType == BinaryType::String ? BinaryType::StringArray
                                                                                      : BinaryType::ObjectArray;
            }
            break;
        case Node::Kind::Object:
            type.binaryType = value->systemClass ? BinaryType::SystemClass : BinaryType::Class;
            type.className = value->className;
            type.library = value->library;
            break;
    }
    target().addMember(std::move(name), std::move(type), Value::ref(*value));
}

// The result points into the object being read and is valid only as long as that member stays in
// place. A null or object value under the name counts as a wrong type, not as a missing member,
// and throws.
const Primitive* SerializationInfo::primitive(std::string_view name, PrimitiveType type) const {
    const Member* m = read_->findMember(name);
    if (!m) return nullptr;
    if (m->value.kind != Value::Kind::Primitive || m->value.primitive.type != type) {
        std::string found = m->value.kind == Value::Kind::Primitive ? primitiveTypeName(m->value.primitive.type)
                            : m->value.isNull()                     ? "null"
                                                                    : "an object";
        throw FormatError(read_->className + ": member '" + std::string(name) + "' holds " + found + ", expected " +
                          primitiveTypeName(type));
    }
    return &m->value.primitive;
}

std::int32_t SerializationInfo::getInt32(std::string_view name, std::int32_t missing) const {
    const Primitive* p = primitive(name, PrimitiveType::Int32);
    return p ? p->asInt32() : missing;
}

float SerializationInfo::getSingle(std::string_view name, float missing) const {
    const Primitive* p = primitive(name, PrimitiveType::Single);
    return p ? p->asSingle() : missing;
}

bool SerializationInfo::getBoolean(std::string_view name, bool missing) const {
    const Primitive* p = primitive(name, PrimitiveType::Boolean);
    return p ? p->asBoolean() : missing;
}

const Value& SerializationInfo::getObject(std::string_view name) const {
    static const Value absent = Value::null();
    const Member* m = read_->findMember(name);
    if (!m) return absent;
    if (m->value.kind == Value::Kind::Primitive)
        throw FormatError(read_->className + ": member '" + std::string(name) + "' holds a " +
                          primitiveTypeName(m->value.primitive.type) + ", expected an object");
    return m->value;
}

UnknownMembers SerializationInfo::unknownMembers(std::initializer_list<std::string_view> known) const {
    UnknownMembers kept;
    auto doc = std::make_shared<Document>();
    // One copier serves the whole loop, so a node that two kept members refer to is copied once
    // and stays shared.
    NodeCopier copier(*doc);
    for (const Member& m : read_->members) {
        if (std::find(known.begin(), known.end(), m.name) != known.end()) continue;
        // A stream may name a member twice; the first one is the one read.
        if (read_->findMember(m.name) != &m) continue;
        kept.members_.push_back({m.name, m.type, copier.copy(m.value)});
    }
    // The kept members point at nodes owned by this document, so it must live as long as they do.
    // Moving the shared_ptr leaves the document where it is; with nothing kept, it is dropped.
    if (!kept.members_.empty()) kept.doc_ = std::move(doc);
    return kept;
}

// --- unknown members ---

std::vector<std::string> UnknownMembers::names() const {
    std::vector<std::string> out;
    for (const Member& m : members_) out.push_back(m.name);
    return out;
}

// Copies again instead of linking to the kept nodes, so the written document owns what it refers
// to and the kept nodes stay unchanged for a later write.
void UnknownMembers::addTo(SerializationInfo& info) const {
    Node& object = info.target();
    NodeCopier copier(info.document());
    for (const Member& m : members_) {
        if (object.findMember(m.name)) continue;
        object.addMember(m.name, m.type, copier.copy(m.value));
    }
}

Node* NodeCopier::copyOf(const Node& from) {
    // The map entry is both the record of the copy and the visited mark: a node is created and
    // queued on first sight, and later sights return the same copy.
    auto [it, inserted] = copies_.emplace(&from, nullptr);
    if (inserted) {
        it->second = &into_->addNode(from.kind);
        pending_.push_back(&from);
    }
    return it->second;
}

// Copies are created empty and filled from pending_. For A referring to B and B back to A,
// copyOf(A) queues A; filling A creates and queues B; filling B finds A already in copies_ and
// links to it, which ends the loop with the cycle intact. Values that are not nodes are returned
// as they are.
Value NodeCopier::copy(const Value& value) {
    if (value.kind != Value::Kind::Node) return value;
    auto relink = [&](const Value& v) { return v.kind == Value::Kind::Node ? Value::ref(*copyOf(*v.node)) : v; };
    Node* top = copyOf(*value.node);
    while (!pending_.empty()) {
        const Node& from = *pending_.back();
        pending_.pop_back();
        Node& to = *copies_.at(&from);
        to.id = from.id;
        to.className = from.className;
        to.library = from.library;
        to.systemClass = from.systemClass;
        to.boundType = from.boundType;
        to.elementType = from.elementType;
        to.lengths = from.lengths;
        to.text = from.text;
        for (const Member& m : from.members) to.members.push_back({m.name, m.type, relink(m.value)});
        for (const Value& e : from.elements) to.elements.push_back(relink(e));
    }
    return Value::ref(*top);
}

}  // namespace th::nrbf
