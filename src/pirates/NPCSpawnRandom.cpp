/*
 * Scatters NPCs over part of the screen once, at start, with a new point and template drawn for
 * each.
 */
#include "pirates/NPCSpawnRandom.h"

#include "game/GamePlatform.h"
#include "pirates/RandomPick.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(NPCSpawnRandom) { type.field("NPCs", &NPCSpawnRandom::NPCs).field("number", &NPCSpawnRandom::number); }

void NPCSpawnRandom::start() {
    if (NPCs.empty()) return;
    for (int i = 0; i < number; ++i) {
        // The same region a wandering pirate keeps to.
        const th::Vec3 viewport{th::Random::range(0.1f, 0.9f), th::Random::range(0.0f, 0.8f), 0};
        const th::Vec3 world = game_platform::viewportToWorld(viewport);
        // A null entry in NPCs uses up its turn, so fewer than number may appear.
        const th::Template* chosen = pickRandom(NPCs);
        if (chosen) th::instantiate(chosen, {world.x, world.y, 0}, th::Quat::identity());
    }
}
