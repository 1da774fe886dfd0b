#include "platform/core/Template.h"

#include <map>

#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace th {
namespace {

struct CacheEntry {
    std::unique_ptr<Template> tmpl;  // null when the file is broken
    std::string error;
    bool checking = false;
};

std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}

// Builds the template once without waking anything, so that every error in
// it shows up when it is loaded rather than when it is first copied.
bool check(const Json& object, const std::string& name, std::string& error) {
    BuildOptions opt;
    opt.file = name;
    opt.wake = false;
    try {
        GameObject* o = buildObject(object, opt);
        world().destroyImmediate(o);
        return true;
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

class TemplateAccess {
public:
    static std::unique_ptr<Template> make(std::string path, Json object) {
        auto t = std::unique_ptr<Template>(new Template());
        t->path_ = std::move(path);
        t->object_ = std::move(object);
        return t;
    }
};

const Template* Template::load(const std::string& path, std::string* error) {
    auto& c = cache();
    auto it = c.find(path);
    if (it != c.end()) {
        if (error) *error = it->second.error;
        return it->second.tmpl.get();
    }
    CacheEntry& entry = c[path];
    Json file;
    try {
        file = readDataFile(path);
    } catch (const DataError& e) {
        entry.error = e.what();
        if (error) *error = entry.error;
        return nullptr;
    }
    if (!file.is_object() || !file.contains("object") || !file["object"].is_object()) {
        entry.error = path + ": /: a template file holds {\"object\": {...}}";
        if (error) *error = entry.error;
        return nullptr;
    }
    // Stored before the check: a template that refers to itself (or a cycle
    // of templates) finds its own entry instead of loading forever.
    entry.tmpl = TemplateAccess::make(path, file["object"]);
    entry.checking = true;
    std::string problem;
    bool ok = check(entry.tmpl->object(), path, problem);
    CacheEntry& again = cache()[path];
    again.checking = false;
    if (!ok) {
        again.tmpl.reset();
        again.error = problem;
    }
    if (error) *error = again.error;
    return again.tmpl.get();
}

std::unique_ptr<Template> Template::fromJson(const Json& object, std::string name, std::string* error) {
    auto t = TemplateAccess::make(name, object);
    std::string problem;
    if (!check(t->object(), name, problem)) {
        if (error) *error = problem;
        return nullptr;
    }
    return t;
}

void Template::clearCache() { cache().clear(); }

void FieldCodec<const Template*>::read(const Template*& v, const Json& j, LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected a template file name");
    std::string error;
    v = Template::load(j.get<std::string>(), &error);
    if (!v) ctx.fail("template " + j.get<std::string>() + " is broken: " + error);
}

}  // namespace th
