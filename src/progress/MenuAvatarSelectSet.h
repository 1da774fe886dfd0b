// MenuAvatarSelectSet: the avatar screen that lists part sets. Paging
// through sets is not offered; opening a set moves on to the next menu.
#pragma once

#include "ui/Menu.h"

class MenuAvatarSelectSet : public Menu {
public:
    /// Paging buttons of the set list; they change nothing.
    void SetsNext() {}
    void SetsPrevious() {}
    /// Opens the chosen set: OpenNextMenu().
    void OpenSet() { OpenNextMenu(); }
};
