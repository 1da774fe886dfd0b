// MenuCorvaneMyScores: the local scoreboard. It shows the collective-score
// table kept on the device, one table row per row object, and highlights
// (and makes pulse) the row of the game just played. Without a table it
// shows the best scores in its first row.
//
// Row layout (found by child name): the texts "Level1Score" to
// "Level5Score" and "CollectiveScore", and a Scaler on the row object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "progress/HighScores.h"
#include "ui/Menu.h"

class MenuCorvaneMyScores : public Menu {
public:
    // --- fields, in data order -------------------------------------------------
    std::vector<th::Ref<th::GameObject>> scoresList;         // the table's row objects, top row first
    th::Color highlightColor{0.1691176f, 1, 0.3811358f, 1};  // texts of the highlighted row
    std::vector<th::Color> normalColors;                     // row r takes entry r mod 2 (two entries)

    /// Row of the collective-score table to highlight on the next showing,
    /// -1 for none. Written by HighScores::AddScore, spent by the showing
    /// that highlights it (state of the running engine).
    static std::int32_t& latestScore();

    // --- operations ---------------------------------------------------------------
    /// The base opening, then the table (or the best scores) on the rows.
    void OpenMenu(PanelAnim overrideOpenAnim) override;

    // --- hooks ------------------------------------------------------------------------
    /// The back key opens the previous menu.
    void update() override;
};

/// Helpers the two scoreboards share.
namespace scoreboard {
/// Colour of row `r`: entry r mod 2 of `colors` (white without colours).
th::Color rowColor(const std::vector<th::Color>& colors, std::size_t r);
/// Sets the texts `names` of a row to `texts` (missing texts are skipped;
/// an empty `texts` empties them all) in `color`.
void setRow(th::GameObject* row, const std::vector<const char*>& names, const std::vector<std::string>& texts,
            th::Color color);
/// Shows the row's place on the board (row `r` is place r + 1) in its
/// "Rank" text, when it has one.
void setRank(th::GameObject* row, std::size_t r);
/// Starts or stops the row's pulse; a stopped row returns to full size.
void setPulse(th::GameObject* row, bool on);
/// The surviving high-score keeper with its best scores freshly loaded;
/// without one, a keeper made in `local` that reads the same file.
HighScores& loadBestScores(std::optional<HighScores>& local);
}  // namespace scoreboard
