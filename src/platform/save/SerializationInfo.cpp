/*
 * Adds typed members to a node when writing and looks them up by name when reading. The add
 * methods go through target(), which throws on an object opened for reading. The getters go
 * through member(), and those for primitives also through primitive(), so a missing name or a
 * wrong type ends in a FormatError naming the class and the member.
 */
#include "platform/save/SerializationInfo.h"

namespace th::nrbf {

// doc_ is set only by the writing constructor, so a null pointer here marks a reader.
Document& SerializationInfo::document() {
    if (!doc_) throw FormatError("a member list opened for reading cannot add members");
    return *doc_;
}

Node& SerializationInfo::target() {
    if (!object_) throw FormatError("a member list opened for reading cannot add members");
    return *object_;
}

// The declared type and the value's own type have to agree, here and in the two methods below: the
// writer refuses a primitive member where they differ.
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

// Derives the declared type from the node itself. A null has no node to ask, so it is declared as
// a plain object.
void SerializationInfo::addObject(std::string name, const Node* value) {
    if (!value) {
        target().addMember(std::move(name), TypeInfo::object(), Value::null());
        return;
    }
    TypeInfo type;
    switch (value->kind) {
        case Node::Kind::String: type.binaryType = BinaryType::String; break;
        case Node::Kind::Array:
            // Primitive arrays keep their element type in the declaration. Of the others, only
            // string arrays are told apart; the rest are declared as object arrays.
            if (value->elementType.binaryType == BinaryType::Primitive) {
                type = TypeInfo::primitiveArrayOf(value->elementType.primitive);
            } else {
                type.binaryType = value->elementType.binaryType == BinaryType::String ? BinaryType::StringArray
                                                                                      : BinaryType::ObjectArray;
            }
            break;
        case Node::Kind::Object:
            // The class name and library are recorded with the member, as the writer puts them
            // into the layout of the owning class.
            type.binaryType = value->systemClass ? BinaryType::SystemClass : BinaryType::Class;
            type.className = value->className;
            type.library = value->library;
            break;
    }
    target().addMember(std::move(name), std::move(type), Value::ref(*value));
}

const Member& SerializationInfo::member(std::string_view name) const {
    const Member* m = read_->findMember(name);
    if (!m) throw FormatError(read_->className + ": member '" + std::string(name) + "' is missing");
    return *m;
}

// The type must match exactly, with no conversion between number types: getInt32 on an Int16
// member throws even though the value would fit.
const Primitive& SerializationInfo::primitive(std::string_view name, PrimitiveType type) const {
    const Member& m = member(name);
    if (m.value.kind != Value::Kind::Primitive || m.value.primitive.type != type) {
        std::string found = m.value.kind == Value::Kind::Primitive ? primitiveTypeName(m.value.primitive.type)
                            : m.value.isNull()                     ? "null"
                                                                   : "an object";
        throw FormatError(read_->className + ": member '" + std::string(name) + "' holds " + found + ", expected " +
                          primitiveTypeName(type));
    }
    return m.value.primitive;
}

std::int32_t SerializationInfo::getInt32(std::string_view name) const {
    return primitive(name, PrimitiveType::Int32).asInt32();
}

float SerializationInfo::getSingle(std::string_view name) const {
    return primitive(name, PrimitiveType::Single).asSingle();
}

bool SerializationInfo::getBoolean(std::string_view name) const {
    return primitive(name, PrimitiveType::Boolean).asBoolean();
}

// Null is a valid result and is passed on, so callers have to test for it before they use the
// node. The reference points into the node being read.
const Value& SerializationInfo::getObject(std::string_view name) const {
    const Member& m = member(name);
    if (m.value.kind == Value::Kind::Primitive)
        throw FormatError(read_->className + ": member '" + std::string(name) + "' holds a " +
                          primitiveTypeName(m.value.primitive.type) + ", expected an object");
    return m.value;
}

}  // namespace th::nrbf
