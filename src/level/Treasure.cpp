/*
 * Ends the level when a living pirate gets close enough to the treasure, and shows the score as
 * the fill of the chest. Trigger contacts lead to pirateArrived, which picks Failed or Completed
 * by level type. Both have the player total the game before they change the game mode, and both
 * finish in EndGame, which sets the flag that makes later arrivals count for nothing and sends the
 * result.
 */
#include "level/Treasure.h"

#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "pirates/NPCBase.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics2D.h"
#include "platform/core/World.h"
#include "progress/GameApi.h"
#include "progress/HighScores.h"
#include "progress/MenuGlobalScoreboard.h"
#include "progress/MenuReturn.h"

TH_COMPONENT(Treasure) {
    type.field("reachedDistance", &Treasure::reachedDistance)
        .field("failClip", &Treasure::failClip)
        .field("completeSound", &Treasure::completeSound)
        .field("highScoreSound", &Treasure::highScoreSound)
        .field("reached", &Treasure::reached);
}

void Treasure::start() { audioSource = gameObject()->getComponentInChildren<th::SoundSource>(true); }

// The stay event repeats the distance test during contact, as a pirate can touch the trigger while
// still farther away than reachedDistance.
void Treasure::onTriggerStay2D(th::Collider2D& other) {
    // A pirate's collider may sit on a child of its body; the pirate is the
    // object carrying the body.
    th::RigidBody2D* body = other.attachedRigidBody();
    th::GameObject* object = body ? body->gameObject() : other.gameObject();
    if (object) pirateArrived(*object);
}

void Treasure::update() {
    PlayerController* player = levelPlayer();
    LevelSettings* settings = LevelSettings::instance().get();
    if (!player || !settings) return;
    // The same share of the same score as the level-complete tally's picture;
    // a level without a full score keeps the empty chest (the animation would
    // otherwise run by itself and fill the chest at a score of 0).
    const float top = settings->fullTreasureScore();
    // A score of 300 with a full score of 1200 shows the animation at 0.25.
    playProgress(top > 0 ? player->score / top : 0.0f);
}

void Treasure::pirateArrived(th::GameObject& other) {
    if (reached) return;
    NPCBase* npc = other.getComponent<NPCBase>();
    // A pirate without hitpoints left can still touch the trigger, but must not end the level.
    if (!npc || !(npc->hitpoints > 0)) return;
    if (!(th::distance(other.transform().position(), transform().position()) < reachedDistance)) return;
    LevelSettings* settings = LevelSettings::instance().get();
    // On an open Corvane level an arrival is the regular end and counts as complete; elsewhere, or
    // without settings, it loses the game.
    if (settings && settings->levelType == LevelType::CorvaneOpen) {
        Completed();
    } else {
        Failed();
    }
}

void Treasure::Failed() {
    playSound(SoundCue::Fail);
    if (PlayerController* player = levelPlayer()) player->GameEnd(false);
    if (GameManager* gm = GameManager::instance()) gm->SetMode(GameMode::GameOver);
    EndGame();
}

void Treasure::Completed() {
    // GameEnd goes first: EndGame passes this player to GameApi, and the totals must be final by
    // then.
    if (PlayerController* player = levelPlayer()) player->GameEnd(true);
    if (GameManager* gm = GameManager::instance()) gm->SetMode(GameMode::LevelComplete);
    playSound(HighScores::levelHighScore() ? SoundCue::HighScore : SoundCue::Complete);
    EndGame();
    menu_return::showAfterGame(MenuOnReturn::GlobalScoreboard);
}

void Treasure::EndGame() {
    // Set even when there is no player or GameApi, so the level still ends just once.
    reached = true;
    PlayerController* player = levelPlayer();
    GameApi* api = GameApi::instance();
    if (api && player) {
        auto* board = th::findObjectOfType<MenuGlobalScoreboard>(true);
        api->sendFinishedGame(*player, board ? board->gameObject() : nullptr);
    }
}

// --- media and physics call sites ----------------------------------------------------

void Treasure::playProgress(float normalizedTime) {
    // Called on each update with an explicit time, this holds the animation at the score's share
    // instead of letting it run on.
    if (auto* anim = gameObject()->getComponentInChildren<th::Animator>(true))
        anim->play("Treasure1", 0, normalizedTime);
}

void Treasure::playSound(SoundCue cue) {
    th::SoundSource* s = audioSource.get();
    if (!s) return;
    if (cue == SoundCue::Fail) {
        // The fail sound gives way to whatever the source is playing, while the two success sounds
        // replace it.
        if (!failClip || s->isPlaying()) return;
        s->clip = failClip;
    } else {
        s->clip = cue == SoundCue::HighScore ? highScoreSound : completeSound;
        s->pitch = 1;
    }
    s->play();
}
