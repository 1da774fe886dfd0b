/*
 * Creates pirates around a point, either when a caller asks through Spawn or on its own from start
 * and update, which reach the same Spawn through SpawnRandom. A successful Spawn stores the pirate
 * in lastSpawned, and update watches that pirate's hitpoints to decide when the next one is due. A
 * Spawn that returns nullptr leaves lastSpawned and count as they were.
 */
#include "pirates/NPCSpawnPoint.h"

#include <algorithm>

#include "game/GamePlatform.h"
#include "game/Session.h"
#include "pirates/NPCBugger.h"
#include "pirates/RandomPick.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(NPCSpawnPoint) {
    type.field("autoSpawn", &NPCSpawnPoint::autoSpawn)
        .field("target", &NPCSpawnPoint::target)
        .field("NPCs", &NPCSpawnPoint::NPCs)
        .field("randomRadius", &NPCSpawnPoint::randomRadius)
        .range(0, NPCSpawnPoint::kMaxRandomRadius)
        .unit("world units")
        .field("count", &NPCSpawnPoint::count)
        .field("lastSpawned", &NPCSpawnPoint::lastSpawned)
        .ignores("spawnOnScreenEdge", "number")
        .method("Reset", &NPCSpawnPoint::Reset);
}

// The half-sizes must not be negative, because std::clamp needs its lower bound at or below its
// upper one. With centre.x 2 and halfWidth 10, an x of 14 becomes 12.
th::Vec3 NPCSpawnPoint::clampToBox(th::Vec3 position, th::Vec3 centre, float halfWidth, float halfHeight) {
    constexpr float kHalfDepth = 50;
    return {std::clamp(position.x, centre.x - halfWidth, centre.x + halfWidth),
            std::clamp(position.y, centre.y - halfHeight, centre.y + halfHeight),
            std::clamp(position.z, centre.z - kHalfDepth, centre.z + kHalfDepth)};
}

NPCBugger* NPCSpawnPoint::Spawn(const th::Template* npc_template, th::GameObject* new_target, bool first) {
    game::Session* session = game::currentSession();
    game::PlayerTally* player = session ? session->tally() : nullptr;
    // Spawning also works without a session: no experience is given and the pirate keeps the level
    // and speed it was created with.
    if (player) player->addXP(1);

    const th::Vec3 here = transform().position();
    th::Vec3 position{here.x + th::Random::range(-randomRadius, randomRadius),
                      here.y + th::Random::range(-randomRadius, randomRadius), 0};
    if (first && game_platform::hasMainCamera()) {
        // 1.1 times the visible area: a first pawn from far out starts just
        // beyond the screen edge instead of sailing in for a long while.
        const th::Vec2 screen = game_platform::screenSize();
        const float h = game_platform::cameraHalfHeight();
        // A screen height of 0 falls back to a square view instead of dividing by zero.
        const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
        position = clampToBox(position, game_platform::cameraPosition(), 1.1f * h * aspect, 1.1f * h);
    }

    if (!npc_template) return nullptr;
    th::GameObject* copy = th::instantiate(npc_template, position, th::Quat::identity());
    if (!copy) return nullptr;
    auto* pirate = copy->getComponent<NPCBugger>();
    if (!pirate) {
        th::logError("spawn point \"" + gameObject()->name + "\": template " + npc_template->path() +
                     " carries no NPCBugger");
        return nullptr;
    }
    if (player) pirate->setLevel(player->getLevel());
    pirate->target = new_target;
    lastSpawned = pirate;
    ++count;
    return pirate;
}

NPCBugger* NPCSpawnPoint::SpawnRandom() {
    if (NPCs.empty()) return nullptr;
    const th::Template* chosen = pickRandom(NPCs);
    return Spawn(chosen, target.get(), false);
}

void NPCSpawnPoint::Reset() {
    lastSpawned = nullptr;
    count = 0;
}

void NPCSpawnPoint::start() {
    if (autoSpawn) SpawnRandom();
}

// Spawning moves lastSpawned on to the new pirate, so one death brings one replacement. With an
// empty handle, after Reset or once the object is gone, nothing happens here until another Spawn
// fills it.
void NPCSpawnPoint::update() {
    NPCBase* last = lastSpawned.get();
    if (autoSpawn && last && last->hitpoints <= 0) SpawnRandom();
}
