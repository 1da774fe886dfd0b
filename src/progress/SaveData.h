// The game's four save records, the names of their files, and the static
// save/load classes that keep each record in a file of its own in the
// persistent data folder as one MS-NRBF stream.
//
// Sections: library and file names, records, type binder, streams and
// files, save/load classes, JSON form (for tarnhold-tool).
#pragma once

#include "platform/save/NrbfReader.h"
#include "platform/save/SerializationInfo.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace SaveData {

// --- library and file names ---

/// Full display name of the game's own code library, written into the
/// library record of every save file.
inline constexpr const char* LibraryName = "Tarnhold, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Base names of the four save files; the files carry ".gd" behind them.
struct Filenames {
    static constexpr const char* PlayerData = "PlayerData3";
    static constexpr const char* CorvaneLevelScores = "CorvaneScores3";
    static constexpr const char* CorvaneCollectiveScores = "CorvaneCollectiveScores3";
    static constexpr const char* CorvaneTutorial = "CorvaneTutorial3";
};

// --- records ---
// A new record has every number at 0, every flag false and every list
// absent. `loaded` is never stored: it is true only on a record that Load
// has just read from a file. The constructor taking a SerializationInfo
// rebuilds a record from a stream's members by name and type, so files of
// builds with fewer or more members still read: a member the stream lacks
// keeps its new-record value, members this build has no field for are kept
// in `unknownMembers` and written again by GetObjectData. It throws
// th::nrbf::FormatError when a member holds another type.

class PlayerData {
public:
    static constexpr const char* className = "SaveData.PlayerData";
    static constexpr const char* fileBaseName = Filenames::PlayerData;

    std::int32_t coins = 0;    // the player's coin balance
    float skinColorValue = 0;  // the avatar's skin colour position
    float hairColorValue = 0;  // the avatar's hair colour position
    th::nrbf::UnknownMembers unknownMembers;
    bool loaded = false;

    PlayerData() = default;
    explicit PlayerData(const th::nrbf::SerializationInfo& info);
    /// Hands the stored members to the serialiser in stream order.
    void GetObjectData(th::nrbf::SerializationInfo& info) const;
};

class CorvaneLevelScores {
public:
    static constexpr const char* className = "SaveData.CorvaneLevelScores";
    static constexpr const char* fileBaseName = Filenames::CorvaneLevelScores;

    std::optional<std::vector<std::int32_t>> corvaneLevelScores;  // best score per level number; absent = null
    th::nrbf::UnknownMembers unknownMembers;
    bool loaded = false;

    CorvaneLevelScores() = default;
    explicit CorvaneLevelScores(const th::nrbf::SerializationInfo& info);
    void GetObjectData(th::nrbf::SerializationInfo& info) const;
};

class CorvaneCollectiveScores {
public:
    static constexpr const char* className = "SaveData.CorvaneCollectiveScores";
    static constexpr const char* fileBaseName = Filenames::CorvaneCollectiveScores;

    std::optional<std::vector<std::vector<std::int32_t>>>
        corvaneCollectiveScores;  // rows of the collective table; absent = null
    th::nrbf::UnknownMembers unknownMembers;
    bool loaded = false;

    CorvaneCollectiveScores() = default;
    explicit CorvaneCollectiveScores(const th::nrbf::SerializationInfo& info);
    void GetObjectData(th::nrbf::SerializationInfo& info) const;
};

class CorvaneTutorial {
public:
    static constexpr const char* className = "SaveData.CorvaneTutorial";
    static constexpr const char* fileBaseName = Filenames::CorvaneTutorial;

    std::int32_t corvaneTutorialMessageAt = 0;  // index of the next tutorial message
    bool corvaneTutorialEnabled = false;        // whether the tutorial still runs
    th::nrbf::UnknownMembers unknownMembers;
    bool loaded = false;

    CorvaneTutorial() = default;
    explicit CorvaneTutorial(const th::nrbf::SerializationInfo& info);
    void GetObjectData(th::nrbf::SerializationInfo& info) const;
};

using AnyRecord = std::variant<PlayerData, CorvaneLevelScores, CorvaneCollectiveScores, CorvaneTutorial>;

/// "SaveData.PlayerData, Tarnhold, Version=0.0.0.0, ...": the record class
/// qualified with the game's library.
template <class R>
std::string qualifiedName() {
    return std::string(R::className) + ", " + LibraryName;
}

// --- type binder ---

/// Binds every recorded class name to the running game's class of that
/// name, whatever library (or library version) the stream names, so files
/// of every earlier build load. Stateless.
class VersionDeserializationBinder final : public th::nrbf::TypeBinder {
public:
    /// The qualified name of the game's class `typeName`; nullopt when either
    /// name is empty or the game has no such class (the platform's list class
    /// then keeps its recorded name).
    std::optional<std::string> bindToType(std::string_view library, std::string_view className) const override;
};

// --- streams and files (no persistent folder, no side effects) ---

/// The record as one stream.
template <class R>
std::vector<std::uint8_t> encode(const R& record);
/// The record held in `bytes`; `loaded` stays false. Throws
/// th::nrbf::FormatError when the stream is damaged, over a reading limit,
/// its root is not an R, or a member holds another type.
template <class R>
R decode(std::span<const std::uint8_t> bytes);
/// Whichever of the four records `bytes` holds. Throws as decode does.
AnyRecord decodeAny(std::span<const std::uint8_t> bytes);

/// Reads the record in the file at `path` (`loaded` true); nullopt and
/// `error` when the file is missing or unreadable. Touches nothing.
template <class R>
std::optional<R> readRecordFile(const std::string& path, std::string& error);
/// Writes `record` to `path` atomically; false and `error` on failure. A
/// record that carries no unknown members (a new one) takes those of the
/// record the file holds, so what a newer build stored survives this one.
/// A record that readRecordFile would refuse (over maxSaveFileBytes or a
/// reading limit) is refused and the file left as it is.
template <class R>
bool writeRecordFile(const std::string& path, const R& record, std::string& error);

// --- coins ---

/// `balance` plus `reward`, held within the range of the stored 32-bit
/// balance: a full purse stays full instead of turning negative.
std::int32_t addCoins(std::int32_t balance, std::int64_t reward);

// --- save/load classes ---

/// Save and Load of one record type. Paths are relative to the persistent
/// data folder. The current file path belongs to the running engine, so
/// each run and each test starts afresh.
template <class R>
class SaveLoad {
public:
    /// The record's file name, base name + ".gd".
    static std::string defaultFilePath() { return std::string(R::fileBaseName) + ".gd"; }
    /// The file Save(data) and Load() use in this run; starts as
    /// defaultFilePath() and may be reassigned. Asserts that an engine exists.
    static std::string& currentFilePath();

    /// Same as Save(currentFilePath(), data); without an engine, the default file.
    static bool Save(const R& data) { return Save(pathOfThisRun(), data); }
    /// Replaces persistent folder + "/" + filePath with `data`, atomically,
    /// keeping members of the old record this build does not know (see
    /// writeRecordFile). An unreadable file there is kept aside first, as
    /// Load does. Returns false (the old file untouched, one line logged, a
    /// notice on screen) when the file cannot be written or an unreadable
    /// one cannot be kept aside.
    static bool Save(const std::string& filePath, const R& data);

    /// Same as Load(currentFilePath()); without an engine, the default file.
    static R Load() { return Load(pathOfThisRun()); }
    /// The record in persistent folder + "/" + filePath with `loaded` true;
    /// a new record when there is no file. A file that cannot be read gives
    /// a new record too: it is renamed to "<file>.damaged-<n>" so no later
    /// Save destroys it, and one line naming it is logged.
    static R Load(const std::string& filePath);

private:
    static std::string pathOfThisRun();
};

extern template class SaveLoad<PlayerData>;
extern template class SaveLoad<CorvaneLevelScores>;
extern template class SaveLoad<CorvaneCollectiveScores>;
extern template class SaveLoad<CorvaneTutorial>;

using SaveLoadPlayerData = SaveLoad<PlayerData>;
using SaveLoadCorvaneLevelScores = SaveLoad<CorvaneLevelScores>;
using SaveLoadCorvaneCollectiveScores = SaveLoad<CorvaneCollectiveScores>;
using SaveLoadCorvaneTutorial = SaveLoad<CorvaneTutorial>;

// --- JSON form (for inspecting and repairing saves) ---

/// The record as {"kind": "<class without namespace>", <members by name>}.
nlohmann::json toJson(const AnyRecord& record);
/// The record of `kind` ("PlayerData", "CorvaneLevelScores",
/// "CorvaneCollectiveScores", "CorvaneTutorial") from its JSON form. Every
/// member must be present with its type and range; "kind", when present,
/// must match. Throws std::invalid_argument saying what is wrong.
AnyRecord fromJson(std::string_view kind, const nlohmann::json& json);

}  // namespace SaveData
