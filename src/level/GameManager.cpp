#include "level/GameManager.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "game/GamePlatform.h"
#include "game/SceneClock.h"
#include "game/SingleInstance.h"
#include "level/CheatHandler.h"
#include "level/PlayerController.h"
#include "platform/core/AppState.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/TextInput.h"
#include "progress/SaveData.h"
#include "ui/SceneFadeInOut.h"

TH_COMPONENT(GameManager) {
    type.field("sceneFader", &GameManager::sceneFader)
        .field("player", &GameManager::player)
        .field("username", &GameManager::username)
        .field("cheater", &GameManager::cheater)
        .field("mode", &GameManager::mode)
        .field("pauseTime", &GameManager::pauseTime)
        .field("mainMenuSceneIndex", &GameManager::mainMenuSceneIndex)
        .field("playerRewarded", &GameManager::playerRewarded)
        .field("menuOnReturn", &GameManager::menuOnReturn)
        // Keys older scenes carry that nothing reads.
        .ignores("gameOverReason", "gameOverMessage", "gameOverTime", "startLevel")
        .method("SetMode", &GameManager::SetMode)
        .method("TogglePause", &GameManager::TogglePause)
        .method("NewGame", &GameManager::NewGame)
        .method("NextLevel", &GameManager::NextLevel)
        .method("ExitToMenu", &GameManager::ExitToMenu)
        .method("Exit", &GameManager::Exit)
        .method("RewardPlayer", &GameManager::RewardPlayer);
}

namespace {

constexpr float kPauseRepeatGuard = 0.25f;  // real seconds after a pause toggle in which another is ignored

[[maybe_unused]] const bool kSessionFinder =
    game::setSessionFinder([]() -> game::Session* { return GameManager::instance(); });

// A level in play pauses when the game goes to the background (on a phone:
// the player switched apps), so no pirate moves while nobody watches. The
// player's coins are already on disk: every award is saved at once.
[[maybe_unused]] const int kSuspendListener = th::addAppStateListener([](bool suspended) {
    if (!suspended) return;
    GameManager* gm = GameManager::instance();
    if (gm && gm->mode == GameMode::Playing) gm->SetMode(GameMode::Paused);
});

// The device's short date and short time, as the user's locale writes them.
// The C library has no "short time" conversion, so a locale with an AM/PM
// marker gets hour:minute AM/PM and every other one a 24-hour hour:minute.
std::locale deviceLocale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

std::string formatNow(const std::locale& loc, const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out.imbue(loc);
    out << std::put_time(&local, format);
    return out.str();
}

std::string deviceShortDate() { return formatNow(deviceLocale(), "%x"); }

std::string deviceShortTime() {
    std::locale loc = deviceLocale();
    if (formatNow(loc, "%p").empty()) return formatNow(loc, "%H:%M");
    std::string t = formatNow(loc, "%I:%M %p");
    if (t.size() > 1 && t[0] == '0') t.erase(0, 1);
    return t;
}

}  // namespace

std::string screenshotFileName(const std::string& shortDate, const std::string& shortTime, std::int64_t frame,
                               int screenWidth, int screenHeight) {
    std::string date = shortDate;
    date.erase(std::remove(date.begin(), date.end(), '/'), date.end());
    std::string time = shortTime;
    std::replace(time.begin(), time.end(), ':', '_');
    std::string name = "Screenshot_" + date + "_" + time + "_";
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + "_" + std::to_string(frame) + "_" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
           ".png";
}

namespace {
using Single = game::SingleInstance<GameManager>;
}  // namespace

GameManager* GameManager::instance() { return Single::find(); }

void GameManager::awake() {
    if (!Single::claim(*this)) th::destroy(gameObject());
    // A copy brought by a later scene hands over to the survivor, which then
    // picks up that scene's fader and player and freezes the level.
    Single::kept()->adoptScene();
}

void GameManager::start() {
    if (Single::is(*this)) adoptScene();
}

void GameManager::onDestroy() { Single::release(*this); }

void GameManager::adoptScene() {
    if (!cheater) cheater = gameObject()->addComponent<CheatHandler>();
    sceneFader = th::findObjectOfType<SceneFadeInOut>();
    player = th::findObjectOfType<PlayerController>();
    if (th::world().activeSceneBuildIndex() != mainMenuSceneIndex) {
        mode = GameMode::Paused;
        th::Time::setTimeScale(0);
    }
}

void GameManager::SetMode(GameMode game_mode) {
    mode = game_mode;
    th::Time::setTimeScale(game_mode == GameMode::Playing ? 1.0f : 0.0f);
}

void GameManager::TogglePause() {
    // The scene's clock: the guard gives a level's Escape presses the same
    // effect in a replay as in the session that recorded them.
    float now = game::sceneRealTime();
    if (!(now > pauseTime + kPauseRepeatGuard)) return;
    if (mode == GameMode::Playing) {
        SetMode(GameMode::Paused);
    } else if (mode == GameMode::Paused) {
        SetMode(GameMode::Playing);
    } else {
        return;
    }
    pauseTime = now;
}

void GameManager::NewGame(int scene) {
    SetMode(GameMode::Neutral);
    if (PlayerController* p = player.get()) p->Reset();
    endScene(scene);
}

void GameManager::NextLevel() {
    if (PlayerController* p = player.get()) p->LevelReset();
    SetMode(GameMode::Neutral);
    endScene(-1);
}

void GameManager::ExitToMenu() {
    if (PlayerController* p = player.get()) p->Destroy();
    player = nullptr;
    SetMode(GameMode::Neutral);
    endScene(mainMenuSceneIndex);
}

void GameManager::Exit() {
    if (!th::appCanQuit()) {
        ExitToMenu();  // where the app cannot end itself (a browser)
        return;
    }
    if (th::Engine* e = th::Engine::current()) e->requestQuit();
}

void GameManager::RewardPlayer(int coins) {
    playerRewarded = true;
    SaveData::PlayerData data = SaveData::SaveLoadPlayerData::Load();
    data.coins = SaveData::addCoins(data.coins, coins);
    SaveData::SaveLoadPlayerData::Save(data);
}

void GameManager::endScene(int scene) {
    // Menu request: a level started instead of the menu drops it.
    if (scene != mainMenuSceneIndex) menuOnReturn = MenuOnReturn::Main;
    if (SceneFadeInOut* fader = sceneFader.get()) {
        fader->EndScene(true, scene);
        return;
    }
    // Without a fader (a scene built without one) the scene is loaded
    // directly, so levels still change.
    th::World& w = th::world();
    int target = scene < 0 ? w.activeSceneBuildIndex() + 1 : scene;
    w.loadScene(target);
}

void GameManager::update() {
    // A copy brought by a scene lives until the end of its first frame; only
    // the survivor serves the keys.
    if (!Single::is(*this)) return;
    if (th::Input::buttonUp("Escape")) TogglePause();
    // While a text field is edited an "s" is a letter being typed.
    if (th::Input::key(th::Key::S) && !th::TextInput::active()) captureScreenshot();
}

void GameManager::captureScreenshot() const {
    th::Vec2 size = game_platform::screenSize();
    game_platform::captureScreen(screenshotFileName(deviceShortDate(), deviceShortTime(), th::Time::frameNumber(),
                                                    static_cast<int>(size.x), static_cast<int>(size.y)));
}

bool GameManager::sceneUncovered() const {
    const SceneFadeInOut* fader = sceneFader.get();
    return fader && fader->sceneReady;
}

game::PlayerTally* GameManager::tally() { return player.get(); }
