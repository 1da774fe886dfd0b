/*
 * Keeps a list of finished games in memory and mirrors it to a text file, so that unsent games
 * outlive the run. Load rebuilds the list line by line through readGame, which checks sizes and
 * the game identifier, and sets a damaged file aside. After that the list in memory leads: add,
 * remove and dropRecord change it first and then have Save rewrite the whole file. Limits on the
 * number of games and on their record text are applied in add, at the cost of the oldest games.
 * New identifiers come from a generator seeded once per engine run.
 */
#include "progress/GameOutbox.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>

#include <nlohmann/json.hpp>

#include "game/GameRecord.h"
#include "game/RunState.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/net/DeviceId.h"
#include "platform/save/SaveFile.h"

namespace {

constexpr std::size_t kMaxFields = 32;       // a post has 14
constexpr std::size_t kMaxValueBytes = 256;  // the service takes no longer field but the record
// A record's base64 text: four characters for every three compressed bytes.
constexpr std::size_t kMaxRecordChars = (game::GameRecord::maxBytes + 2) / 3 * 4;

// Counts the base64 characters as stored, not the decoded bytes, so the sum compares directly with
// the record budget.
std::size_t recordBytes(const OutboxGame& game) {
    std::size_t n = 0;
    for (const auto& [name, value] : game.fields) {
        if (name == GameOutbox::recordField) n += value.size();
    }
    return n;
}

// The result tells whether a record was there at all; dropRecord uses it to skip a needless save.
bool eraseRecord(OutboxGame& game) {
    return std::erase_if(game.fields, [](const auto& f) { return f.first == GameOutbox::recordField; }) > 0;
}

std::string outboxPath() { return th::persistentDataPath() + "/" + GameOutbox::fileName; }

// Each call moves the state on by an odd constant and then scrambles it with reversible steps, so
// one seed gives no repeated value until all 2^64 states have been used.
std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A separate flag marks the seeding because 0 is a valid state and cannot stand for "not seeded
// yet".
struct GameIdSource {
    std::uint64_t state = 0;
    bool seeded = false;
};

/// One line of the file read back; false for a line that is not a game.
bool readGame(const std::string& line, OutboxGame& game) {
    // Parsing with exceptions off turns a damaged line into a discarded value, so Load can go on
    // with the next line. The ordered type keeps the fields in the order they were written.
    const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(line, nullptr, false);
    if (tree.is_discarded() || !tree.is_object() || tree.empty() || tree.size() > kMaxFields) return false;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (!it.value().is_string()) return false;
        const std::string value = it.value().get<std::string>();
        const std::size_t maxValue = it.key() == GameOutbox::recordField ? kMaxRecordChars : kMaxValueBytes;
        if (value.size() > maxValue || it.key().size() > kMaxValueBytes) return false;
        game.fields.emplace_back(it.key(), value);
        if (it.key() == "game_id") game.gameId = value;
    }
    // A line without "game_id" leaves the identifier empty and is refused here.
    return GameOutbox::validGameId(game.gameId);
}

}  // namespace

bool GameOutbox::validGameId(const std::string& id) { return th::isDeviceIdentifier(id); }

std::string GameOutbox::newGameId() {
    GameIdSource& source = game::runState<GameIdSource>();
    if (!source.seeded) {
        // Two runs on one device must never make the same id: the clocks
        // differ between runs, and the system's entropy where it has one.
        std::uint64_t seed = std::hash<std::string>{}(th::deviceIdentifier());
        seed ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        seed += static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 1;
        try {
            std::random_device entropy;
            seed ^= (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
        } catch (const std::exception&) {
            // No entropy source: the device id and the clocks remain.
        }
        source.state = seed;
        source.seeded = true;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // Each 64-bit value gives 16 digits, lowest four bits first: a value ending in hex 1f starts
    // its half with "f1". Two halves make the 32 digits validGameId asks for.
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = splitMix(source.state);
        for (int i = 0; i < 16; ++i, bits >>= 4) id += kHex[bits & 0xf];
    }
    return id;
}

GameOutbox GameOutbox::Load() {
    GameOutbox outbox;
    const std::string path = outboxPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return outbox;

    std::vector<std::uint8_t> bytes;
    std::string error;
    std::size_t lines = 0, unreadable = 0;
    if (th::readRegularFile(path, bytes, error, maxFileBytes)) {
        const std::string text(bytes.begin(), bytes.end());
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            // A last line without a line break is still read; the position then passes the end of
            // the text and stops the loop.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            ++lines;
            OutboxGame game;
            if (readGame(line, game)) {
                outbox.games_.push_back(std::move(game));
            } else {
                ++unreadable;
            }
        }
    }
    if (error.empty() && unreadable == 0) return outbox;

    std::string moveError;
    // The move has to come before the Save below, which replaces the file at this path and would
    // wipe out the lines that could not be read.
    const std::string aside = th::moveAside(path, moveError);
    const std::string why =
        error.empty() ? std::to_string(unreadable) + " of " + std::to_string(lines) + " lines are not games" : error;
    th::logWarning(
        path + ": " + why + "; " + std::to_string(outbox.games_.size()) + " unsent games are kept" +
        (aside.empty() ? " (could not keep the file aside: " + moveError + ")" : ", the file is kept as " + aside));
    // Written back at once, so the games read survive even if the next
    // change never comes; a file that could not be moved aside is left as
    // it is until then.
    if (!aside.empty() && !outbox.games_.empty()) outbox.Save();
    return outbox;
}

bool GameOutbox::Save() const {
    const std::string path = outboxPath();
    std::string text;
    for (const OutboxGame& game : games_) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        for (const auto& [name, value] : game.fields) line[name] = value;
        // Line breaks inside a value are written as escapes, so one game stays on one line.
        // Invalid UTF-8 is replaced, where the default handler would throw and lose the save.
        text += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
    std::string error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!th::writeFileAtomic(path, std::span<const std::uint8_t>(data, text.size()), error)) {
        th::logWarning(path + ": the unsent games were not saved: " + error);
        return false;
    }
    return true;
}

void GameOutbox::add(OutboxGame game) {
    if (games_.size() >= maxGames) {
        th::logWarning(std::string("game outbox full: the oldest unsent game (") + games_.front().gameId +
                       ") is dropped");
        games_.erase(games_.begin());
    }
    games_.push_back(std::move(game));
    std::size_t records = 0;
    for (const OutboxGame& g : games_) records += recordBytes(g);
    // Takes records, not games, from the oldest on until the rest fits. With a budget of 10 and
    // records of 6, 0 and 5, the sum 11 is too much; dropping the first leaves 5 and the loop
    // ends. The new game comes last, so it loses its record only when that alone exceeds the
    // budget.
    for (auto it = games_.begin(); records > recordBudget_ && it != games_.end(); ++it) {
        const std::size_t n = recordBytes(*it);
        if (n == 0) continue;
        th::logWarning("game outbox: the record of unsent game " + it->gameId + " is dropped to make room");
        eraseRecord(*it);
        records -= n;
    }
    Save();
}

bool GameOutbox::dropRecord(const std::string& gameId) {
    for (OutboxGame& game : games_) {
        if (game.gameId != gameId) continue;
        if (!eraseRecord(game)) return false;
        Save();
        return true;
    }
    return false;
}

// Searches by identifier, not position, because add may have dropped the oldest game in the
// meantime; an unknown identifier changes nothing and writes nothing.
void GameOutbox::remove(const std::string& gameId) {
    for (auto it = games_.begin(); it != games_.end(); ++it) {
        if (it->gameId != gameId) continue;
        // Erasing invalidates the iterator, so the loop must be left right after it.
        games_.erase(it);
        Save();
        return;
    }
}
