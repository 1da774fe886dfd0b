/*
 * Owns the scene objects and drives their lives: creation, waking, start, per-frame hooks,
 * routines, destruction and scene replacement. Objects and components sit in flat arrays in
 * creation order, and each stores its own index there. Destruction empties slots and a later
 * compaction closes the gaps, so loops by index survive hooks that create or destroy. Hooks can
 * run arbitrary code, so lists are copied into Refs or walked by index, and pointers are rechecked
 * after a call. destroy and loadScene just record a request, which flushDestroyQueue and
 * performPendingSceneLoad carry out later.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Settings.h"
#include "platform/core/Template.h"
#include "platform/core/TypeRegistry.h"

namespace th {

World& world() {
    Engine* e = Engine::current();
    TH_ASSERT(
        e,
        "th::world() is the world of the running th::Engine: create the Engine before making, finding or destroying objects");
    return e->world();
}

World::World() {
    activeScene_.handle = newSceneHandle();
    activeScene_.name = "Untitled";
}

// Objects go first, while the other members still exist for their hooks to use. Their teardown
// also stops their routines, so the loop frees the coroutine frames that are left.
World::~World() {
    destroyAllObjects();
    for (auto& r : routines_) {
        if (r.handle) r.handle.destroy();
    }
}

void World::destroyAllObjects() {
    // Everything goes, survivors too, with their onDestroy hooks; hooks may
    // make new objects, so run until none is left.
    for (int pass = 0; pass < 8 && liveObjects_ > 0; ++pass) {
        // The size is read again on each step because a hook may append objects. Roots alone are
        // passed on, since teardown reaches the children through them.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            GameObject* o = objects_[i].get();
            if (o && !o->parent_) destroyImmediate(o);
        }
        compact();
    }
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
}

// --- objects -------------------------------------------------------------------

GameObject* World::create(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* o = owned.get();
    o->name = std::move(name);
    o->scene_ = activeScene_.handle;
    registerObject(std::move(owned));
    if (parent) o->transform().setParent(&parent->transform(), false);
    return o;
}

// Takes ownership and appends, which keeps objects_ in the creation order that the searches
// promise. worldIndex_ must match the slot, because destroyImmediate uses it to find the entry
// without a search.
void World::registerObject(std::unique_ptr<GameObject> object) {
    object->worldIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    ++liveObjects_;
}

// The counter is shared by all worlds, so a type has the same slot number in every world and
// typeMatches_ is indexed by it.
std::size_t World::newTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

void World::registerComponent(Component* c) {
    c->worldIndex_ = components_.size();
    components_.push_back(c);
    componentsChanged();
    pendingStart_.emplace_back(c);
}

// Runs awake once in a component's life, then onEnable if it is enabled on an active object. Both
// flags are set before their hook, so a nested call from inside the hook does not run it twice.
void World::activateComponent(Component* c) {
    Ref<Component> ref(c);
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
        // awake may destroy its own component, and then c no longer points to anything.
        if (!ref) return;
    }
    if (c->enabled_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->onEnable();
    }
}

// Calls onDisable just for components whose onEnable ran, so the two hooks stay paired.
void World::deactivateComponent(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
}

// Wakes parents before children. loading_ is cleared first, as startPendingComponents holds back
// components whose object still has it set.
void World::wake(GameObject* object) {
    Ref<GameObject> ref(object);
    object->loading_ = false;
    for (GameObject* child : object->children_) child->loading_ = false;
    if (object->activeInHierarchy_) {
        // A copy of Refs, because awake and onEnable may add or remove components; one destroyed
        // by an earlier hook reads as empty and is skipped.
        std::vector<Ref<Component>> comps(object->components_.size());
        for (std::size_t i = 0; i < comps.size(); ++i) comps[i] = object->components_[i].get();
        for (auto& c : comps) {
            if (c) activateComponent(c.get());
        }
    }
    if (!ref) return;
    std::vector<Ref<GameObject>> kids(object->children_.begin(), object->children_.end());
    for (auto& k : kids) {
        if (k) wake(k.get());
    }
}

void World::destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    // The flag turns a second request into a no-op and hides the object from the tag and name
    // searches at once, although it lives until the queue is flushed.
    object->destroyPending_ = true;
    destroyQueue_.emplace_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    componentDestroyQueue_.emplace_back(component);
}

// Disables a hierarchy and lists it parents first: for A with children B and C, where B has child
// D, doomed becomes A, B, D, C. tearingDown_ stops a hook from starting the same teardown again.
void World::teardown(GameObject* object, std::vector<GameObject*>& doomed) {
    if (object->tearingDown_) return;
    object->tearingDown_ = true;
    object->destroyPending_ = true;
    doomed.push_back(object);
    for (auto& c : object->components_) {
        deactivateComponent(c.get());
        stopRoutines(c.get());
    }
    // Copied because an onDisable hook further down may change the child list during the walk.
    std::vector<GameObject*> kids = object->children_;
    for (GameObject* k : kids) teardown(k, doomed);
}

void World::destroyImmediate(GameObject* object) {
    if (!object || object->tearingDown_) return;
    // First every onDisable and onDestroy of the hierarchy, while all of it
    // still exists, then the objects go.
    std::vector<GameObject*> doomed;
    teardown(object, doomed);
    for (GameObject* o : doomed) {
        for (auto& c : o->components_) {
            // A component that never had awake gets no onDestroy either.
            if (c->awoken_) c->onDestroy();
        }
    }
    if (GameObject* p = object->parent_) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    }
    for (GameObject* o : doomed) {
        // Slots are emptied, not erased, so the indexes stored in other components stay right.
        // This has to precede the reset below, which frees the components along with their object.
        for (auto& c : o->components_) components_[c->worldIndex_] = nullptr;
        // The cached type matches hold raw pointers, so the version must change before the next
        // search or it would return freed components.
        componentsChanged();
        std::size_t index = o->worldIndex_;
        objects_[index].reset();
        --liveObjects_;
    }
    needsCompact_ = true;
}

void World::destroyImmediate(Component* c) {
    if (!c || !c->owner_) return;
    GameObject* o = c->owner_;
    Ref<Component> ref(c);
    deactivateComponent(c);
    stopRoutines(c);
    // onDisable, and onDestroy below, may destroy this component or its whole object, so the Ref
    // is tested after each before c is touched again.
    if (!ref) return;
    if (c->awoken_) c->onDestroy();
    if (!ref) return;
    components_[c->worldIndex_] = nullptr;
    componentsChanged();
    auto& list = o->components_;
    // Looked up after the hooks, since they may have changed the owner's list and moved its
    // entries.
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
    needsCompact_ = true;
}

void World::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the root because replaceScene decides by root whether a hierarchy stays.
    // Scene handles count up from 1, so none equals this value.
    object->root()->setScene(kDontDestroyScene);
}

void World::flushDestroyQueue() {
    // Destroys may queue more destroys (onDestroy hooks); run until quiet.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queue is moved out before the loop, so requests made by hooks land in the member and
        // are handled in the next round instead of growing the vector being walked.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& c : comps) {
            if (c) destroyImmediate(c.get());
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : objs) {
            if (o) destroyImmediate(o.get());
        }
    }
    if (needsCompact_) compact();
}

// Closes the gaps in both arrays without changing the order: slots A, null, B, null, C become A,
// B, C with indexes 0, 1, 2. The type caches stay valid, as they hold pointers and not indexes.
void World::compact() {
    needsCompact_ = false;
    std::size_t w = 0;
    for (std::size_t r = 0; r < objects_.size(); ++r) {
        if (!objects_[r]) continue;
        if (w != r) objects_[w] = std::move(objects_[r]);
        objects_[w]->worldIndex_ = w;
        ++w;
    }
    objects_.resize(w);
    w = 0;
    for (std::size_t r = 0; r < components_.size(); ++r) {
        Component* c = components_[r];
        if (!c) continue;
        components_[w] = c;
        c->worldIndex_ = w;
        ++w;
    }
    components_.resize(w);
}

// --- templates -----------------------------------------------------------------

GameObject* World::instantiate(const Template* original, Vec3 position, Quat rotation, Transform* parent) {
    if (!original) return nullptr;
    BuildOptions opt;
    opt.file = original->path();
    // The parent's scene wins over the active one, so a copy placed under a survivor belongs to
    // the survivor's scene.
    opt.scene = parent ? parent->gameObject().scene() : activeScene_.handle;
    opt.parent = parent ? &parent->gameObject() : nullptr;
    opt.overridePose = true;
    opt.position = position;
    opt.rotation = rotation;
    try {
        return buildObject(original->object(), opt);
    } catch (const DataError& e) {
        logError(e.what());
        return nullptr;
    }
}

GameObject* World::instantiate(GameObject* original, Vec3 position, Quat rotation, Transform* parent) {
    if (!original) return nullptr;
    // The live object is written out as data and built again like a template, so the copy has no
    // link to the original.
    Json copy = dumpObject(*original);
    BuildOptions opt;
    opt.file = "copy of " + original->name;
    opt.scene = parent ? parent->gameObject().scene() : activeScene_.handle;
    opt.parent = parent ? &parent->gameObject() : nullptr;
    opt.overridePose = true;
    opt.position = position;
    opt.rotation = rotation;
    try {
        return buildObject(copy, opt);
    } catch (const DataError& e) {
        logError(e.what());
        return nullptr;
    }
}

// --- searches ------------------------------------------------------------------

GameObject* World::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_) {
        if (o && !o->destroyPending_ && o->activeInHierarchy_ && o->tag == tag) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (o && !o->destroyPending_ && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
    }
    return out;
}

GameObject* World::find(std::string_view nameOrPath) const {
    std::size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& o : objects_) {
            if (o && !o->destroyPending_ && o->activeInHierarchy_ && o->name == nameOrPath) return o.get();
        }
        return nullptr;
    }
    // For "Canvas/Panel/Score" the slash is at 6, so the root name is "Canvas" and "Panel/Score"
    // is looked up below it. If one root of that name has no active match, the next one is tried.
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (const auto& o : objects_) {
        if (!o || o->parent_ || o->destroyPending_ || o->name != rootName) continue;
        if (Transform* t = o->transform().find(nameOrPath.substr(slash + 1))) {
            if (t->gameObject().activeInHierarchy()) return &t->gameObject();
        }
    }
    return nullptr;
}

// --- messages ------------------------------------------------------------------

int World::sendMessage(GameObject* target, std::string_view method, const std::any& arg, SendMode mode) {
    if (!target) return 0;
    // Refs, because a called operation may destroy components further down the list.
    std::vector<Ref<Component>> comps;
    comps.reserve(target->components_.size());
    for (const auto& c : target->components_) comps.emplace_back(c.get());
    int receivers = 0;
    for (auto& ref : comps) {
        Component* c = ref.get();
        if (!c || !c->type_) continue;
        const MethodInfo* m = c->type_->findMethod(method);
        if (!m) continue;
        // Counted before the call, so an argument of the wrong type logs its own message and not
        // the one about a missing receiver as well.
        ++receivers;
        if (!m->call(*c, arg)) {
            logError("message " + std::string(method) + " to \"" + target->name + "\": argument of the wrong type");
        }
    }
    if (receivers == 0 && mode == SendMode::RequireReceiver) {
        logError("message " + std::string(method) + " has no receiver on \"" + target->name + "\"");
    }
    return receivers;
}

// --- routines ------------------------------------------------------------------

RoutineHandle World::startRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    // Shared between the routine's entry and the handle given to the caller, so the caller can
    // still read it after the entry is gone.
    auto running = std::make_shared<bool>(true);
    // Run synchronously up to the first suspension, as a call would.
    h.resume();
    if (h.promise().done) {
        h.destroy();
        *running = false;
        return RoutineHandle(running);
    }
    routines_.push_back({Ref<Component>(owner), h, running});
    return RoutineHandle(running);
}

void World::stopRoutines(Component* owner) {
    for (auto& r : routines_) {
        if (r.handle && r.owner.id() == owner->id()) {
            if (r.handle == resuming_) {
                // A routine cannot be destroyed while it runs; it goes once
                // its resume returns.
                r.cancel = true;
                continue;
            }
            // The entry stays in the vector with an empty handle, because resumeRoutines may be
            // walking it by index; the end of that pass removes it.
            r.handle.destroy();
            r.handle = {};
            *r.running = false;
        }
    }
}

void World::resumeRoutines() {
    // Routines started during this pass wait for the next frame.
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& r = routines_[i];
        if (!r.handle) continue;
        if (!r.owner) {
            r.handle.destroy();
            r.handle = {};
            *r.running = false;
            continue;
        }
        auto& promise = r.handle.promise();
        // Without a condition the routine resumes on the next pass; with one, it is asked once per
        // pass until it returns true.
        if (promise.ready && !promise.ready()) continue;
        // Cleared before resuming, so the old condition cannot carry over to the next suspension.
        promise.ready = nullptr;
        Routine::Handle h = r.handle;
        resuming_ = h;
        h.resume();
        resuming_ = {};
        // resume() may have started routines (reallocating the vector) or
        // stopped this one.
        auto& again = routines_[i];
        if (again.handle && (again.cancel || again.handle.promise().done)) {
            again.handle.destroy();
            again.handle = {};
            *again.running = false;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

// --- frame-loop support -----------------------------------------------------------

void World::startPendingComponents() {
    // Moved out so that components created by a start hook join the fresh queue and wait for the
    // next call.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& ref : pending) {
        Component* c = ref.get();
        if (!c || c->started_) continue;
        if (!c->awoken_ || !c->isActiveAndEnabled() || c->owner_->loading_) {
            pendingStart_.push_back(ref);  // starts once it is enabled and active
            continue;
        }
        // Set even when there is no start hook, because runHook skips components that are not
        // started.
        c->started_ = true;
        if (c->hooks_ & kHookStart) c->start();
    }
}

void World::runHook(std::uint32_t hook) {
    // Components created during this pass are not started yet and are skipped.
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        // Tested at each component's turn, so one that an earlier hook in this pass disabled or
        // destroyed is skipped at once.
        if (!c || !(c->hooks_ & hook) || !c->started_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        switch (hook) {
            case kHookUpdate: c->update(); break;
            case kHookLateUpdate: c->lateUpdate(); break;
            case kHookFixedUpdate: c->fixedUpdate(); break;
            case kHookGui: c->onGui(); break;
            default: break;
        }
    }
}

// --- scenes --------------------------------------------------------------------

bool World::readBuildList(std::vector<std::string>& out, std::string& error) {
    std::string file = Settings::get("scenes.buildList");
    if (file.empty()) file = "scenes/build.json";
    try {
        Json j = readDataFile(file);
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
            error = file + ": expected {\"scenes\": [ \"scenes/....json\", ... ]}";
            return false;
        }
        // Collected apart and moved to out at the end, so a broken file leaves out untouched. A
        // number as third entry is reported as /scenes/2.
        std::vector<std::string> list;
        for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
            const Json& s = j["scenes"][i];
            if (!s.is_string()) {
                error = file + ": /scenes/" + std::to_string(i) + ": expected a scene file name";
                return false;
            }
            list.push_back(s.get<std::string>());
        }
        if (list.empty()) {
            error = file + ": its \"scenes\" list is empty; it must name at least one scene file";
            return false;
        }
        out = std::move(list);
        return true;
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
}

bool World::loadBuildList() {
    std::string error;
    if (readBuildList(buildList_, error)) return true;
    logError(error);
    return false;
}

bool World::loadScene(int buildIndex) {
    if (pendingScene_ >= 0) return false;  // one load at a time
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        logError("scene load: no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    // Just noted here; further requests are refused until performPendingSceneLoad takes this one.
    pendingScene_ = buildIndex;
    return true;
}

bool World::performPendingSceneLoad() {
    if (pendingScene_ < 0) return false;
    int index = pendingScene_;
    // Cleared before loading, so that hooks of the new scene can already ask for another load.
    pendingScene_ = -1;
    loadSceneNow(index);
    // True means that a load was attempted, even if it failed and the old scene stayed.
    return true;
}

bool World::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        logError("scene load: no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    return replaceScene(buildList_[static_cast<std::size_t>(buildIndex)], buildIndex);
}

bool World::loadSceneFileNow(const std::string& path) { return replaceScene(path, -1); }

bool World::replaceScene(const std::string& path, int buildIndex) {
    Json scene;
    try {
        scene = readDataFile(path);  // a missing or unreadable file keeps the loaded scene
    } catch (const DataError& e) {
        logError(e.what());
        return false;
    }
    // The new scene is built, still asleep, before the old one goes: a file
    // that fails to build leaves the loaded scene as it was.
    const int handle = newSceneHandle();
    BuildOptions opt;
    opt.file = path;
    opt.scene = handle;
    opt.wake = false;
    // Refs, because onDestroy hooks of the old scene may destroy objects of the new one before
    // they wake.
    std::vector<Ref<GameObject>> roots;
    try {
        for (GameObject* r : buildSceneObjects(scene, opt)) roots.emplace_back(r);
    } catch (const DataError& e) {
        logError(e.what());
        return false;
    }
    // Objects the old scene's onDestroy hooks create join the old scene and
    // go with it.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && !o->parent_ && o->scene_ != kDontDestroyScene && o->scene_ != handle) destroyImmediate(o);
    }
    destroyQueue_.clear();
    compact();
    activeScene_ = SceneInfo{handle, buildIndex, path, path};
    // "scenes/level1.json" becomes "level1.json" and then "level1". The folder goes first, so a
    // dot in a folder name is not taken for the extension.
    if (auto slash = path.rfind('/'); slash != std::string::npos) activeScene_.name = path.substr(slash + 1);
    if (auto dot = activeScene_.name.rfind('.'); dot != std::string::npos) activeScene_.name.resize(dot);
    if (Engine* e = Engine::current()) e->sceneLoaded();
    // Waking comes last, so awake hooks already see the new active scene and none of the old
    // scene's hierarchies.
    for (auto& r : roots) {
        if (r) wake(r.get());
    }
    return true;
}

}  // namespace th
