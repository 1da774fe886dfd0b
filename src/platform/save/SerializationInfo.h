// The member list through which a record serialises itself by hand: when
// writing it appends (name, declared type, value) to the record's object in
// a Document; when reading it looks members up by name and type.
//
// Records grow between builds, so reading is lenient about names and strict
// about types: a member the stream lacks reads as the record's default, and
// members the reading build has no field for are kept (UnknownMembers) and
// written again with the record. A member present under its name with
// another type is damage and throws.
#pragma once

#include "platform/save/NrbfDocument.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace th::nrbf {

class SerializationInfo;

/// Members of a stream's object that the reading build has no field for,
/// copied with everything they refer to, so that a record read from a newer
/// build's file and written again still holds them. Copies share the kept
/// nodes, which never change.
class UnknownMembers {
public:
    bool empty() const { return members_.empty(); }
    /// Their names, in stream order.
    std::vector<std::string> names() const;
    /// Appends them to the object `info` writes, skipping names it already has.
    void addTo(SerializationInfo& info) const;

private:
    friend class SerializationInfo;
    std::shared_ptr<const Document> doc_;  // owns the nodes the members refer to
    std::vector<Member> members_;
};

/// Copies values from one document into another: the nodes a value refers
/// to and every node reached from them, once each for all the values one
/// copier copies, so references the values share stay shared and cycles
/// stay cycles. Works without recursion, however deep the chain.
class NodeCopier {
public:
    explicit NodeCopier(Document& into) : into_(&into) {}
    Value copy(const Value& value);

private:
    Node* copyOf(const Node& from);
    Document* into_;
    std::unordered_map<const Node*, Node*> copies_;
    std::vector<const Node*> pending_;
};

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

    /// The member's value, or `missing` when the stream has no member of
    /// that name; throws FormatError when it holds another type.
    std::int32_t getInt32(std::string_view name, std::int32_t missing) const;
    float getSingle(std::string_view name, float missing) const;
    bool getBoolean(std::string_view name, bool missing) const;
    /// The value of a member holding an object or null; null when missing.
    /// Throws FormatError when it holds a primitive.
    const Value& getObject(std::string_view name) const;
    /// Copies of the members whose names are not in `known`.
    UnknownMembers unknownMembers(std::initializer_list<std::string_view> known) const;

    /// "SaveData.PlayerData", for messages.
    const std::string& className() const { return read_->className; }

private:
    friend class UnknownMembers;
    /// The primitive member `name` of `type`; nullptr when missing.
    const Primitive* primitive(std::string_view name, PrimitiveType type) const;
    Node& target();

    Document* doc_ = nullptr;
    Node* object_ = nullptr;
    const Node* read_ = nullptr;
};

}  // namespace th::nrbf
