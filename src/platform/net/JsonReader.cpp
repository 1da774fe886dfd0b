/*
 * Text becomes a tree in parseJson, and the lookups then walk it without exceptions: jsonMember
 * turns an absent member or a non-object into nullptr, and jsonArray and jsonMemberText turn that
 * into an empty result.
 */
#include "platform/net/JsonReader.h"

namespace th {

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    // The throwing parse is used for its message; nothing escapes.
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

const Json* jsonMember(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

const Json& jsonArray(const Json& value, std::string_view key) {
    // Returned by reference, so it has to outlive the call; all callers share this one array.
    static const Json empty = Json::array();
    const Json* m = jsonMember(value, key);
    return m && m->is_array() ? *m : empty;
}

std::string jsonText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    return {};
}

std::string jsonMemberText(const Json& value, std::string_view key) {
    const Json* m = jsonMember(value, key);
    return m ? jsonText(*m) : std::string();
}

}  // namespace th
