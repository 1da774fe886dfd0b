/*
 * Turns parsed JSON into live objects and back. A builder walks the description and creates
 * objects and components, queueing each component's fields; once the whole tree exists it loads
 * the queue, so a reference may point forward, and waking comes last, if the options ask for it. A
 * failure before waking destroys what was created and passes the exception on. Dumping writes the
 * same format with fresh ids, so its result can be built again as a copy. Reading a data file
 * first looks for contents offered earlier under the full path, then goes to disk.
 */
#include "platform/core/SceneLoader.h"

#include <cmath>
#include <map>
#include <memory>

#include "platform/core/FieldCodec.h"
#include "platform/core/Files.h"
#include "platform/core/JsonBounds.h"
#include "platform/core/Paths.h"
#include "platform/core/Template.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/core/World_internal.h"

namespace th {
namespace {

// Parsed files waiting to be picked up, keyed by full path. An entry leaves the map when it is
// taken.
std::map<std::string, Json>& offered() {
    static std::map<std::string, Json> files;
    return files;
}

// Objects of one file share an id scope ("#id" references).
struct Scope {
    std::string file;
    std::map<std::string, GameObject*> ids;
};

// The fields of one component, held back until all ids are known. The JSON is pointed to and not
// copied, so the description must outlive readAllFields. The path and object label are copies,
// because the guards that set them have unwound by the time the fields are read.
struct PendingFields {
    Component* component;
    const Json* fields;
    std::shared_ptr<Scope> scope;
    std::vector<std::string> path;
    std::string object;
};

// How messages name the object described by `j`.
std::string objectLabel(const Json& j) {
    // The label is made before the name has been checked, so a name that is not a string is shown
    // as its raw JSON instead of failing here.
    if (!j.is_object() || !j.contains("name")) return "";
    const Json& name = j["name"];
    return name.is_string() ? Json(name.get<std::string>()).dump() : name.dump();
}

// Sets the object messages name for the lifetime of the guard.
struct ObjectStep {
    LoadContext& ctx;
    std::string previous;
    // The old label is moved out before the body stores the new one. The destructor puts it back,
    // so after a child is built, messages name the parent again.
    ObjectStep(LoadContext& c, std::string label) : ctx(c), previous(std::move(c.object)) {
        ctx.object = std::move(label);
    }
    ~ObjectStep() { ctx.object = std::move(previous); }
    ObjectStep(const ObjectStep&) = delete;
    ObjectStep& operator=(const ObjectStep&) = delete;
};

// Counts one level of nesting for the lifetime of the guard.
struct NestingStep {
    int& depth;
    NestingStep(int& d, int max, LoadContext& ctx) : depth(d) {
        // A constructor that throws gets no destructor call, so the count is taken back by hand
        // before failing. With a limit of 64, the 65th level raises the count to 65, returns it to
        // 64 and fails.
        if (++depth > max) {
            --depth;
            ctx.fail("objects nested more than " + std::to_string(max) + " deep");
        }
    }
    ~NestingStep() { --depth; }
    NestingStep(const NestingStep&) = delete;
    NestingStep& operator=(const NestingStep&) = delete;
};

}  // namespace

class SceneBuilder {
public:
    // Keeps a reference to the options, which must outlive the builder.
    explicit SceneBuilder(const BuildOptions& o) : opt_(o) {}

    // Phase 1: objects and components; phase 2: fields (every id is known by
    // then); phase 3: awake/onEnable, in creation order.
    GameObject* buildRoot(const Json& object, const std::shared_ptr<Scope>& scope, LoadContext& ctx) {
        GameObject* root = nullptr;
        try {
            root = build(object, opt_.parent, scope, ctx);
            // Replaces the pose from the description. It uses setPosition and setRotation, where
            // the file's own values go through the local setters.
            if (opt_.overridePose) {
                root->transform().setPosition(opt_.position);
                root->transform().setRotation(opt_.rotation);
            }
            readAllFields();
        } catch (...) {
            discard();
            throw;
        }
        return root;
    }

    // Builds every entry before any field is read, so the first object of a scene can refer to the
    // last. The index step puts the entry's place in the list into the message path.
    void buildList(const Json& objects, const std::shared_ptr<Scope>& scope, LoadContext& ctx) {
        try {
            for (std::size_t i = 0; i < objects.size(); ++i) {
                LoadContext::Step step(ctx, std::to_string(i));
                roots_.push_back(build(objects[i], opt_.parent, scope, ctx));
            }
            readAllFields();
        } catch (...) {
            discard();
            throw;
        }
    }

    void wake() {
        // Waking runs hooks, which may destroy a root that is still waiting its turn. The list is
        // therefore copied into Refs, and each is tested just before use.
        std::vector<Ref<GameObject>> roots(roots_.begin(), roots_.end());
        for (auto& r : roots) {
            if (r) detail::WorldInternal::wake(world(), r.get());
        }
    }

    // Top-level objects in file order. buildList fills this itself, while buildRoot leaves it
    // alone and its caller adds the root.
    std::vector<GameObject*> roots_;

private:
    // Creates one object and, by recursion, its children. Fields are only queued here, and nothing
    // is woken. The context's fail does not return, so the code after a failed check can rely on
    // what was checked.
    GameObject* build(const Json& j, GameObject* parent, const std::shared_ptr<Scope>& scope, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("expected an object description");
        ObjectStep named(ctx, objectLabel(j));
        // Decided before the nesting count and the key check: an instance has its own set of keys,
        // and the template's root comes back through this method and is counted then.
        if (j.contains("template")) return buildInstance(j, parent, scope, ctx);
        // Each level costs stack while it is built, copied and destroyed.
        NestingStep nested(nesting_, kMaxNesting, ctx);
        static const char* kKeys[] = {"name",     "id",       "tag",   "layer",      "active",
                                      "position", "rotation", "scale", "components", "children"};
        checkKeys(j, kKeys, std::size(kKeys), ctx);

        std::string name = "GameObject";
        if (j.contains("name")) {
            LoadContext::Step step(ctx, "name");
            FieldCodec<std::string>::read(name, j["name"], ctx);
        }
        GameObject* o = world().create(std::move(name));
        o->loading_ = true;
        // Recorded straight after creation, so that a failure in any later step still lets discard
        // find the object.
        created_.emplace_back(o);
        if (parent) o->transform().setParent(&parent->transform(), false);
        // The scene in the options counts only for an object without a parent; otherwise the
        // parent's scene is taken over.
        o->setScene(parent ? parent->scene() : opt_.scene);
        applyCommon(j, o, scope, ctx);
        if (j.contains("tag")) {
            LoadContext::Step step(ctx, "tag");
            FieldCodec<std::string>::read(o->tag, j["tag"], ctx);
        }
        if (j.contains("layer")) {
            LoadContext::Step step(ctx, "layer");
            int layer = detail::readInt(j["layer"], ctx);
            if (layer < 0 || layer > 31) ctx.fail("layers are 0 to 31");
            o->setLayer(layer);
        }
        if (j.contains("components")) {
            LoadContext::Step step(ctx, "components");
            const Json& comps = j["components"];
            if (!comps.is_array()) ctx.fail("expected an array of components");
            for (std::size_t i = 0; i < comps.size(); ++i) {
                LoadContext::Step s2(ctx, std::to_string(i));
                addComponent(o, comps[i], scope, ctx);
            }
        }
        if (j.contains("children")) {
            LoadContext::Step step(ctx, "children");
            const Json& kids = j["children"];
            if (!kids.is_array()) ctx.fail("expected an array of objects");
            for (std::size_t i = 0; i < kids.size(); ++i) {
                LoadContext::Step s2(ctx, std::to_string(i));
                // Children share the scope and context of their parent, so an id must be unique
                // across the whole file and not just among siblings.
                build(kids[i], o, scope, ctx);
            }
        }
        return o;
    }

    // An instance of a template file, with its root's name, pose and fields
    // overridden by the instance.
    GameObject* buildInstance(const Json& j, GameObject* parent, const std::shared_ptr<Scope>& scope,
                              LoadContext& ctx) {
        // Tag, layer, components and children are not accepted beside "template"; those come from
        // the template file. Component fields can be changed through "set".
        static const char* kKeys[] = {"template", "name", "id", "active", "position", "rotation", "scale", "set"};
        checkKeys(j, kKeys, std::size(kKeys), ctx);
        const Template* t = nullptr;
        {
            LoadContext::Step step(ctx, "template");
            FieldCodec<const Template*>::read(t, j["template"], ctx);
            if (!t) ctx.fail("expected a template file name");
        }
        // The nesting count alone cannot stop every loop: if a template's root is itself an
        // instance, build returns here before counting a level. This counter bounds such chains,
        // letting 32 open templates through and failing on the 33rd.
        if (++depth_ > kMaxTemplateDepth) ctx.fail("templates nested too deeply (a template containing itself?)");
        // Each instance gets its own id scope. Two instances of one template can both hold an id
        // "door" without a clash, and references inside each find their own object.
        auto inner = std::make_shared<Scope>();
        inner->file = t->path();
        LoadContext innerCtx;
        innerCtx.file = t->path();
        innerCtx.findObject = resolver(inner);
        innerCtx.object = ctx.object;
        GameObject* o = build(t->object(), parent, inner, innerCtx);
        --depth_;
        if (j.contains("name")) {
            LoadContext::Step step(ctx, "name");
            FieldCodec<std::string>::read(o->name, j["name"], ctx);
        }
        // Runs after the template's root is complete, so values given by the instance replace the
        // template's. The id goes into the outer scope, which lets the surrounding file refer to
        // this root even if the template gave it another id.
        applyCommon(j, o, scope, ctx);
        if (j.contains("set")) {
            LoadContext::Step step(ctx, "set");
            const Json& set = j["set"];
            if (!set.is_object()) ctx.fail("expected { \"ComponentType\": { fields } }");
            for (auto it = set.begin(); it != set.end(); ++it) {
                LoadContext::Step s2(ctx, it.key());
                Component* target = nullptr;
                for (const auto& c : o->components()) {
                    // Takes the first component of that type; if the root has two of the same
                    // type, "set" reaches only the earlier one.
                    if (c->type() && c->type()->name == it.key()) {
                        target = c.get();
                        break;
                    }
                }
                if (!target) ctx.fail("the template's root has no component " + it.key());
                if (!it.value().is_object()) ctx.fail("expected an object of fields");
                // Queued behind the template's own fields, so these are loaded later and win: a
                // speed of 2 in the template and 5 in "set" ends as 5. The outer scope is stored,
                // so "#id" here refers to the instance's file.
                pending_.push_back({target, &it.value(), scope, ctx.path, ctx.object});
            }
        }
        return o;
    }

    // Handles the keys that plain objects and instances share. An absent key changes nothing,
    // which is how an instance keeps the pose and active state of its template.
    void applyCommon(const Json& j, GameObject* o, const std::shared_ptr<Scope>& scope, LoadContext& ctx) {
        if (j.contains("id")) {
            LoadContext::Step step(ctx, "id");
            if (!j["id"].is_string() || j["id"].get<std::string>().empty()) ctx.fail("expected a non-empty id");
            std::string id = j["id"].get<std::string>();
            // emplace does not overwrite, so a repeated id is reported and the first holder stays
            // in the map.
            if (!scope->ids.emplace(id, o).second) ctx.fail("id \"" + id + "\" is used twice in this file");
        }
        if (j.contains("active")) {
            LoadContext::Step step(ctx, "active");
            bool active = true;
            FieldCodec<bool>::read(active, j["active"], ctx);
            o->setActive(active);
        }
        if (j.contains("position")) {
            LoadContext::Step step(ctx, "position");
            Vec3 p;
            FieldCodec<Vec3>::read(p, j["position"], ctx);
            // The limit itself is allowed; only a larger distance on an axis, in either direction,
            // is refused.
            if (std::fabs(p.x) > kMaxSceneCoordinate || std::fabs(p.y) > kMaxSceneCoordinate ||
                std::fabs(p.z) > kMaxSceneCoordinate) {
                ctx.fail("a position must lie within " + std::to_string(static_cast<long>(kMaxSceneCoordinate)) +
                         " world units of the origin on each axis (the physics world's bounds), not " +
                         j["position"].dump());
            }
            o->transform().setLocalPosition(p);
        }
        if (j.contains("rotation")) {
            LoadContext::Step step(ctx, "rotation");
            Quat q;
            FieldCodec<Quat>::read(q, j["rotation"], ctx);
            o->transform().setLocalRotation(q);
        }
        if (j.contains("scale")) {
            LoadContext::Step step(ctx, "scale");
            Vec3 s;
            // A single number scales all axes, so 2 gives (2, 2, 2). An array of two leaves depth
            // unscaled, so [2, 3] gives (2, 3, 1).
            if (j["scale"].is_number()) {
                float f = detail::readNumber(j["scale"], ctx);
                s = {f, f, f};
            } else {
                FieldCodec<Vec3>::read(s, j["scale"], ctx);
                if (j["scale"].size() == 2) s.z = 1;
            }
            o->transform().setLocalScale(s);
        }
    }

    // Attaches the component at once, so that "set" can find it by type, and leaves its fields for
    // readAllFields.
    void addComponent(GameObject* o, const Json& j, const std::shared_ptr<Scope>& scope, LoadContext& ctx) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            ctx.fail("expected a component { \"type\": \"Name\", \"fields\": { ... } }");
        }
        static const char* kKeys[] = {"type", "enabled", "fields"};
        checkKeys(j, kKeys, std::size(kKeys), ctx);
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::instance().byName(typeName);
        if (!info) ctx.fail("unknown component type \"" + typeName + "\"");
        // A type can be registered without a create function; it is known by name but cannot be
        // built from a file.
        if (!info->create) ctx.fail("component type \"" + typeName + "\" cannot be created from data");
        Component* c = o->attach(info->create(), info, info->hooks, false);
        if (j.contains("enabled")) {
            LoadContext::Step step(ctx, "enabled");
            bool enabled = true;
            FieldCodec<bool>::read(enabled, j["enabled"], ctx);
            // Written straight to the member, so the change of structure has to be announced
            // separately.
            c->enabled_ = enabled;
            detail::structureChanged();
        }
        if (j.contains("fields")) {
            LoadContext::Step step(ctx, "fields");
            if (!j["fields"].is_object()) ctx.fail("expected an object of fields");
            pending_.push_back({c, &j["fields"], scope, ctx.path, ctx.object});
        }
    }

    // Entries may come from different files, so each gets a fresh context with its own file, path
    // and id scope. Loading must not add to pending_, since that would break the running loop.
    void readAllFields() {
        for (auto& p : pending_) {
            LoadContext ctx;
            ctx.file = p.scope->file;
            ctx.path = p.path;
            ctx.object = p.object;
            ctx.findObject = resolver(p.scope);
            // Has a value for every entry: addComponent attaches with a type, and "set" picks only
            // components that have one.
            const TypeInfo* info = p.component->type();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                LoadContext::Step step(ctx, it.key());
                const FieldInfo* f = info->findField(it.key());
                if (!f && info->ignores(it.key())) continue;  // a key of older files
                if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + info->name);
                f->load(*p.component, info->name, it.value(), ctx);
            }
        }
        pending_.clear();
    }

    // Makes the lookup for references within one file. The function holds the scope by shared
    // pointer, so the ids live as long as it does. A reference that cannot be resolved gives null,
    // and the caller decides what that means.
    static std::function<GameObject*(const Json&)> resolver(const std::shared_ptr<Scope>& scope) {
        return [scope](const Json& ref) -> GameObject* {
            if (ref.is_string()) {
                const std::string s = ref.get<std::string>();
                // A lone "#" is too short to name anything; "#door" looks up "door".
                if (s.size() < 2 || s[0] != '#') return nullptr;
                auto it = scope->ids.find(s.substr(1));
                return it == scope->ids.end() ? nullptr : it->second;
            }
            // A live object outside a copied hierarchy.
            if (ref.is_object() && ref.contains("$object") && ref["$object"].is_array() && ref["$object"].size() == 2) {
                ObjectId id{ref["$object"][0].get<std::uint32_t>(), ref["$object"][1].get<std::uint32_t>()};
                // The cast gives null both for an id that resolves to nothing and for an object of
                // another class.
                return dynamic_cast<GameObject*>(Object::resolve(id));
            }
            return nullptr;
        };
    }

    // Refuses keys outside the list, so a misspelt key stops the load instead of being silently
    // ignored.
    static void checkKeys(const Json& j, const char* const* keys, std::size_t n, LoadContext& ctx) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (it.key() == keys[i]) {
                    known = true;
                    break;
                }
            }
            if (!known) {
                LoadContext::Step step(ctx, it.key());
                ctx.fail("unknown key \"" + it.key() + "\"");
            }
        }
    }

    // A failed build leaves nothing behind. Nothing was woken, so no hooks run.
    void discard() {
        // Goes backwards because parents are created before their children, so children are
        // destroyed first. A Ref that has become empty is skipped.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            if (GameObject* o = it->get()) world().destroyImmediate(o);
        }
        created_.clear();
        roots_.clear();
    }

    static constexpr int kMaxTemplateDepth = 32;
    static constexpr int kMaxNesting = 64;  // objects within objects, across templates too
    const BuildOptions& opt_;
    std::vector<Ref<GameObject>> created_;
    std::vector<PendingFields> pending_;
    int depth_ = 0;
    int nesting_ = 0;
};

// Accepts only "objects" and "name" at the top level; the name is allowed but not used here.
std::vector<GameObject*> buildSceneObjects(const Json& scene, const BuildOptions& options) {
    LoadContext ctx;
    ctx.file = options.file;
    if (!scene.is_object()) ctx.fail("a scene file holds {\"objects\": [...]}");
    for (auto it = scene.begin(); it != scene.end(); ++it) {
        if (it.key() != "objects" && it.key() != "name") {
            LoadContext::Step step(ctx, it.key());
            ctx.fail("unknown key \"" + it.key() + "\"");
        }
    }
    if (!scene.contains("objects") || !scene["objects"].is_array()) ctx.fail("a scene file holds {\"objects\": [...]}");
    auto scope = std::make_shared<Scope>();
    scope->file = options.file;
    // No lookup is offered while objects are being created, as the ids are still incomplete.
    // readAllFields makes its own contexts with a working one.
    ctx.findObject = nullptr;
    SceneBuilder b(options);
    LoadContext::Step step(ctx, "objects");
    b.buildList(scene["objects"], scope, ctx);
    if (options.wake) b.wake();
    return b.roots_;
}

GameObject* buildObject(const Json& object, const BuildOptions& options) {
    LoadContext ctx;
    ctx.file = options.file;
    auto scope = std::make_shared<Scope>();
    scope->file = options.file;
    SceneBuilder b(options);
    GameObject* root = b.buildRoot(object, scope, ctx);
    // buildRoot does not record the root, and wake goes through roots_ only.
    b.roots_.push_back(root);
    if (options.wake) b.wake();
    return root;
}

// Works in two passes: the first numbers every object, the second writes them. A field can thus
// refer to an object that is written later.
Json dumpObject(const GameObject& root) {
    // Ids for every object of the hierarchy, in depth-first order.
    std::map<const GameObject*, std::string> ids;
    std::function<void(const GameObject&)> number = [&](const GameObject& o) {
        // Built by append: GCC 12 warns falsely (-Wrestrict) on "o" + string.
        std::string id = "o";
        // The size is read before the new entry is added, so the root becomes "o0" and the next
        // object "o1".
        id += std::to_string(ids.size());
        ids[&o] = id;
        for (const GameObject* c : o.children()) number(*c);
    };
    number(root);
    DumpContext ctx;
    // An object inside the hierarchy is written as "#o2", so a rebuilt copy points at its own
    // counterpart. One outside is written as index and generation, which resolver turns back into
    // the same live object.
    ctx.objectRef = [&](const GameObject* o) -> Json {
        auto it = ids.find(o);
        if (it != ids.end()) {
            std::string ref = "#";
            ref += it->second;
            return ref;
        }
        return Json{{"$object", {o->id().index, o->id().generation}}};
    };
    std::function<Json(const GameObject&)> dump = [&](const GameObject& o) {
        Json j;
        j["name"] = o.name;
        j["id"] = ids[&o];
        if (!o.tag.empty()) j["tag"] = o.tag;
        if (o.layer() != 0) j["layer"] = o.layer();
        if (!o.activeSelf()) j["active"] = false;
        Vec3 p = o.transform().localPosition();
        Vec3 e = o.transform().localEulerAngles();
        Vec3 s = o.transform().localScale();
        j["position"] = {p.x, p.y, p.z};
        j["rotation"] = {e.x, e.y, e.z};
        j["scale"] = {s.x, s.y, s.z};
        Json comps = Json::array();
        for (const auto& c : o.components()) {
            const TypeInfo* info = c->type();
            if (!info || !info->create) continue;  // not registered: cannot be rebuilt
            Json cj;
            cj["type"] = info->name;
            if (!c->enabled()) cj["enabled"] = false;
            Json fields = Json::object();
            for (const auto& f : info->fields) fields[f.name] = f.write(*c, ctx);
            cj["fields"] = std::move(fields);
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        if (!o.children().empty()) {
            Json kids = Json::array();
            for (const GameObject* c : o.children()) kids.push_back(dump(*c));
            j["children"] = std::move(kids);
        }
        return j;
    };
    return dump(root);
}

// Throws DataError if the file is missing, unreadable, too large, too deeply nested or not valid
// JSON. Messages use the relative path the caller gave.
Json readDataFile(const std::string& relativePath) {
    std::string full = findDataFile(relativePath);
    if (full.empty()) {
        std::string folders;
        for (const auto& f : dataSearchPath()) folders += (folders.empty() ? "" : ", ") + f;
        throw DataError(relativePath + ": file not found in the data folders (" + folders + ")");
    }
    // Offers are keyed by the full path, so the search has to come first. Taking one uses it up,
    // and the next read of the same file goes to disk unless it is offered again.
    if (Json ready; takeOfferedDataFile(full, ready)) return ready;
    std::string text, error;
    if (!readRegularFile(full, text, error, kMaxDataFileBytes)) throw DataError(relativePath + ": " + error);
    // Checked on the raw text, before a deeply nested tree can be built from it.
    if (std::string deep = jsonDepthProblem(text); !deep.empty())
        throw DataError(relativePath + ": not read: its JSON is " + deep);
    // With exceptions off, bad input yields a discarded value, which is tested next.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        // Parse again with exceptions on for the position of the fault.
        try {
            Json again = Json::parse(text);
        } catch (const Json::parse_error& e) {
            throw DataError(relativePath + ": not valid JSON: " + e.what());
        }
        throw DataError(relativePath + ": not valid JSON");
    }
    return j;
}

// A second offer for the same path replaces the first.
void offerDataFile(const std::string& fullPath, Json contents) { offered()[fullPath] = std::move(contents); }

// Moves the contents out and forgets the entry. When nothing was offered, the output is left
// untouched.
bool takeOfferedDataFile(const std::string& fullPath, Json& out) {
    auto it = offered().find(fullPath);
    if (it == offered().end()) return false;
    out = std::move(it->second);
    offered().erase(it);
    return true;
}

void dropOfferedDataFiles() { offered().clear(); }

}  // namespace th
