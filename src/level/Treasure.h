// The treasure the pirates sail for: its picture follows the score, and a
// living pirate that reaches it ends the game (lost on numbered levels and
// the defence map, completed on open waters), once.
#pragma once

#include "game/Session.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

class Treasure : public th::Component, public game::PirateGoal {
public:
    float reachedDistance = 0.25f;                  // how close a pirate's position must come, world units
    const th::AudioClip* failClip = nullptr;        // played when the game is lost
    const th::AudioClip* completeSound = nullptr;   // played when the open-waters game ends
    const th::AudioClip* highScoreSound = nullptr;  // played instead when the score beat the stored best
    th::Ref<th::SoundSource> audioSource;           // first sound source on the object or its children
    bool reached = false;                           // the treasure has already ended the game

    th::GameObject* goalObject() override { return gameObject(); }

    void start() override;
    /// Runs the "Treasure1" animation at score / the level's full treasure
    /// score (LevelSettings::fullTreasureScore), at 0 when it has none.
    void update() override;
    /// A trigger area overlaps the treasure's: a pirate may have arrived.
    void onTriggerStay2D(th::Collider2D& other) override;

    /// A pirate at `other` reached the treasure: ends the game by level type
    /// when it is alive and close enough. Used by the trigger report.
    void pirateArrived(th::GameObject& other);

private:
    void Failed();
    void Completed();
    void EndGame();

    // Media and physics call sites.
    enum class SoundCue { Fail, Complete, HighScore };
    void playProgress(float normalizedTime);
    void playSound(SoundCue cue);
};
