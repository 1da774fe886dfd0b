/*
 * Passes a button press on to the scene's avatar as a message named by the data field.
 */
#include "progress/PlayerAvatarButton.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "progress/PlayerAvatar.h"

TH_COMPONENT(PlayerAvatarButton) {
    type.field("operation", &PlayerAvatarButton::operation).method("Press", &PlayerAvatarButton::Press);
}

void PlayerAvatarButton::Press() {
    // While the handle tests false, each press searches again, so an avatar that appears after a
    // failed press is still found.
    if (!avatar_) avatar_ = th::findObjectOfType<PlayerAvatar>();
    PlayerAvatar* a = avatar_.get();
    if (!a) {
        th::logWarning("PlayerAvatarButton \"" + gameObject()->name + "\": no PlayerAvatar in the scene for \"" +
                       operation + "\"");
        return;
    }
    // Only this component's own avatar receives the call; sendMessage logs
    // an operation nobody has.
    th::sendMessage(a->gameObject(), operation);
}
