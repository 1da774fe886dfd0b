/*
 * Registers the set menu's button handlers by name; their bodies are inline in the class.
 */
#include "progress/MenuAvatarSelectSet.h"

#include "platform/core/TypeRegistry.h"

TH_COMPONENT(MenuAvatarSelectSet) {
    type.base<Menu>()
        .method("SetsNext", &MenuAvatarSelectSet::SetsNext)
        .method("SetsPrevious", &MenuAvatarSelectSet::SetsPrevious)
        .method("OpenSet", &MenuAvatarSelectSet::OpenSet);
}
