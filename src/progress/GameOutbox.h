// GameOutbox: the finished games the game service has not yet given a
// definite answer about, oldest first. It lives in "Outbox.jsonl" in the
// persistent data folder, beside the save files: one game per line, each a
// JSON object of the post's fields in the order they are sent ("game_id"
// among them), so damage to one line costs only that game. The file is
// replaced atomically on every change.
//
// A file with lines that cannot be read is kept aside as
// "Outbox.jsonl.damaged-<n>" (logged), and the games that could be read
// stay in the outbox and are written back at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

/// One finished game waiting to be sent.
struct OutboxGame {
    std::string gameId;     // 32 lower-case hex digits; the service stores a game once per device and id
    th::HttpFields fields;  // the post's fields in order, "game_id" included
};

class GameOutbox {
public:
    static constexpr const char* fileName = "Outbox.jsonl";
    /// Games kept at most; when full, the oldest is dropped (logged) to make
    /// room, so a service gone for good cannot fill the disk.
    static constexpr std::size_t maxGames = 500;
    /// The field that carries a game's input record (base64 text).
    static constexpr const char* recordField = "record";
    /// Record text the outbox keeps in all; a game added past it takes the
    /// records of the oldest games (which then go unverified), so the file
    /// stays small enough to read and rewrite.
    static constexpr std::size_t maxRecordBytes = 4u << 20;
    /// The largest file read back: the games and their records.
    static constexpr std::size_t maxFileBytes = maxRecordBytes + (4u << 20);

    /// The outbox in the persistent data folder (empty when there is none).
    static GameOutbox Load();
    /// Writes the outbox to the persistent data folder atomically; false
    /// (one line logged, the old file untouched) when it cannot.
    bool Save() const;

    /// Appends `game` and saves.
    void add(OutboxGame game);
    /// Removes the game with `gameId` (if still there) and saves.
    void remove(const std::string& gameId);
    /// Takes the record off the game with `gameId` and saves; false when
    /// that game is not there or has none.
    bool dropRecord(const std::string& gameId);

    /// Replaces maxRecordBytes for this outbox (tests).
    void setRecordBudget(std::size_t bytes) { recordBudget_ = bytes; }

    const std::vector<OutboxGame>& games() const { return games_; }
    bool empty() const { return games_.empty(); }

    /// A new game identifier: 32 lower-case hex digits from a source of its
    /// own (seeded from the device identifier, the clocks and the system's
    /// entropy), so the game's seeded random sequence is neither used nor
    /// repeated into ids.
    static std::string newGameId();
    /// True for 32 lower-case hex digits.
    static bool validGameId(const std::string& id);

private:
    std::vector<OutboxGame> games_;
    std::size_t recordBudget_ = maxRecordBytes;
};
