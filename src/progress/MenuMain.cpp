#include "progress/MenuMain.h"

#include <optional>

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
#include "ui/MenuCamera.h"

TH_COMPONENT(MenuMain) {
    type.base<Menu>()
        .field("avatarMenu", &MenuMain::avatarMenu)
        .field("usernameStatus", &MenuMain::usernameStatus)
        .field("nameInputField", &MenuMain::nameInputField)
        .method("OpenAvatarMenu", &MenuMain::OpenAvatarMenu)
        .method("OnNameChangeEnd", &MenuMain::OnNameChangeEnd)
        .method("getUsernameDone", &MenuMain::getUsernameDone)
        .method("postUsernameDone", &MenuMain::postUsernameDone)
        .method("getHintsDone", &MenuMain::getHintsDone);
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
    const std::string name = field->text();
    // The name takes effect here, before the service answers: games posted
    // from now on carry it even if the service refuses it.
    if (game::Session* session = game::currentSession()) session->setUsername(name);
    // The device keeps it, marked as not yet heard by the service, until
    // an answer comes (at the latest at a later start).
    if (name.size() <= PlayerProfile::maxUsernameBytes) {
        PlayerProfile profile = PlayerProfile::Load();
        profile.username = name;
        profile.usernamePending = true;
        profile.Save();
    }
    if (GameApi* api = GameApi::instance()) api->postUsername(name, gameObject());
}

// --- replies -----------------------------------------------------------------------

void MenuMain::getUsernameDone(const ApiResponse& response) {
    if (response.absent) return;
    // The service answers again: a name chosen while it could not be
    // reached is sent now, and stays the name in use.
    PlayerProfile profile = PlayerProfile::Load();
    if (profile.usernamePending && !profile.username.empty()) {
        if (GameApi* api = GameApi::instance()) api->postUsername(profile.username, gameObject());
        return;
    }
    if (!response.success) return;
    const std::optional<ApiGetUsername> reply = ApiGetUsername::FromJSON(response.json);
    if (!reply) return;
    if (game::Session* session = game::currentSession()) session->setUsername(reply->data);
    if (th::InputField* field = nameInputField.get()) field->setText(reply->data);
    if (profile.username != reply->data && reply->data.size() <= PlayerProfile::maxUsernameBytes) {
        profile.username = reply->data;
        profile.Save();
    }
}

void MenuMain::postUsernameDone(const ApiResponse& response) {
    if (!response.absent) {
        // Heard (accepted or refused): nothing is left to send.
        PlayerProfile profile = PlayerProfile::Load();
        if (profile.usernamePending) {
            profile.usernamePending = false;
            profile.Save();
        }
    }
    th::GameObject* status = usernameStatus.get();
    if (!status) return;
    status->setActive(true);
    const th::Color color = response.success ? successColor : failureColor;
    if (th::UiText* message = menu_ui::textOf(status, "Message")) {
        // A reply that never came has no message of its own.
        message->text = response.absent ? "No connection: the name is kept and sent later." : response.message;
        message->color = color;
    }
    if (th::UiText* mark = menu_ui::textOf(status, "Status")) {
        mark->text = response.success ? "\u2714" : "\u00d7";
        mark->color = color;
    }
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
    if (session && !profile.username.empty()) session->setUsername(profile.username);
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
