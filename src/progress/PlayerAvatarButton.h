// PlayerAvatarButton: lets a button of a menu template call one operation of
// the scene's avatar ("nextHair", "prevTop", ...). Buttons bound in data can
// only name objects of their own file, and the avatar figure and its menus
// come from separate templates; this relay finds the avatar when pressed.
//
//   {"type": "PlayerAvatarButton", "fields": {"operation": "nextHair"}},
//   {"type": "Button", "fields": {"onClick": [{"target": "#self", "method": "Press"}]}}
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class PlayerAvatar;

class PlayerAvatarButton : public th::Component {
public:
    std::string operation;  // named operation of PlayerAvatar to call, without argument

    /// Calls `operation` on the scene's avatar (looked up on first use).
    /// Logs a warning when there is no avatar or it has no such operation.
    void Press();

private:
    th::Ref<PlayerAvatar> avatar_;
};
