// MenuGlobalScoreboard: the global scoreboard. It fetches the board from the
// game service on its first frame, after each opening and after a finished
// game has been posted, shows one entry per row object and highlights every
// entry of this device: by the entry's "mine" where the service sends it,
// else by the same user name on the same platform. The last board received
// is kept in "WorldBoard.json" beside the save files and shown, marked as
// old, when no board comes.
//
// Row layout (found by child name): the texts "Username", "Platform",
// "Accuracy", "Wave", "Time" and "CollectiveScore", and a Scaler on the row
// object.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "progress/ApiResponse.h"
#include "ui/Menu.h"

namespace th {
class UiText;
}

class MenuGlobalScoreboard : public Menu {
public:
    // --- fields, in data order -------------------------------------------------
    th::Ref<th::GameObject> loadingText;                     // shown while the board is being fetched
    std::vector<th::Ref<th::GameObject>> scoresList;         // the board's row objects, top row first
    th::Color highlightColor{0.1691176f, 1, 0.3811358f, 1};  // texts of the player's own entries
    std::vector<th::Color> normalColors;                     // row r takes entry r mod 2 (two entries)
    th::Ref<th::UiText> statusText;  // says when the service could not be reached (may be empty)

    static constexpr const char* fileName = "WorldBoard.json";

    /// The last board the service sent (its reply text), read from
    /// "WorldBoard.json" on the first use in a run; shown, marked as old,
    /// while no board comes (state of the running engine).
    static std::string& lastBoard();
    static constexpr const char* unreachableText = "The game service cannot be reached.";
    static constexpr const char* oldBoardText = "The game service cannot be reached: this board is an old one.";
    static constexpr const char* noBoardText = "The game service sent no board.";
    static constexpr const char* oldBoardNoDataText = "The game service sent no board: this board is an old one.";
    static constexpr const char* badReplyText = "The game service sent a bad reply.";
    static constexpr const char* oldBoardBadReplyText = "The game service sent a bad reply: this board is an old one.";

    // --- operations ---------------------------------------------------------------
    /// The base opening; the rows are emptied, the loading text shown, and
    /// the board is fetched again on the next frame.
    void OpenMenu(PanelAnim overrideOpenAnim) override;
    /// A finished game was posted: fetches the board again, whatever the reply.
    void postCorvaneGameDone(const ApiResponse& response);
    /// The board's reply: one entry per row, the player's own highlighted,
    /// kept as the last board. No reply, a reply that is not a JSON object
    /// with "success" (a bad reply), a refusal or a reply without "data"
    /// says which in statusText and shows the last board kept, if any.
    void getGameDataDone(const ApiResponse& response);
    /// The board has been requested since the menu last opened.
    bool isLoaded() const { return loaded; }

    /// The accuracy column: ceil(hits / taps x 100) followed by "%", or
    /// "N/A" when either text is "0" or either is not a number.
    static std::string accuracyText(const std::string& hits, const std::string& taps);

    // --- hooks ------------------------------------------------------------------------
    /// The back key opens the previous menu; then the board is requested
    /// if it has not been since the last opening.
    void update() override;

private:
    void clearRows();
    /// Shows the entries of the board reply `json` on the rows; false when
    /// it holds no "data" array.
    bool showBoard(const std::string& json);
    void setStatus(const char* text);

    bool loaded = false;  // the board has been requested since the last opening
};
