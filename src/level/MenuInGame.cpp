#include "level/MenuInGame.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvane.h"
#include "ui/AnimatedPanel.h"

TH_COMPONENT(MenuInGame) {
    type.field("introDone", &MenuInGame::introDone)
        .field("prevMode", &MenuInGame::prevMode)
        .field("npcWaveSpawner", &MenuInGame::npcWaveSpawner)
        .field("completeBuildDuration", &MenuInGame::completeBuildDuration)
        .field("completeWaitDuration", &MenuInGame::completeWaitDuration)
        .field("HUD", &MenuInGame::HUD)
        .field("InGameMenu", &MenuInGame::InGameMenu)
        .field("IntroMenu", &MenuInGame::IntroMenu)
        .field("LevelCompleteMenu", &MenuInGame::LevelCompleteMenu)
        .field("GameOverMenu", &MenuInGame::GameOverMenu)
        .field("score", &MenuInGame::score)
        .field("wave", &MenuInGame::wave)
        .field("level", &MenuInGame::level)
        .field("time", &MenuInGame::time)
        .field("leftGunReload", &MenuInGame::leftGunReload)
        .field("rightGunReload", &MenuInGame::rightGunReload)
        .field("leftGun", &MenuInGame::leftGun)
        .field("rightGun", &MenuInGame::rightGun)
        .field("leftGunDisplay", &MenuInGame::leftGunDisplay)
        .field("rightGunDisplay", &MenuInGame::rightGunDisplay)
        .field("upgrade", &MenuInGame::upgrade)
        .field("upgradeOverlay", &MenuInGame::upgradeOverlay)
        .field("overTime", &MenuInGame::overTime)
        .field("overWave", &MenuInGame::overWave)
        .field("overScore", &MenuInGame::overScore)
        .field("overBonus", &MenuInGame::overBonus)
        .field("overFinalScore", &MenuInGame::overFinalScore)
        .field("completeTime", &MenuInGame::completeTime)
        .field("completeWave", &MenuInGame::completeWave)
        .field("completeTreasure", &MenuInGame::completeTreasure)
        .field("completePhase", &MenuInGame::completePhase)
        .field("completeScore", &MenuInGame::completeScore)
        .field("txtCompleteScore", &MenuInGame::txtCompleteScore)
        .field("intCompleteScore", &MenuInGame::intCompleteScore)
        .field("completeBonus", &MenuInGame::completeBonus)
        .field("txtCompleteBonus", &MenuInGame::txtCompleteBonus)
        .field("intCompleteBonus", &MenuInGame::intCompleteBonus)
        .field("completeTotal", &MenuInGame::completeTotal)
        .field("txtCompleteTotal", &MenuInGame::txtCompleteTotal)
        .field("intCompleteTotal", &MenuInGame::intCompleteTotal)
        .field("gunTypeSprites", &MenuInGame::gunTypeSprites)
        .field("gunTypeRedSprites", &MenuInGame::gunTypeRedSprites)
        .field("gunTypeDisplaySprites", &MenuInGame::gunTypeDisplaySprites)
        .field("progress", &MenuInGame::progress)
        .field("levelTitle", &MenuInGame::levelTitle)
        .field("showGuns", &MenuInGame::showGuns)
        .field("gunPanels", &MenuInGame::gunPanels)
        .field("introTexts", &MenuInGame::introTexts)
        .field("introLines", &MenuInGame::introLines)
        .method("ResumeGame", &MenuInGame::ResumeGame)
        .method("NextLevel", &MenuInGame::NextLevel)
        .method("RestartLevel", &MenuInGame::RestartLevel)
        .method("ExitToMenu", &MenuInGame::ExitToMenu)
        .method("ExitGame", &MenuInGame::ExitGame);
}

namespace {

constexpr int kLastLevelIndex = 5;  // build index below which a next level is offered
constexpr int kOpenWatersLevelNum = 5;

// Whole numbers as the HUD shows them: rounded down.
int floorInt(float v) { return static_cast<int>(std::floor(v)); }
// Whole numbers as the end screens show them: cut toward zero.
int cutInt(float v) { return static_cast<int>(v); }

// A float in the fewest digits that read back the same: 5 stays "5", 2.5 "2.5".
std::string decimal(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

const th::Sprite* spriteFor(const std::vector<const th::Sprite*>& sprites, Gun gun) {
    auto i = static_cast<std::size_t>(gun);
    return i < sprites.size() ? sprites[i] : nullptr;
}

void setSprite(const th::Ref<th::UiImage>& image, const th::Sprite* sprite) {
    if (th::UiImage* i = image.get()) i->sprite = sprite;
}

void setFill(const th::Ref<th::UiImage>& image, float fill) {
    if (th::UiImage* i = image.get()) i->fillAmount = fill;
}

void setText(const th::Ref<th::UiText>& text, const std::string& s) {
    if (th::UiText* t = text.get()) t->text = s;
}

// 0..1 of `progress`, times a whole target, rounded half to even.
int countedUpTo(float progress, int target) {
    return roundHalfToEven(std::min(std::max(progress, 0.0f), 1.0f) * static_cast<float>(target));
}

// The level menu's score list, where the scene has that menu: the first
// active one reloads its scores.
void reloadLevelMenuScores() {
    for (const auto& o : th::world().objects()) {
        if (!o || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            if (auto* menu = dynamic_cast<MenuCorvane*>(c.get())) {
                menu->LoadScores();
                return;
            }
        }
    }
}

}  // namespace

// --- button operations ---------------------------------------------------------------

void MenuInGame::ResumeGame() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    gm->mode = GameMode::Playing;
    th::Time::setTimeScale(1);
}

void MenuInGame::NextLevel() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    if (th::world().activeSceneBuildIndex() < kLastLevelIndex) {
        gm->NextLevel();
    } else {
        ExitToMenu();
    }
}

void MenuInGame::RestartLevel() {
    if (GameManager* gm = GameManager::instance()) gm->NewGame(th::world().activeSceneBuildIndex());
}

void MenuInGame::ExitToMenu() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    if (gm->mode == GameMode::LevelComplete) reloadLevelMenuScores();
    gm->ExitToMenu();
}

void MenuInGame::ExitGame() {
    if (th::Engine* e = th::Engine::current()) e->requestQuit();
}

// --- mode changes and tally ---------------------------------------------------------------

void MenuInGame::ReactToMode(GameMode mode) {
    switch (mode) {
        case GameMode::Playing: introDone = true; break;
        case GameMode::LevelComplete:
            progress = 0;
            completePhase = 0;
            if (PlayerController* p = levelPlayer()) {
                intCompleteScore = cutInt(p->score);
                intCompleteBonus = cutInt(p->bonus);
                intCompleteTotal = cutInt(p->final_score);
            }
            setTally(txtCompleteScore, "");
            setTally(txtCompleteBonus, "");
            setTally(txtCompleteTotal, "");
            break;
        case GameMode::Paused:
        case GameMode::GameOver:
        case GameMode::Neutral:
        case GameMode::Tutorial: break;
    }
}

void MenuInGame::RunTally(const PlayerController& player) {
    setText(completeTime, timeText(LevelSettings::instance() ? LevelSettings::instance()->levelTime : 0));
    setText(completeWave, "Wave: " + std::to_string(player.getWave()));
    setTally(txtCompleteScore, "Score: " + std::to_string(completePhase == 0 ? 0 : intCompleteScore));
    setTally(txtCompleteBonus, "Bonus: " + std::to_string(completePhase < 3 ? 0 : intCompleteBonus));

    AnimatedPanel* panel = panelOf(LevelCompleteMenu);
    if (panel && !panel->isReady()) return;
    if (completePhase >= 4) return;

    const bool counting = completePhase == 0 || completePhase == 2;
    const float d = counting ? completeBuildDuration : completeWaitDuration;
    // A phase of no length is over on its first frame.
    progress += d > 0 ? std::min(th::Time::fixedStep() / d, 1.0f) : 1.0f;

    if (completePhase == 0) {
        int v = countedUpTo(progress, intCompleteScore);
        setTally(txtCompleteScore, "Score: " + std::to_string(v));
        setTally(txtCompleteTotal, std::to_string(v));
        setGradePicture(static_cast<float>(v));
        if (progress >= 1) {
            progress = 0;
            completePhase = 1;
            setGradePicture(static_cast<float>(intCompleteScore));
        }
    } else if (completePhase == 2) {
        int b = countedUpTo(progress, intCompleteBonus);
        setTally(txtCompleteBonus, "Bonus: " + std::to_string(b));
        setTally(txtCompleteTotal, std::to_string(b + intCompleteScore));
        setGradePicture(static_cast<float>(b + intCompleteScore));
        if (progress >= 1) {
            progress = 0;
            completePhase = 3;
            setGradePicture(static_cast<float>(intCompleteTotal));
        }
    } else if (progress >= 1) {
        progress = 0;
        ++completePhase;
    }
}

int MenuInGame::treasureGrade(float score, int levelNum, int pictures) {
    if (pictures <= 0) return -1;
    // A running total below zero (a level played far over its time budget)
    // rates below the emptiest picture; it shows the emptiest one.
    if (score < 0) return 0;
    int g = static_cast<int>(std::floor(HighScores::CalculateScoreLevel(score, levelNum) * 3));
    return std::clamp(g, 0, pictures - 1);
}

bool MenuInGame::endScreenSettled() const {
    GameManager* gm = GameManager::instance();
    if (!gm) return false;
    AnimatedPanel* panel = screenPanel(gm->mode);
    const bool panelReady = !panel || panel->isReady();
    if (gm->mode == GameMode::LevelComplete) return panelReady && (completePhase >= 4 || !levelPlayer());
    if (gm->mode == GameMode::GameOver) return panelReady;
    return false;
}

AnimatedPanel* MenuInGame::screenPanel(GameMode mode) const { return panelOf(screenCanvas(mode)); }

const th::Ref<th::Canvas>& MenuInGame::screenCanvas(GameMode mode) const {
    static const th::Ref<th::Canvas> none;
    switch (mode) {
        case GameMode::Paused: return introDone ? InGameMenu : IntroMenu;
        case GameMode::LevelComplete: return LevelCompleteMenu;
        case GameMode::GameOver: return GameOverMenu;
        default: return none;
    }
}

// --- texts ------------------------------------------------------------------------------------

std::string MenuInGame::levelText(int levelNum) {
    if (levelNum == kOpenWatersLevelNum) return "OPEN WATERS";
    return "LEVEL " + std::to_string(levelNum + 1);
}

std::string MenuInGame::waveText(bool inDelay, float waveDelay, float levelTime, float delayStart, int shownWave) {
    if (inDelay) return "GET READY " + decimal(waveDelay - std::floor(levelTime - delayStart));
    return "WAVE " + std::to_string(shownWave);
}

std::string MenuInGame::timeText(float levelTime) { return "Time: " + std::to_string(cutInt(levelTime)) + " secs."; }

// --- hooks ----------------------------------------------------------------------------------------

void MenuInGame::start() {
    for (auto* c : {&HUD, &InGameMenu, &IntroMenu, &LevelCompleteMenu, &GameOverMenu}) show(*c, false);
    findTexts(completeScore, "Score", txtCompleteScore);
    findTexts(completeBonus, "Bonus", txtCompleteBonus);
    findTexts(completeTotal, "Total", txtCompleteTotal);
    if (!npcWaveSpawner) npcWaveSpawner = th::findObjectOfType<NPCWaveSpawner>();
    if (!introLines.empty()) {
        for (std::size_t i = 0; i < introTexts.size(); ++i)
            setText(introTexts[i], i < introLines.size() ? introLines[i] : "");
    }
    for (const th::Ref<th::GameObject>& g : gunPanels) {
        if (th::GameObject* o = g.get()) o->setActive(showGuns);
    }
}

void MenuInGame::update() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    const GameMode m = gm->mode;
    if (m != prevMode) {
        ReactToMode(m);
        prevMode = m;
    }
    PlayerController* player = levelPlayer();
    const bool playing = m == GameMode::Playing || m == GameMode::Tutorial;
    show(HUD, playing);
    if (playing && player) FillHUD(*player);

    const th::Ref<th::Canvas>& wanted = screenCanvas(m);
    for (const th::Ref<th::Canvas>* c : {&IntroMenu, &InGameMenu, &LevelCompleteMenu, &GameOverMenu}) {
        if (*c) settleScreen(*c, c->get() == wanted.get());
    }
    if (m == GameMode::LevelComplete && player) RunTally(*player);
    if (m == GameMode::GameOver && player) FillGameOver(*player);
}

// --- internals ------------------------------------------------------------------------------------

void MenuInGame::FillHUD(const PlayerController& player) {
    const LevelSettings* settings = LevelSettings::instance().get();
    setText(score, std::to_string(floorInt(player.score)));
    if (settings) {
        setText(time, std::to_string(floorInt(settings->levelTime)));
        setText(level, levelTitle.empty() ? levelText(settings->levelNum) : levelTitle);
    }
    const NPCWaveSpawner* spawner = npcWaveSpawner.get();
    const bool inDelay = spawner && spawner->isInDelay();
    setText(wave, waveText(inDelay, spawner ? spawner->waveDelay : 0, th::Time::levelTime(),
                           spawner ? spawner->getDelayStartTime() : 0, player.getWave()));

    const Gun gun = player.gunType;
    const th::Sprite* plain = spriteFor(gunTypeSprites, gun);
    const th::Sprite* red = spriteFor(gunTypeRedSprites, gun);
    const th::Sprite* display = spriteFor(gunTypeDisplaySprites, gun);
    setSprite(upgradeOverlay, plain);
    setSprite(leftGunReload, plain);
    setSprite(rightGunReload, plain);
    setSprite(upgrade, red);
    setSprite(leftGun, red);
    setSprite(rightGun, red);
    setSprite(leftGunDisplay, display);
    setSprite(rightGunDisplay, display);

    const float left = player.getLeftGunFireReloadPerc();
    const float right = player.getRightGunFireReloadPerc();
    setFill(leftGunReload, left == 0 ? 1 : left);
    setFill(rightGunReload, right == 0 ? 1 : right);
    setFill(upgradeOverlay, player.getGunUpgradeTime());
    const bool upgraded = gun != Gun::Default;
    if (th::UiImage* i = upgrade.get()) i->setEnabled(upgraded);
    if (th::UiImage* i = upgradeOverlay.get()) i->setEnabled(upgraded);
}

void MenuInGame::FillGameOver(const PlayerController& player) {
    setText(overTime, timeText(LevelSettings::instance() ? LevelSettings::instance()->levelTime : 0));
    setText(overWave, "Wave: " + std::to_string(player.getWave()));
    setText(overScore, "Score: " + std::to_string(cutInt(player.score)));
    setText(overBonus, "Bonus: " + std::to_string(cutInt(player.bonus)));
    setText(overFinalScore, "Final Score: " + std::to_string(cutInt(player.final_score)));
}

void MenuInGame::setGradePicture(float s) {
    th::UiImage* picture = completeTreasure.get();
    const LevelSettings* settings = LevelSettings::instance().get();
    if (!picture || !settings) return;
    int g = treasureGrade(s, settings->levelNum, static_cast<int>(settings->treasureLevels.size()));
    if (g >= 0) picture->sprite = settings->treasureLevels[static_cast<std::size_t>(g)];
}

void MenuInGame::setTally(std::array<th::Ref<th::UiText>, 3>& texts, const std::string& text) {
    for (auto& t : texts) setText(t, text);
}

AnimatedPanel* MenuInGame::panelOf(const th::Ref<th::Canvas>& canvas) {
    const th::Canvas* c = canvas.get();
    return c ? c->gameObject()->getComponentInChildren<AnimatedPanel>(true) : nullptr;
}

bool MenuInGame::restsInView(const AnimatedPanel& panel) {
    return panel.panelAnim == PanelAnim::Slide ? panel.slidePos == SlidePos::Center : panel.poppedIn;
}

void MenuInGame::settleScreen(const th::Ref<th::Canvas>& canvas, bool wanted) {
    AnimatedPanel* panel = panelOf(canvas);
    if (panel && panel->isReady() && restsInView(*panel) != wanted) {
        // A panel only turns round once it has come to rest: a slide
        // started mid-way would run again from its last resting place, the
        // same way, and leave the panel on the wrong side of the screen.
        if (panel->panelAnim == PanelAnim::Slide) {
            panel->StartSlide();
        } else {
            panel->StartPop();
        }
    }
    // The canvas is drawn while its panel is wanted or still on its way
    // out, and switched off once the panel rests out of view; its controls
    // answer only while the mode shows the screen.
    show(canvas, panel ? wanted || !panel->isReady() || restsInView(*panel) : wanted);
    if (th::Canvas* c = canvas.get()) {
        for (th::Selectable* s : c->gameObject()->getComponentsInChildren<th::Selectable>(true))
            s->interactable = wanted;
    }
}

void MenuInGame::show(const th::Ref<th::Canvas>& canvas, bool on) {
    if (th::Canvas* c = canvas.get()) c->setEnabled(on);
}

void MenuInGame::findTexts(const th::Ref<th::GameObject>& holder, const char* base,
                           std::array<th::Ref<th::UiText>, 3>& out) {
    th::GameObject* h = holder.get();
    if (!h) return;
    const std::string names[3] = {base, std::string(base) + "ShadowA", std::string(base) + "ShadowB"};
    for (int i = 0; i < 3; ++i) {
        th::Transform* t = h->transform().find(names[i]);
        out[static_cast<std::size_t>(i)] = t ? t->gameObject().getComponent<th::UiText>() : nullptr;
    }
}
