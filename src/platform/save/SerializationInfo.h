// The member list through which a record serialises itself by hand: when
// writing it appends (name, declared type, value) to the record's object in
// a Document; when reading it looks members up by name and type.
#pragma once

#include "platform/save/NrbfDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace th::nrbf {

class SerializationInfo {
public:
    /// For writing: members are appended to `object`, which lives in `doc`.
    SerializationInfo(Document& doc, Node& object) : doc_(&doc), object_(&object), read_(&object) {}
    /// For reading: members are looked up in `object`.
    explicit SerializationInfo(const Node& object) : read_(&object) {}

    /// The document new nodes (lists, arrays) belong to. Writing only.
    Document& document();

    void addInt32(std::string name, std::int32_t value);
    void addSingle(std::string name, float value);
    void addBoolean(std::string name, bool value);
    /// A member declared as a general object: the node's own class is
    /// recorded as its type, or the general object type when it is null.
    void addObject(std::string name, const Node* value);

    /// The member's value; throws FormatError when it is missing or holds
    /// another type.
    std::int32_t getInt32(std::string_view name) const;
    float getSingle(std::string_view name) const;
    bool getBoolean(std::string_view name) const;
    /// The value of a member holding an object or null; throws when missing.
    const Value& getObject(std::string_view name) const;

    /// "SaveData.PlayerData", for messages.
    const std::string& className() const { return read_->className; }

private:
    const Primitive& primitive(std::string_view name, PrimitiveType type) const;
    const Member& member(std::string_view name) const;
    Node& target();

    Document* doc_ = nullptr;
    Node* object_ = nullptr;
    const Node* read_ = nullptr;
};

}  // namespace th::nrbf
