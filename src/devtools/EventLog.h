// The game's event log: one JSON object a line, each with the frame number,
// the level time and the event's name, for looking at what happened in a
// run (`tarnhold --events FILE`) and for checking headless runs.
//
//   {"frame":812,"time":8.42,"event":"spawn","id":57,"template":"Pawn","x":-1.9,"y":5.6,"level":1}
//
// Game code can write its own lines with EventLog::write. The game's usual
// events are found by GameEventWatcher, which compares the game's state at
// the end of every frame's GUI pass with the frame before, so the code that
// causes them needs no calls of its own:
//
//   mode         {mode, from, scene}          the game manager's mode changed
//   wave_start   {wave, pirates, masters}      the spawner started a wave (wave from 0)
//   spawn        {id, template, level, x, y}   a pirate was sent
//   shot         {side, x, y}                  the player's press was accepted (a cannon fired)
//   hit          {id, damage, hitpoints, x, y, vx, vy}  a pirate lost hitpoints (vx, vy: where its
//                                              score pop-up starts on the screen, 0..1 from the lower left)
//   sink         {id, x, y}                    a pirate's hitpoints reached 0
//   crate_drop   {id, type, x, y}              a crate appeared
//   crate_hit    {id, type}                    a crate was hit down to 0
//   crate_break  {id, type, points}            the crate broke (its reward is due)
//   crate_reward {id, type, reward}            "upgrade" (cannon crate) or "explosion"
//   upgrade      {gun}                         the player's gun went up
//   downgrade    {gun}                         the upgrade ran out
//   music        {track}                       the level's music plays this track (from 0)
//   game_end     {result, score, bonus, final_score, coins, wave, taps, hits, level, scene}
//
// Events found in one frame are written in the order above; several hits
// on one pirate within one frame make one "hit" line with their damage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

class NPCBugger;
class ItemCrate;

class EventLog {
public:
    /// Starts a new log at `path` (an existing file is replaced). False, with
    /// a logged message, when the file cannot be written.
    static bool open(const std::string& path);
    /// Ends the log; the file holds every line written so far.
    static void close();
    static bool isOpen();
    /// Writes one line: frame, time, event, then `fields` (an object) in
    /// their order. Nothing happens while no log is open. A line that cannot
    /// be written (a full disk) closes the log with a logged message and
    /// fails the run (Engine::failRun), so the program exits non-zero.
    static void write(std::string_view event, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
    /// A write failed since the log was opened.
    static bool failed();
    /// Lines written since the log was opened.
    static std::int64_t linesWritten();
};

/// Finds the game's events by comparing its state frame to frame (see the
/// table above). The engine runs one for every Engine; it does nothing
/// while no log is open.
class GameEventWatcher {
public:
    /// Compares the present state with the last one seen and writes what changed.
    void observe();
    /// Forgets what was seen: the next observe() reports the present mode
    /// and every pirate and crate afloat as new.
    void reset();

private:
    struct Pirate {
        th::Ref<NPCBugger> ref;
        int id = 0;           // number in this log, from 1
        float hitpoints = 0;  // as last seen
    };
    struct Crate {
        th::Ref<ItemCrate> ref;
        int id = 0;
        bool dropWritten = false;  // waits until the crate has taken its type
        float hitpoints = 0;
        bool killed = false;
        bool fading = false;
    };
    void observeMode();
    void observeWaves();
    void observePirates();
    void observeShots();
    void observeCrates();
    void observeGun();
    void observeMusic();

    bool modeSeen_ = false;
    GameMode mode_ = GameMode::Neutral;
    int sceneHandle_ = 0;
    int wave_ = -1;
    int taps_ = 0;
    Gun gun_ = Gun::Default;
    float upgradeStart_ = 0;
    int music_ = -1;  // track last written
    int nextId_ = 1;
    std::map<std::uint64_t, Pirate> pirates_;  // by packed object id
    std::map<std::uint64_t, Crate> crates_;
};
