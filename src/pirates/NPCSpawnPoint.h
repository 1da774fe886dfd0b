// NPCSpawnPoint: a place pirates come from. Spawn copies a pirate template
// near the point, gives it the player's level and a target before its first
// frame and remembers it. The wave spawner is the main caller; with
// autoSpawn the point keeps one pirate of its own alive.
#pragma once

#include <vector>

#include "pirates/NPCBase.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

class NPCBugger;

class NPCSpawnPoint : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    bool autoSpawn = false;                 // spawn on its own: at start and whenever the last pirate died
    th::Ref<th::GameObject> target;         // target of pirates spawned on its own (SpawnRandom)
    std::vector<const th::Template*> NPCs;  // pirate templates SpawnRandom chooses from
    float randomRadius = 3;                 // half the side of the square pirates appear in, world units
    int count = 0;                          // pirates spawned since the last Reset
    th::Ref<NPCBase> lastSpawned;           // the pirate spawned last, or none

    /// Largest randomRadius data may ask for, far beyond any map (near a float's
    /// limit the square's side overflows and pirates appear at infinity).
    static constexpr float kMaxRandomRadius = 1000;

    // --- operations ------------------------------------------------------------
    /// Copies `npc_template` within the square around the point (pulled into
    /// the 1.1 x screen box when `first`), gives the player one experience
    /// point, sets the copy's level to the player's level and its target to
    /// `new_target`. Returns the new pirate, or nullptr when the template is
    /// unset, broken or carries no NPCBugger.
    NPCBugger* Spawn(const th::Template* npc_template, th::GameObject* new_target, bool first);
    /// Spawn with a template drawn from NPCs and the point's own target;
    /// nullptr when NPCs is empty.
    NPCBugger* SpawnRandom();
    /// The pirate spawned last, or nullptr (also once it is gone).
    NPCBase* GetLastSpawned() const { return lastSpawned.get(); }
    /// Forgets the last pirate and sets count to 0.
    void Reset();

    /// The point inside the box centred on `centre` with half-sizes
    /// (halfWidth, halfHeight, 50) nearest to `position`.
    static th::Vec3 clampToBox(th::Vec3 position, th::Vec3 centre, float halfWidth, float halfHeight);

    // --- hooks -------------------------------------------------------------------
    void start() override;
    void update() override;
};
