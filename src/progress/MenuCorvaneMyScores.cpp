/*
 * Draws the local scoreboard and defines the row helpers that the global one uses too. Opening the
 * menu first resets the rows, then writes the saved table over them; if the table gives no rows,
 * the first row gets the best scores instead. The row to highlight is kept outside the menu and is
 * used up by the showing that highlights it.
 */
#include "progress/MenuCorvaneMyScores.h"

#include <optional>
#include <string>

#include "game/RunState.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UiGraphic.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"
#include "ui/Scaler.h"

TH_COMPONENT(MenuCorvaneMyScores) {
    type.base<Menu>()
        .field("scoresList", &MenuCorvaneMyScores::scoresList)
        .field("highlightColor", &MenuCorvaneMyScores::highlightColor)
        .field("normalColors", &MenuCorvaneMyScores::normalColors);
}

namespace {
struct LatestScore {
    std::int32_t row = -1;
};
}  // namespace

// Returns a reference to the one shared slot, so callers both read and assign through it, and no
// menu object is needed to set it.
std::int32_t& MenuCorvaneMyScores::latestScore() { return game::runState<LatestScore>().row; }

namespace scoreboard {

th::Color rowColor(const std::vector<th::Color>& colors, std::size_t r) {
    if (colors.empty()) return th::Color::white();
    // The second modulo covers a list with one colour: row 1 gives 1 % 1 = 0. Colours from the
    // third on are not used.
    return colors[(r % 2) % colors.size()];
}

void setRow(th::GameObject* row, const std::vector<const char*>& names, const std::vector<std::string>& texts,
            th::Color color) {
    for (std::size_t k = 0; k < names.size(); ++k) {
        th::UiText* text = menu_ui::textOf(row, names[k]);
        if (!text) continue;
        // Names and texts pair up by position, so a short `texts` blanks the fields at the end of
        // the row.
        text->text = k < texts.size() ? texts[k] : std::string();
        text->color = color;
    }
}

void setRank(th::GameObject* row, std::size_t r) {
    if (th::UiText* rank = menu_ui::textOf(row, "Rank")) rank->text = std::to_string(r + 1);
}

void setPulse(th::GameObject* row, bool on) {
    auto* scaler = row->getComponent<Scaler>();
    if (!scaler) return;
    // A stopped scaler leaves its object at whatever size the pulse had
    // reached; rows go back to their own size so the table lines up.
    if (!on && scaler->enabled()) row->transform().setLocalScale({1, 1, 1});
    scaler->setEnabled(on);
}

HighScores& loadBestScores(std::optional<HighScores>& local) {
    HighScores* scores = HighScores::instance();
    // The keeper is built in the caller's optional, so the returned reference is valid only while
    // that optional lives and keeps its value.
    if (!scores) scores = &local.emplace();
    scores->Load();
    return *scores;
}

}  // namespace scoreboard

namespace {

const std::vector<const char*> kRowTexts{"Level1Score", "Level2Score", "Level3Score",
                                         "Level4Score", "Level5Score", "CollectiveScore"};

}  // namespace

void MenuCorvaneMyScores::OpenMenu(PanelAnim overrideOpenAnim) {
    Menu::OpenMenu(overrideOpenAnim);

    for (std::size_t r = 0; r < scoresList.size(); ++r) {
        th::GameObject* row = scoresList[r].get();
        if (!row) continue;
        // A table shorter than the screen leaves rows untouched, so texts, colour and pulse from
        // the last showing are cleared from all of them first.
        scoreboard::setRow(row, kRowTexts, {}, scoreboard::rowColor(normalColors, r));
        scoreboard::setPulse(row, false);
        scoreboard::setRank(row, r);
    }

    const SaveData::CorvaneCollectiveScores record = SaveData::SaveLoadCorvaneCollectiveScores::Load();
    // Refers into `record`, which must stay in scope while the rows are filled.
    const auto& table = record.corvaneCollectiveScores;
    std::size_t shown = 0;
    if (table) {
        // `shown` outlives the loop to tell whether the table gave any row. A row object that is
        // gone still counts, so later entries keep their places.
        for (; shown < table->size() && shown < scoresList.size(); ++shown) {
            th::GameObject* row = scoresList[shown].get();
            if (!row) continue;
            std::vector<std::string> texts;
            // A damaged row shorter than six entries shows what it has.
            for (std::int32_t value : (*table)[shown]) {
                // Values past the sixth have no text to go to and are dropped.
                if (texts.size() == kRowTexts.size()) break;
                texts.push_back(std::to_string(value));
            }
            const bool latest = static_cast<std::int32_t>(shown) == latestScore();
            scoreboard::setRow(row, kRowTexts, texts,
                               latest ? highlightColor : scoreboard::rowColor(normalColors, shown));
            scoreboard::setPulse(row, latest);
            // Spent here, so the next opening draws the row plainly. An index beyond the rows on
            // screen does not get this far and stays set.
            if (latest) latestScore() = -1;
        }
    }
    // The empty check also guards front() below, which is undefined on an empty vector.
    if (shown > 0 || scoresList.empty()) return;

    // No table yet: the first row shows the best scores and their sum.
    th::GameObject* first = scoresList.front().get();
    if (!first) return;
    std::optional<HighScores> local;
    const HighScores& scores = scoreboard::loadBestScores(local);
    std::vector<std::string> texts;
    int sum = 0;
    for (int level = 0; level < 5; ++level) {
        // Scores 10, 20, 0, 0 and 5 fill the five level texts, zeros included, and the last text
        // shows 35.
        sum += scores.GetScore(level);
        texts.push_back(std::to_string(scores.GetScore(level)));
    }
    texts.push_back(std::to_string(sum));
    scoreboard::setRow(first, kRowTexts, texts, scoreboard::rowColor(normalColors, 0));
}

void MenuCorvaneMyScores::update() {
    if (backActionRequested()) OpenPreviousMenu();
}
