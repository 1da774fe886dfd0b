// MenuMain: the main menu screen. It looks up the user name registered for
// this device at the game service and shows it in an input field, registers
// a new name when the player finishes editing it and shows the service's
// answer beside the field. It leads to the avatar menu, brings the menu
// camera home when it opens, quits the application on the back key and
// keeps the hints the service sends.
//
// The answer display `usernameStatus` has the texts "Message" and "Status".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "progress/ApiResponse.h"
#include "ui/Menu.h"

namespace th {
class InputField;
}

class MenuMain : public Menu {
public:
    // --- fields, in data order -------------------------------------------------
    th::Ref<Menu> avatarMenu;                // the avatar menu
    th::Ref<th::GameObject> usernameStatus;  // the answer display beside the name field
    th::Ref<th::InputField> nameInputField;  // the editable user name

    /// The hints the service sent last (the bodies, in order); empty until
    /// a reply brings at least one (state of the running engine).
    static std::vector<std::string>& healthHints();

    static constexpr th::Color successColor{0, 1, 0.131f, 1};  // answer display after an accepted name
    static constexpr th::Color failureColor{1, 0, 0, 1};       // answer display after a refused name
    static constexpr const char* noConnectionText = "No connection: the name is kept and sent later.";
    static constexpr const char* badReplyText = "The game service sent a bad reply: the name is kept and sent later.";

    // --- operations ---------------------------------------------------------------
    /// The base opening; then the menu camera returns home over 0.5 s and
    /// the answer display is hidden.
    void OpenMenu(PanelAnim overrideOpenAnim) override;
    /// Slides the panel out through the top, keeping its animation kind;
    /// the argument is not used.
    void CloseMenu(PanelAnim overridecloseAnim) override;
    /// Closes this menu and opens the avatar menu, both with toNextAnim.
    /// Does nothing without an avatar menu.
    void OpenAvatarMenu();
    /// Editing of the name field ended: hides the answer display; a name
    /// that breaks the name rules is refused at once (the answer display
    /// says why); a new name becomes the game manager's user name, is kept
    /// as pending in the profile and registered at the service (one
    /// registration at a time; a name chosen meanwhile goes next).
    void OnNameChangeEnd();

    // --- replies of the game service ------------------------------------------------
    /// The registered name: becomes the accepted name, the game manager's
    /// user name and the field's text (never while the player is typing).
    /// A pending name is sent instead. "No name" from the service clears the
    /// accepted name; a failed or absent reply changes nothing.
    void getUsernameDone(const ApiResponse& response);
    /// The answer to a registration: the service's message with a tick or a
    /// cross, in the success or the failure colour. Accepted: the profile's
    /// accepted name. Refused for good: the name in use goes back to the
    /// accepted one (or the default). No answer, a bad reply or "try later":
    /// the name stays pending.
    void postUsernameDone(const ApiResponse& response);
    /// The hints: every "body" of "data", replacing healthHints when there
    /// is at least one.
    void getHintsDone(const ApiResponse& response);

    // --- hooks ------------------------------------------------------------------------
    /// The base creation step; hides the answer display and listens for the
    /// end of editing of the name field.
    void awake() override;
    /// An empty name field shows the user name in use until the service
    /// answers.
    void start() override;
    /// Requests the user name once; the back key quits the application.
    void update() override;
    void lateUpdate() override;

private:
    void sendName(const std::string& name);
    void useName(const std::string& name);  // "" for the default name
    void showAnswer(const std::string& text, bool success);
    bool typing() const;

    std::string registering_;          // the name whose registration is on its way; "" for none
    std::string nextName_;             // chosen while one was on its way: sent after its answer
    bool nameLoaded = false;           // the user name has been requested
    bool fieldWasFocused_ = false;     // the name field was being edited at the end of the last frame
    bool escapeEndedEditing_ = false;  // this Escape press closed the name field: its release is not a back key
};
