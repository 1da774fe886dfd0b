// Object templates: prepared objects described in data files (not in any
// scene) that World::instantiate copies into the scene.
//
// A template file holds one object: { "object": { "name": ..., "components": [...], "children": [...] } }
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/FieldCodec.h"

namespace th {

class Template {
public:
    /// The template in data file `path` (e.g. "templates/pawn.json"), loaded
    /// and checked once, then kept for the whole run. On a broken file
    /// returns nullptr and sets `error` to a message naming file and path.
    static const Template* load(const std::string& path, std::string* error = nullptr);
    /// A template made from JSON in code (tests, tools). Checked like a file.
    static std::unique_ptr<Template> fromJson(const Json& object, std::string name, std::string* error = nullptr);
    /// Forgets every cached template (tests that rewrite data files).
    static void clearCache();

    const std::string& path() const { return path_; }
    const Json& object() const { return object_; }  // the root object's description

private:
    friend class TemplateAccess;
    Template() = default;
    std::string path_;
    Json object_;
};

/// Template fields in data: the template file's data-relative path.
template <>
struct FieldCodec<const Template*> {
    static void read(const Template*& v, const Json& j, LoadContext& ctx);
    static Json write(const Template* const& v, DumpContext&) { return v ? Json(v->path()) : Json(nullptr); }
};

}  // namespace th
