// Save and Load of the save records. The one thing they remember, each
// record's current file path, is kept in the engine's run state.
#include "game/RunState.h"
#include "platform/core/Log.h"
#include "platform/core/Notice.h"
#include "platform/core/Paths.h"
#include "platform/save/SaveFile.h"
#include "progress/SaveData.h"

#include <filesystem>
#include <string>

namespace SaveData {

namespace {

std::string fullPath(const std::string& filePath) { return th::persistentDataPath() + "/" + filePath; }

template <class R>
struct CurrentFilePath {
    std::string path = SaveLoad<R>::defaultFilePath();
};

void keepAside(const std::string& path, const std::string& problem) {
    std::string error;
    std::string aside = th::moveAside(path, error);
    if (aside.empty()) {
        th::logError("save file " + path + " cannot be read (" + problem +
                     "); starting with a new record, and it could not be kept aside (" + error +
                     "), so it will not be overwritten");
        return;
    }
    th::logError("save file " + path + " cannot be read (" + problem + "); kept as " + aside +
                 ", starting with a new record");
}

// A failed save is logged and shown to the player, who would otherwise
// believe the progress kept.
void saveFailed(const std::string& message) {
    th::logError(message);
    th::postPlayerNotice("Progress could not be saved");
}

}  // namespace

template <class R>
bool SaveLoad<R>::Save(const std::string& filePath, const R& data) {
    std::string path = fullPath(filePath);
    std::string error;
    // An unreadable file is never replaced, whether or not this run loaded
    // it: it is kept aside first, and while that fails nothing is saved.
    std::error_code ec;
    std::string problem;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) && !readRecordFile<R>(path, problem)) {
        std::string aside = th::moveAside(path, error);
        if (aside.empty()) {
            saveFailed("not saving " + path + ": the file there cannot be read (" + problem +
                       ") and could not be kept aside (" + error + ")");
            return false;
        }
        th::logError("save file " + path + " that could not be read (" + problem + ") is kept as " + aside);
    }
    if (!writeRecordFile(path, data, error)) {
        saveFailed("cannot save " + path + ": " + error);
        return false;
    }
    return true;
}

template <class R>
R SaveLoad<R>::Load(const std::string& filePath) {
    std::string path = fullPath(filePath);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return R{};
    std::string error;
    if (auto record = readRecordFile<R>(path, error)) return std::move(*record);
    keepAside(path, error);
    return R{};
}

template <class R>
std::string& SaveLoad<R>::currentFilePath() {
    return game::runState<CurrentFilePath<R>>().path;
}

template <class R>
std::string SaveLoad<R>::pathOfThisRun() {
    return game::running() ? currentFilePath() : defaultFilePath();
}

template class SaveLoad<PlayerData>;
template class SaveLoad<CorvaneLevelScores>;
template class SaveLoad<CorvaneCollectiveScores>;
template class SaveLoad<CorvaneTutorial>;

}  // namespace SaveData
