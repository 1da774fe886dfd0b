#include "level/CheatHandler.h"

#include "level/LevelRecord.h"
#include "level/LevelSettings.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "progress/HighScores.h"
#include "level/Tutorial.h"

TH_COMPONENT(CheatHandler) {
    type.field("runningCheatString", &CheatHandler::runningCheatString).field("cheats", &CheatHandler::cheats);
}

namespace {

bool anyKeyOrButtonHeld() {
    const th::InputFrame& in = th::Input::frame();
    return in.keysHeld.any() || in.mouseHeld[0] || in.mouseHeld[1] || in.mouseHeld[2];
}

}  // namespace

void CheatHandler::update() {
    if (!anyKeyOrButtonHeld()) return;
    runningCheatString += th::Input::inputString();
    for (std::size_t i = 0; i < cheats.size(); ++i) {
        // An empty code would match everything typed.
        if (cheats[i].empty() || runningCheatString.find(cheats[i]) == std::string::npos) continue;
        levelRecordCheated();
        if (i == 0) {
            WinLevel();
        } else {
            UnlockAllLevels();
        }
        runningCheatString.clear();
    }
}

void CheatHandler::WinLevel() {
    PlayerController* player = th::findObjectOfType<PlayerController>();
    if (!player) return;
    if (LevelSettings* settings = LevelSettings::instance().get()) {
        const int level = settings->levelNum;
        if (level >= 0 && level < HighScores::corvaneLevels) {
            player->addScore(static_cast<float>(HighScores::LevelLowest[static_cast<std::size_t>(level)]));
        }
    }
    // Only the spawner's own flag is tested: a game already lost still ends as won.
    NPCWaveSpawner* spawner = th::findObjectOfType<NPCWaveSpawner>();
    if (!spawner || spawner->ended) return;
    // A tutorial message that is up is closed first, as its own button
    // would: left on top of the level-complete screen, its button would
    // later set the finished game playing again.
    for (Tutorial* t : th::findObjectsOfType<Tutorial>()) {
        if (t->isShowingMessage()) t->CloseTutorial();
    }
    spawner->EndGame();
}

void CheatHandler::UnlockAllLevels() {
    HighScores* scores = HighScores::instance();
    if (!scores) return;
    for (int level = 0; level < HighScores::corvaneLevels; ++level) {
        scores->AddScore(level, HighScores::LevelLowest[static_cast<std::size_t>(level)]);
    }
    scores->Load();
}
