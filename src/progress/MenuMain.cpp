#include "progress/MenuMain.h"

#include <optional>
#include <utility>

#include "game/RunState.h"
#include "game/Session.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/net/JsonReader.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "progress/MenuReturn.h"
#include "progress/PlayerProfile.h"
#include "progress/Username.h"
#include "ui/MenuCamera.h"

TH_COMPONENT(MenuMain) {
    type.base<Menu>()
        .field("avatarMenu", &MenuMain::avatarMenu)
        .field("usernameStatus", &MenuMain::usernameStatus)
        .field("nameInputField", &MenuMain::nameInputField)
        .method("OpenAvatarMenu", &MenuMain::OpenAvatarMenu)
        .method("OnNameChangeEnd", &MenuMain::OnNameChangeEnd)
        .method(api_reply::GetUsernameDone, &MenuMain::getUsernameDone)
        .method(api_reply::PostUsernameDone, &MenuMain::postUsernameDone)
        .method(api_reply::GetHintsDone, &MenuMain::getHintsDone);
}

namespace {
struct HealthHints {
    std::vector<std::string> bodies;
};
}  // namespace

std::vector<std::string>& MenuMain::healthHints() { return game::runState<HealthHints>().bodies; }

namespace {

constexpr float kCameraHomeSeconds = 0.5f;

void hide(th::GameObject* object) {
    if (object && object->activeSelf()) object->setActive(false);
}

}  // namespace

// --- operations ------------------------------------------------------------------

void MenuMain::OpenMenu(PanelAnim overrideOpenAnim) {
    Menu::OpenMenu(overrideOpenAnim);
    if (auto* camera = th::findObjectOfType<MenuCamera>()) camera->Return(kCameraHomeSeconds);
    hide(usernameStatus.get());
}

void MenuMain::CloseMenu(PanelAnim) {
    if (AnimatedPanel* p = animatedPanel.get()) p->AnimateOut(SlidePos::Top);
}

void MenuMain::OpenAvatarMenu() {
    Menu* avatar = avatarMenu.get();
    if (!avatar) return;
    CloseMenu(toNextAnim);
    avatar->OpenMenu(toNextAnim);
}

void MenuMain::OnNameChangeEnd() {
    hide(usernameStatus.get());
    th::InputField* field = nameInputField.get();
    if (!field || field->text().empty()) return;
    std::string why;
    const std::optional<std::string> name = username::normalise(field->text(), &why);
    if (!name) {
        // The service would refuse it: say so now, and keep the name in use.
        showAnswer(why, false);
        return;
    }
    PlayerProfile profile = PlayerProfile::Load();
    if (*name == profile.nameInUse() && profile.pendingUsername.empty()) return;  // nothing changed
    // The device keeps it as not yet answered until the service answers
    // (at the latest at a later start); the accepted name stays as it was.
    profile.pendingUsername = *name;
    profile.Save();
    if (game::Session* session = game::currentSession()) session->setUsername(*name);
    sendName(*name);
}

void MenuMain::sendName(const std::string& name) {
    // One registration at a time: an answer then always belongs to the
    // name it answers, and a name chosen meanwhile goes after it.
    if (!registering_.empty()) {
        nextName_ = name;
        return;
    }
    GameApi* api = GameApi::instance();
    if (!api) return;
    registering_ = name;
    api->postUsername(name, gameObject());
}

bool MenuMain::typing() const {
    const th::InputField* field = nameInputField.get();
    return field && field->isFocused();
}

void MenuMain::useName(const std::string& name) {
    const std::string& shown = name.empty() ? std::string(username::kDefaultName) : name;
    if (game::Session* session = game::currentSession()) session->setUsername(shown);
    // What the player is typing is theirs: a reply never replaces it.
    if (th::InputField* field = nameInputField.get(); field && !typing()) field->setText(shown);
}

void MenuMain::showAnswer(const std::string& text, bool success) {
    th::GameObject* status = usernameStatus.get();
    if (!status) return;
    status->setActive(true);
    const th::Color color = success ? successColor : failureColor;
    if (th::UiText* message = menu_ui::textOf(status, "Message")) {
        message->text = text;
        message->color = color;
    }
    if (th::UiText* mark = menu_ui::textOf(status, "Status")) {
        mark->text = success ? "\u2714" : "\u00d7";
        mark->color = color;
    }
}

// --- replies -----------------------------------------------------------------------

void MenuMain::getUsernameDone(const ApiResponse& response) {
    if (response.absent) return;
    PlayerProfile profile = PlayerProfile::Load();
    // The service answers again: a name chosen while it could not be
    // reached is sent now, and stays the name in use.
    if (!profile.pendingUsername.empty()) {
        if (registering_.empty()) sendName(profile.pendingUsername);
        return;
    }
    if (!registering_.empty() || !response.definite()) return;  // the player's newer choice, or no real answer
    if (!response.success) {
        // No name registered for this device: a name kept from an earlier
        // build that the service never took is no name at all.
        if (response.status >= 300 || profile.username.empty()) return;
        profile.username.clear();
        profile.Save();
        useName({});
        return;
    }
    const std::optional<ApiGetUsername> reply = ApiGetUsername::FromJSON(response.json);
    if (!reply || reply->data.empty() || reply->data.size() > PlayerProfile::maxUsernameBytes) return;
    if (profile.username != reply->data) {
        profile.username = reply->data;
        profile.Save();
    }
    useName(reply->data);
}

void MenuMain::postUsernameDone(const ApiResponse& response) {
    const std::string sent = std::exchange(registering_, {});
    const std::string next = std::exchange(nextName_, {});
    PlayerProfile profile = PlayerProfile::Load();
    // Unreadable, lost or "try later" (5xx, 408, 429): the name stays
    // pending and goes again when the service answers.
    const bool answered = !response.absent && response.definite();
    if (!answered) {
        std::string text = response.absent ? response.status == 0 ? noConnectionText : badReplyText
                                           : response.message + " The name is sent again later.";
        showAnswer(text, false);
    } else if (response.success) {
        const std::optional<ApiGetUsername> reply = ApiGetUsername::FromJSON(response.json);
        std::string accepted = reply && !reply->data.empty() ? reply->data : sent;
        if (accepted.size() > PlayerProfile::maxUsernameBytes) accepted = sent;
        profile.username = accepted;
        if (profile.pendingUsername == sent) profile.pendingUsername.clear();
        profile.Save();
        if (next.empty()) useName(accepted);
        showAnswer(response.message, true);
    } else {
        // Refused for good: the device keeps the name it had; the field
        // keeps the refused text, so the player can change it and try again.
        if (profile.pendingUsername == sent) {
            profile.pendingUsername.clear();
            profile.Save();
        }
        if (game::Session* session = game::currentSession()) {
            session->setUsername(profile.nameInUse().empty() ? std::string(username::kDefaultName)
                                                             : profile.nameInUse());
        }
        showAnswer(response.message, false);
    }
    if (!next.empty() && (next != sent || !answered)) sendName(next);
}

void MenuMain::getHintsDone(const ApiResponse& response) {
    if (response.absent || !response.success) return;
    const std::optional<th::Json> tree = th::parseJson(response.json);
    if (!tree) return;
    std::vector<std::string> hints;
    for (const th::Json& hint : th::jsonArray(*tree, "data")) hints.push_back(th::jsonMemberText(hint, "body"));
    if (!hints.empty()) healthHints() = std::move(hints);
}

// --- hooks ------------------------------------------------------------------------

void MenuMain::awake() {
    Menu::awake();
    hide(usernameStatus.get());
    if (th::InputField* field = nameInputField.get()) {
        // The field may outlive this menu; the listener holds a weak handle.
        field->onEndEdit.addListener([self = th::Ref<MenuMain>(this)](const std::string&) {
            if (MenuMain* menu = self.get()) menu->OnNameChangeEnd();
        });
    }
}

void MenuMain::start() {
    // After a game the menu scene opens on the board the game asked for;
    // the title screen then stays below, one step back from the level select.
    if (!menu_return::openRequested()) Menu::start();
    // The name last chosen on this device is the one in use until the
    // service answers (or for good without a connection).
    game::Session* session = game::currentSession();
    const PlayerProfile profile = PlayerProfile::Load();
    if (session && !profile.nameInUse().empty()) session->setUsername(profile.nameInUse());
    th::InputField* field = nameInputField.get();
    if (field && session && field->text().empty()) field->setText(session->currentUsername());
}

void MenuMain::update() {
    if (!nameLoaded) {
        nameLoaded = true;
        if (GameApi* api = GameApi::instance()) api->getUsername(gameObject());
    }
    // Escape also ends editing of the name field (the field has seen the
    // press before this update); letting go of it then is not a request to
    // quit the game.
    if (th::Input::keyDown(th::Key::Escape) && fieldWasFocused_) escapeEndedEditing_ = true;
    if (!th::Input::buttonUp("Escape")) return;
    if (escapeEndedEditing_) {
        escapeEndedEditing_ = false;
        return;
    }
    if (!backActionRequested()) return;
    if (th::Engine* engine = th::Engine::current()) engine->requestQuit();
}

void MenuMain::lateUpdate() {
    const th::InputField* field = nameInputField.get();
    fieldWasFocused_ = field && field->isFocused();
}
