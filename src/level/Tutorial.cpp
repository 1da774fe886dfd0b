#include "level/Tutorial.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/FrameRate.h"
#include "level/GameManager.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"
#include "level/LevelRecord.h"
#include "progress/SaveData.h"
#include "ui/AnimatedPanel.h"

TH_COMPONENT(Tutorial) {
    type.field("isEnabled", &Tutorial::isEnabled)
        .field("messageGUI", &Tutorial::messageGUI)
        .field("focusEffect", &Tutorial::focusEffect)
        .field("atMessage", &Tutorial::atMessage)
        .field("lastMessageTime", &Tutorial::lastMessageTime)
        .field("readyForMessageTime", &Tutorial::readyForMessageTime)
        .field("readyForMessage", &Tutorial::readyForMessage)
        .field("messageDelay", &Tutorial::messageDelay)
        .field("panel", &Tutorial::panel)
        .field("text", &Tutorial::text)
        .field("textOutline", &Tutorial::textOutline)
        .field("textShadow", &Tutorial::textShadow)
        .field("target", &Tutorial::target)
        .field("effectInstance", &Tutorial::effectInstance)
        .field("hudBarName", &Tutorial::hudBarName)
        .field("messages", &Tutorial::messages)
        .method("CloseTutorial", &Tutorial::CloseTutorial)
        .method("SwitchOff", &Tutorial::SwitchOff);
}

namespace {

constexpr float kEdgeMargin = 10;      // pixels a target must lie inside every screen edge
constexpr float kEffectTurnRate = 25;  // degrees the focus effect turns per second of fixed step

// The kind of pirate each lesson points at, by message index.
constexpr NPCType kLessonTarget[] = {NPCType::Low, NPCType::Medium};

th::UiText* textAt(th::Transform* under, const char* path) {
    th::Transform* t = under ? under->find(path) : nullptr;
    return t ? t->gameObject().getComponent<th::UiText>() : nullptr;
}

}  // namespace

void Tutorial::start() {
    Load();
    lastMessageTime = th::Time::levelTime();
    th::GameObject* gui = messageGUI.get();
    th::Transform* panelTransform = gui ? gui->transform().find("Panel") : nullptr;
    panel = panelTransform ? panelTransform->gameObject().getComponent<AnimatedPanel>() : nullptr;
    text = textAt(panelTransform, "Message/Message");
    textOutline = textAt(panelTransform, "Message/MessageOutline");
    textShadow = textAt(panelTransform, "Message/MessageShadow");
}

void Tutorial::Load() {
    // A replayed game plays the tutorial as it stood when the game was recorded.
    if (const std::optional<RecordedTutorial>& replayed = recordedTutorial()) {
        isEnabled = replayed->enabled;
        atMessage = replayed->atMessage;
        return;
    }
    const SaveData::CorvaneTutorial record = SaveData::SaveLoadCorvaneTutorial::Load();
    if (!record.loaded) return;
    isEnabled = record.corvaneTutorialEnabled;
    atMessage = record.corvaneTutorialMessageAt;
}

void Tutorial::Save() const {
    SaveData::CorvaneTutorial record;
    record.corvaneTutorialEnabled = isEnabled;
    record.corvaneTutorialMessageAt = atMessage;
    SaveData::SaveLoadCorvaneTutorial::Save(record);
}

void Tutorial::update() {
    if (!isEnabled) return;

    th::GameObject* marked = target.get();
    th::GameObject* effect = effectInstance.get();
    if (marked && effect) {
        // A fixed step's worth of turn per 1/60 s of real time: the game is
        // frozen while the message is up and the mark must keep turning, at
        // the same speed at any frame rate.
        th::Transform& t = effect->transform();
        t.setPosition(marked->transform().position());
        const float step = th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
        t.setRotation(t.rotation() * th::Quat::euler(0, 0, kEffectTurnRate * step));
    }

    // Only a running level is searched and interrupted: a message must not
    // replace a pause, the end-of-level screens or a scene change (closing it
    // would set the game playing again).
    GameManager* gm = GameManager::instance();
    if (!gm || gm->mode != GameMode::Playing) return;

    const float now = th::Time::levelTime();
    if (!(now > lastMessageTime + messageDelay)) return;

    if (readyForMessage) {
        if (now > readyForMessageTime + messageDelay) showMessage();
        return;
    }
    chooseTarget();
}

void Tutorial::chooseTarget() {
    if (atMessage < 0 || atMessage >= static_cast<int>(std::size(kLessonTarget))) return;
    const NPCType wanted = kLessonTarget[atMessage];
    for (NPCBugger* boat : th::findObjectsOfType<NPCBugger>()) {
        if (boat->npcType != wanted || !isVisible(boat->gameObject())) continue;
        target = boat->gameObject();
        readyForMessage = true;
        readyForMessageTime = th::Time::levelTime();
        break;
    }
    th::GameObject* chosen = target.get();
    if (!chosen || !focusEffect) return;
    const th::Quat turn = th::Quat::euler(0, 0, th::EffectRandom::range(0.0f, 360.0f));
    effectInstance = th::instantiate(focusEffect, chosen->transform().position(), turn);
}

void Tutorial::showMessage() {
    AnimatedPanel* p = panel.get();
    // A panel still sliding out from the last message would turn round and
    // leave again; the message waits until it has come to rest.
    if (p && !p->isReady()) return;
    if (atMessage < 0 || atMessage >= static_cast<int>(messages.size())) return;
    const std::string& message = messages[static_cast<std::size_t>(atMessage)];
    for (const th::Ref<th::UiText>& t : {text, textOutline, textShadow}) {
        if (th::UiText* label = t.get()) label->text = message;
    }
    if (p) p->StartSlide();
    showing_ = true;
    if (GameManager* gm = GameManager::instance()) gm->SetMode(GameMode::Tutorial);
}

float Tutorial::hudBottom() const {
    // The bars of the in-play HUD cover the top of the screen: a pirate is
    // in view only below the lowest of them.
    float limit = static_cast<float>(th::Screen::height());
    if (hudBarName.empty()) return limit;
    for (th::RectLayout* bar : th::findObjectsOfType<th::RectLayout>()) {
        if (bar->gameObject()->name != hudBarName || !bar->gameObject()->activeInHierarchy()) continue;
        limit = std::min(limit, bar->screenRect().min.y);
    }
    return limit;
}

bool Tutorial::isVisible(th::GameObject* obj) const {
    th::Camera* cam = th::Camera::main();
    if (!obj || !cam) return false;
    const th::Vec3 centre = obj->transform().position();
    const th::Vec3 p = cam->worldToScreenPoint(centre);
    // The whole boat must be in view, not just its middle: its picture's
    // half diagonal, in screen pixels, around the centre.
    float radius = 0;
    if (const auto* drawer = obj->getComponentInChildren<th::SpriteRenderer>(); drawer && drawer->sprite) {
        const th::Vec2 size = drawer->sprite->worldSize();
        const th::Vec3 scale = drawer->gameObject()->transform().lossyScale();
        const float half = 0.5f * std::max(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y));
        radius = std::fabs(cam->worldToScreenPoint(centre + th::Vec3{half, 0, 0}).x - p.x);
    }
    const auto w = static_cast<float>(th::Screen::width());
    const float top = hudBottom();
    return p.x - radius >= kEdgeMargin && p.y - radius >= kEdgeMargin && p.x + radius <= w - kEdgeMargin &&
           p.y + radius <= top - kEdgeMargin;
}

void Tutorial::CloseTutorial() {
    if (!showing_) return;
    showing_ = false;
    target = nullptr;
    ++atMessage;
    if (th::GameObject* effect = effectInstance.get()) th::destroyImmediate(effect);
    effectInstance = nullptr;
    readyForMessage = false;
    if (GameManager* gm = GameManager::instance()) gm->SetMode(GameMode::Playing);
    if (AnimatedPanel* p = panel.get()) p->SlideOut(SlidePos::Bottom);
    Save();
}

void Tutorial::SwitchOff() {
    CloseTutorial();
    // Switched off before its message came up: the mark would stay behind,
    // frozen on the pirate.
    if (th::GameObject* effect = effectInstance.get()) th::destroyImmediate(effect);
    effectInstance = nullptr;
    target = nullptr;
    readyForMessage = false;
    isEnabled = false;
    Save();
}
