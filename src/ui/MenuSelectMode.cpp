/*
 * Adds a second way forward beside nextMenu; the target is resolved before closing, so an empty
 * link leaves this screen open.
 */
#include "ui/MenuSelectMode.h"

#include "platform/core/TypeRegistry.h"

TH_COMPONENT(MenuSelectMode) {
    type.base<Menu>()
        .field("corvaneLevelsMenu", &MenuSelectMode::corvaneLevelsMenu)
        .method("OpenCorvaneLevelsMenu", &MenuSelectMode::OpenCorvaneLevelsMenu);
}

void MenuSelectMode::OpenCorvaneLevelsMenu() {
    Menu* levels = corvaneLevelsMenu.get();
    if (!levels) return;
    CloseMenu(toNextAnim);
    levels->OpenMenu(toNextAnim);
}
