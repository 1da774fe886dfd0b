/*
 * Fetches the online score table and lays it out on the row objects, falling back to the last good
 * table when the fetch brings none. OpenMenu clears the rows and resets loaded, the next update
 * sends the request, and getGameDataDone handles the reply. A good reply is shown, then remembered
 * in run state and on disk if it differs from the one kept. showBoard writes only the rows it has
 * entries for, so the caller must clear them first.
 */
#include "progress/MenuGlobalScoreboard.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "game/RunState.h"
#include "game/Session.h"
#include "platform/core/GameObject.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/JsonReader.h"
#include "platform/save/SaveFile.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "progress/MenuCorvaneMyScores.h"

TH_COMPONENT(MenuGlobalScoreboard) {
    type.base<Menu>()
        .field("loadingText", &MenuGlobalScoreboard::loadingText)
        .field("scoresList", &MenuGlobalScoreboard::scoresList)
        .field("highlightColor", &MenuGlobalScoreboard::highlightColor)
        .field("normalColors", &MenuGlobalScoreboard::normalColors)
        .field("statusText", &MenuGlobalScoreboard::statusText)
        .method(api_reply::PostCorvaneGameDone, &MenuGlobalScoreboard::postCorvaneGameDone)
        .method(api_reply::GetGameDataDone, &MenuGlobalScoreboard::getGameDataDone);
}

namespace {

// Held through game::runState and reached through lastBoard, which fills it from the file on first
// use.
struct LastBoard {
    std::string reply;
    bool read = false;  // the file has been read in this run
};

constexpr std::size_t kMaxBoardBytes = 1 << 20;  // the service's replies are cut there too

std::string boardPath() { return th::persistentDataPath() + "/" + MenuGlobalScoreboard::fileName; }

/// A reply that holds a board: a JSON object with a "data" array.
bool isBoard(const std::optional<th::Json>& tree) {
    // The order matters: the type test comes before the lookups, and contains before the
    // subscript, so a missing member is not read.
    return tree && tree->is_object() && tree->contains("data") && (*tree)["data"].is_array();
}

// Gives the text of the kept file, or an empty string when there is no file or it cannot be used.
// A missing file is normal and is not logged.
std::string readKeptBoard() {
    const std::string path = boardPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::string text;
    if (th::readRegularFile(path, bytes, error, kMaxBoardBytes)) {
        text.assign(bytes.begin(), bytes.end());
        if (!isBoard(th::parseJson(text))) error = "not a board";
    }
    if (error.empty()) return text;
    std::string moveError;
    // Moving the rejected file away leaves its path free for the next board, while its content is
    // preserved.
    const std::string aside = th::moveAside(path, moveError);
    th::logWarning(
        path + ": " + error + "; no old board is shown" +
        (aside.empty() ? " (could not keep the file aside: " + moveError + ")" : ", the file is kept as " + aside));
    return {};
}

void keepBoard(const std::string& json) {
    std::string error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(json.data());
    if (!th::writeFileAtomic(boardPath(), std::span<const std::uint8_t>(data, json.size()), error)) {
        th::logWarning(boardPath() + ": the board was not kept: " + error);
    }
}

}  // namespace

std::string& MenuGlobalScoreboard::lastBoard() {
    LastBoard& kept = game::runState<LastBoard>();
    if (!kept.read) {
        // Set before reading, so a missing or rejected file is tried once and not on every call.
        kept.read = true;
        if (kept.reply.empty()) kept.reply = readKeptBoard();
    }
    return kept.reply;
}

namespace {

// The order must match the texts built in showBoard, since names and values are paired by
// position.
const std::vector<const char*> kRowTexts{"Username", "Platform", "Accuracy", "Wave", "Time", "CollectiveScore"};

/// A whole text read as a number; nullopt for anything else ("", "7 hits").
std::optional<double> number(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // The ptr test rejects trailing characters, as in "7 hits", and the last test rejects "inf"
    // and "nan", which from_chars accepts.
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

void setShown(th::GameObject* object, bool shown) {
    if (object && object->activeSelf() != shown) object->setActive(shown);
}

}  // namespace

std::string MenuGlobalScoreboard::accuracyText(const std::string& hits, const std::string& taps) {
    // Zero hits therefore gives "N/A" rather than "0%".
    if (hits == "0" || taps == "0") return "N/A";
    const std::optional<double> h = number(hits), t = number(taps);
    if (!h || !t || *t == 0) return "N/A";
    // Multiplying first keeps whole percentages exact: 7 of 10 is 70, not
    // 70.00000000000001 rounded up to 71.
    const double percent = std::ceil(*h * 100.0 / *t);
    // The bound keeps the cast below within the range of a 64-bit integer, outside which it would
    // be undefined.
    if (!std::isfinite(percent) || std::fabs(percent) > 1e15) return "N/A";
    return std::to_string(static_cast<std::int64_t>(percent)) + "%";
}

void MenuGlobalScoreboard::clearRows() {
    for (std::size_t r = 0; r < scoresList.size(); ++r) {
        th::GameObject* row = scoresList[r].get();
        if (!row) continue;
        scoreboard::setRow(row, kRowTexts, {}, scoreboard::rowColor(normalColors, r));
        scoreboard::setPulse(row, false);
        // The place number is set even on a cleared row, so an empty row still shows its rank.
        scoreboard::setRank(row, r);
    }
}

void MenuGlobalScoreboard::OpenMenu(PanelAnim overrideOpenAnim) {
    Menu::OpenMenu(overrideOpenAnim);
    clearRows();
    setShown(loadingText.get(), true);
    setStatus(nullptr);
    // Makes the next update send a request, so each opening of the menu asks afresh.
    loaded = false;
}

void MenuGlobalScoreboard::setStatus(const char* text) {
    th::UiText* status = statusText.get();
    if (!status) return;
    status->text = text ? text : "";
    setShown(status->gameObject(), text != nullptr);
}

void MenuGlobalScoreboard::update() {
    if (backActionRequested()) OpenPreviousMenu();
    if (loaded) return;
    if (GameApi* api = GameApi::instance()) api->getGameData(gameObject());
    // Means that this opening has had its turn to ask, not that a reply has come; without it a
    // request would go out every frame.
    loaded = true;
}

// Asks for the table again once a game has been posted, whatever the reply to the post says.
void MenuGlobalScoreboard::postCorvaneGameDone(const ApiResponse&) {
    if (GameApi* api = GameApi::instance()) api->getGameData(gameObject());
}

void MenuGlobalScoreboard::getGameDataDone(const ApiResponse& response) {
    setShown(loadingText.get(), false);
    // Wipes the rows and stops their pulses before either a new or an old board is drawn, as a
    // shorter board would leave former entries below it.
    clearRows();
    if (!response.absent && response.success && showBoard(response.json)) {
        // lastBoard reads the kept file on first use, so a reply equal to the stored one causes no
        // write even after a restart.
        if (lastBoard() != response.json) {
            lastBoard() = response.json;
            keepBoard(response.json);
        }
        setStatus(nullptr);
        return;
    }
    // No board this time: an empty screen would look like a board nobody
    // has played; say why, and show the last one kept if there is one.
    enum class Why { Unreachable, BadReply, NoBoard } why = Why::NoBoard;
    if (response.absent) {
        // Status 0 is taken as no answer from the service; with any other status an answer came
        // but could not be used.
        why = response.status == 0 ? Why::Unreachable : Why::BadReply;
    } else {
        const std::optional<th::Json> tree = th::parseJson(response.json);
        // A reply with a boolean "success" is well formed, so {"success": false} stays NoBoard,
        // while plain text becomes BadReply.
        if (!tree || !tree->is_object() || !tree->contains("success") || !(*tree)["success"].is_boolean()) {
            why = Why::BadReply;
        }
    }
    // The old board goes through the same showBoard, so the player's own rows are highlighted
    // there too.
    const bool old = !lastBoard().empty() && showBoard(lastBoard());
    if (!old) clearRows();
    switch (why) {
        case Why::Unreachable: setStatus(old ? oldBoardText : unreachableText); break;
        case Why::BadReply: setStatus(old ? oldBoardBadReplyText : badReplyText); break;
        case Why::NoBoard: setStatus(old ? oldBoardNoDataText : noBoardText); break;
    }
}

bool MenuGlobalScoreboard::showBoard(const std::string& json) {
    const std::optional<th::Json> tree = th::parseJson(json);
    // Returns before any row is touched. An empty "data" array passes and counts as a board with
    // no entries.
    if (!isBoard(tree)) return false;

    const game::Session* session = game::currentSession();
    const std::string platform = GameApi::getPlatform();
    const th::Json& entries = th::jsonArray(*tree, "data");
    // Stops at the shorter of the two lists; entries beyond the last row are not shown.
    for (std::size_t i = 0; i < entries.size() && i < scoresList.size(); ++i) {
        th::GameObject* row = scoresList[i].get();
        if (!row) continue;
        const th::Json& e = entries[i];
        const std::string username = th::jsonMemberText(e, "username");
        const std::string entryPlatform = th::jsonMemberText(e, "platform");
        const std::vector<std::string> texts{
            username,
            entryPlatform,
            accuracyText(th::jsonMemberText(e, "hits"), th::jsonMemberText(e, "taps")),
            th::jsonMemberText(e, "wave"),
            th::jsonMemberText(e, "seconds"),
            th::jsonMemberText(e, "final_score"),
        };
        // The service marks this device's own entries; older services do
        // not, and then the name and the platform tell.
        const auto mine = e.is_object() ? e.find("mine") : e.end();
        // A boolean "mine" decides alone, so false wins even if name and platform match. Without
        // one, both must match, and with no session no row counts as own.
        const bool own = mine != e.end() && mine->is_boolean()
                             ? mine->get<bool>()
                             : session && username == session->currentUsername() && entryPlatform == platform;
        scoreboard::setRow(row, kRowTexts, texts, own ? highlightColor : scoreboard::rowColor(normalColors, i));
        scoreboard::setPulse(row, own);
    }
    return true;
}
