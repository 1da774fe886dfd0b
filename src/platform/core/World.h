// World: every live scene object, the loaded scenes and the operations that
// reach across objects (find, destroy, copy templates, named messages, scene
// loads). There is one world per Engine; the free functions below use the
// current engine's world.
//
// Order of searches: objects and components are searched in creation order.
// A scene's objects are created depth first in file order, and survivors of
// earlier scenes were created before the objects of the current scene, so
// "the first X" is the survivor's X if there is one, else the first X in the
// file.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace th {

class Template;
namespace detail {
struct WorldInternal;
}

struct SceneInfo {
    int handle = 0;       // unique per load
    int buildIndex = -1;  // position in the build list, -1 for scenes made in code
    std::string name;
    std::string path;  // data-relative file
};

enum class SendMode { RequireReceiver, DontRequireReceiver };

class World {
public:
    static constexpr int kDontDestroyScene = -1;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects ------------------------------------------------------------
    /// A new empty object in the active scene (or under `parent`).
    GameObject* create(std::string name = "GameObject", GameObject* parent = nullptr);

    /// Destroys the object (with its children) at the end of the frame.
    void destroy(GameObject* object);
    void destroy(Component* component);
    /// Destroys at once: onDisable and onDestroy run, handles empty.
    void destroyImmediate(GameObject* object);
    void destroyImmediate(Component* component);

    /// Keeps the object's whole hierarchy alive across scene loads.
    void dontDestroyOnLoad(GameObject* object);

    /// Copies a template into the active scene at a world position and
    /// rotation, optionally under a parent. Returns the copy's root, or
    /// nullptr (with a logged message) when the template is broken.
    GameObject* instantiate(const Template* original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// Copies a live object with every registered field; references into the
    /// copied hierarchy point into the copy, others are kept.
    GameObject* instantiate(GameObject* original, Vec3 position, Quat rotation, Transform* parent = nullptr);

    // --- searches (active objects only unless told otherwise) -------------
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    /// An active object by name, or by path from a root ("Canvas/Panel/Score").
    GameObject* find(std::string_view nameOrPath) const;
    /// Every live object, in creation order (entries may be null mid-frame).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::size_t objectCount() const { return liveObjects_; }

    // --- named messages -----------------------------------------------------
    /// Calls the operation `method` on every component of `target` that
    /// registered one, with no argument or with `arg`. Returns the number of
    /// receivers; with RequireReceiver a call nobody takes is logged.
    int sendMessage(GameObject* target, std::string_view method, const std::any& arg = {},
                    SendMode mode = SendMode::RequireReceiver);

    // --- scenes -------------------------------------------------------------
    /// Reads the build list (the data file named by the setting
    /// "scenes.buildList", "scenes/build.json" by default). Returns false
    /// with a logged message when it is missing or broken.
    bool loadBuildList();
    /// The build list without a world: false with `error` set when it is
    /// missing or broken.
    static bool readBuildList(std::vector<std::string>& out, std::string& error);
    const std::vector<std::string>& buildList() const { return buildList_; }
    /// Asks for the scene at `buildIndex` to replace the loaded one at the end
    /// of the frame (survivors stay). Ignored while a load is pending.
    bool loadScene(int buildIndex);
    bool sceneLoadPending() const { return pendingScene_ >= 0; }
    /// Loads a scene at once (start-up and tests). Returns false on a broken file.
    bool loadSceneNow(int buildIndex);
    /// Loads a scene file that is not in the build list (tests, tools).
    bool loadSceneFileNow(const std::string& path);
    const SceneInfo& activeScene() const { return activeScene_; }
    int activeSceneBuildIndex() const { return activeScene_.buildIndex; }

private:
    // Engine internals: the frame-loop steps and the construction steps of
    // objects and components. Declared here because they are members; the
    // engine calls them through detail::WorldInternal (World_internal.h).
    friend struct detail::WorldInternal;
    void startPendingComponents();
    void runHook(std::uint32_t hook);
    void resumeRoutines();
    void flushDestroyQueue();
    bool performPendingSceneLoad();
    void destroyAllObjects();
    RoutineHandle startRoutine(Component* owner, Routine routine);
    void stopRoutines(Component* owner);
    void registerObject(std::unique_ptr<GameObject> object);
    void registerComponent(Component* c);
    void wake(GameObject* object);
    void activateComponent(Component* c);
    void deactivateComponent(Component* c);
    int newSceneHandle() { return ++lastSceneHandle_; }

    void teardown(GameObject* object, std::vector<GameObject*>& doomed);
    void compact();
    bool replaceScene(const std::string& path, int buildIndex);

    // What a searched-for type matched, in creation order, kept until the
    // component list changes: repeated searches then skip the type checks.
    struct TypeMatches {
        std::uint64_t version = 0;                        // of the component list it was made from; 0 never
        std::vector<std::pair<Component*, void*>> found;  // the component and it as the type
    };
    template <class T>
    const std::vector<std::pair<Component*, void*>>& matchesOf() const;
    static std::size_t newTypeSlot();
    template <class T>
    static std::size_t typeSlot() {
        static const std::size_t slot = newTypeSlot();
        return slot;
    }
    void componentsChanged() {
        ++componentsVersion_;
        detail::structureChanged();
    }

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::size_t liveObjects_ = 0;
    bool needsCompact_ = false;
    std::uint64_t componentsVersion_ = 1;
    mutable std::vector<TypeMatches> typeMatches_;  // by typeSlot<T>()

    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        std::shared_ptr<bool> running;
        bool cancel = false;  // stopped from inside its own resume
    };
    std::vector<RoutineEntry> routines_;
    Routine::Handle resuming_;  // the routine being resumed right now

    std::vector<std::string> buildList_;
    SceneInfo activeScene_;
    int pendingScene_ = -1;
    int lastSceneHandle_ = 0;
};

/// The current engine's world. Asserts that an engine exists.
World& world();

template <class T>
const std::vector<std::pair<Component*, void*>>& World::matchesOf() const {
    const std::size_t slot = typeSlot<T>();
    if (slot >= typeMatches_.size()) typeMatches_.resize(slot + 1);
    TypeMatches& m = typeMatches_[slot];
    if (m.version != componentsVersion_) {
        m.found.clear();
        for (Component* c : components_) {
            if (auto* t = c ? dynamic_cast<T*>(c) : nullptr) m.found.emplace_back(c, static_cast<void*>(t));
        }
        m.version = componentsVersion_;
    }
    return m.found;
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
    for (const auto& [c, t] : matchesOf<T>()) {
        if (c->destroyPending_) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        return static_cast<T*>(t);
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& [c, t] : matchesOf<T>()) {
        if (c->destroyPending_) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        out.push_back(static_cast<T*>(t));
    }
    return out;
}

// Shorthands on the current world, as game code uses them.
template <class T>
T* findObjectOfType(bool includeInactive = false) {
    return world().findObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    return world().findObjectsOfType<T>(includeInactive);
}
inline void destroy(GameObject* o) { world().destroy(o); }
inline void destroy(Component* c) { world().destroy(c); }
inline void destroyImmediate(GameObject* o) { world().destroyImmediate(o); }
inline void dontDestroyOnLoad(GameObject* o) { world().dontDestroyOnLoad(o); }
inline GameObject* instantiate(const Template* t, Vec3 p, Quat r, Transform* parent = nullptr) {
    return world().instantiate(t, p, r, parent);
}
inline int sendMessage(GameObject* target, std::string_view method, const std::any& arg = {},
                       SendMode mode = SendMode::RequireReceiver) {
    return world().sendMessage(target, method, arg, mode);
}

}  // namespace th
