// Tutorial: teaches the first two lessons of a level. It waits until a
// pirate boat of the lesson's kind is on screen, marks it with a spinning
// focus effect, freezes the game (mode Tutorial) and slides in a message
// panel; closing the message (or switching the tutorial off) resumes play.
// Progress is kept in the tutorial save record, so each message is shown
// once across runs.
//
// Scene data: messageGUI is the message display, with a child "Panel"
// carrying an AnimatedPanel and, under the panel, the texts
// "Message/Message", "Message/MessageOutline" and "Message/MessageShadow";
// the panel's buttons are bound to CloseTutorial and SwitchOff.
//
// Sections: fields, operations, hooks.
#pragma once

#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Template.h"

namespace th {
class GameObject;
class UiText;
}  // namespace th
class AnimatedPanel;

class Tutorial : public th::Component {
public:
    // --- fields, in data order ----------------------------------------------
    bool isEnabled = true;                      // the tutorial runs; replaced by the saved value when a record exists
    th::Ref<th::GameObject> messageGUI;         // the message display (child "Panel" with the AnimatedPanel)
    const th::Template* focusEffect = nullptr;  // effect placed on the pirate being explained; none: no mark
    int atMessage = 0;                          // index of the next message; replaced by the saved value
    float lastMessageTime = 0;                  // level time the level started (taken before the first frame), seconds
    float readyForMessageTime = 0;              // level time the present target was chosen, seconds
    bool readyForMessage = false;               // a target has been chosen and its message is due
    float messageDelay = 0.5f;        // seconds of level time after the level's start and after choosing a target
    th::Ref<AnimatedPanel> panel;     // the panel under "Panel"
    th::Ref<th::UiText> text;         // "Message/Message" under the panel
    th::Ref<th::UiText> textOutline;  // "Message/MessageOutline"
    th::Ref<th::UiText> textShadow;   // "Message/MessageShadow"
    th::Ref<th::GameObject> target;   // the pirate boat being explained, or none
    th::Ref<th::GameObject> effectInstance;  // the copy of focusEffect on the target
    std::string hudBarName = "Top Bar";      // UI rects of this name cover the top of the screen; none: nothing does
    std::array<std::string, 2> messages{"Fire a cannon by tapping on a pirate!",
                                        "Stronger pirates require multiple hits."};

    // --- operations -------------------------------------------------------------
    /// Closes the shown message, resumes play and saves the progress (the
    /// next message comes next). Does nothing while no message is shown, so
    /// a second press during the panel's slide-out skips no lesson.
    void CloseTutorial();
    /// Closes the shown message and stops the tutorial for good (saved).
    void SwitchOff();
    /// A message is shown and the game is frozen for it.
    bool isShowingMessage() const { return showing_; }

    // --- hooks ------------------------------------------------------------------------
    /// Loads the saved progress, takes the start time and finds the panel
    /// and its texts.
    void start() override;
    /// Spins the focus effect, looks for the lesson's pirate and shows the
    /// message when it is due.
    void update() override;

private:
    void Load();
    void Save() const;
    /// The whole boat (its picture) is on screen, at least 10 pixels inside
    /// every edge and below the HUD's top bar (main camera).
    bool isVisible(th::GameObject* obj) const;
    /// Screen height in pixels where the lowest HUD bar ends (the screen's
    /// top without one).
    float hudBottom() const;
    void chooseTarget();
    void showMessage();

    bool showing_ = false;  // the message is up and the game frozen in mode Tutorial
};
