/*
 * Holds two function pointers through which code below the level folder reaches the session and
 * level; until they are set, those lookups give nullptr and playing() is false.
 */
#include "game/Session.h"

#include "platform/core/Engine.h"
#include "platform/core/World.h"

namespace game {

namespace {

// Set once from the level folder's static initialisers: code, not state.
SessionFinder sessionFinder = nullptr;
LevelFinder levelFinder = nullptr;

}  // namespace

// Returns true so that a static initialiser can make the call; a later call replaces the finder.
bool setSessionFinder(SessionFinder finder) {
    sessionFinder = finder;
    return true;
}

bool setLevelFinder(LevelFinder finder) {
    levelFinder = finder;
    return true;
}

Session* currentSession() { return sessionFinder ? sessionFinder() : nullptr; }

bool playing() {
    const Session* s = currentSession();
    return s && s->gameMode() == GameMode::Playing;
}

LevelInfo* currentLevel() { return levelFinder ? levelFinder() : nullptr; }

th::GameObject* currentGoal() {
    if (!th::Engine::current()) return nullptr;
    PirateGoal* goal = th::findObjectOfType<PirateGoal>();
    return goal ? goal->goalObject() : nullptr;
}

}  // namespace game
