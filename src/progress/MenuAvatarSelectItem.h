// MenuAvatarSelectItem: a menu that shows the sprites available for one
// part type (every sheet of it) on a row of option buttons, which can be
// paged through one option at a time, and steps through the part types.
// Picking an option dresses the scene's avatar with it (the choice is kept
// in the player's profile); the list stays open for the next pick.
//
// The option buttons are the direct children of
// "PanelSelectItem/Items/Options" under the menu's object, each with a UI
// image that shows its option as the override sprite (cut to the option's
// drawn part, so that a nose fills its button as a hat does) and an
// optional child "Worn" shown on the button of the option the avatar wears.
// A button past the end of the list is empty and takes no taps.
//
// Sections: fields, operations, hooks.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "ui/Menu.h"
#include "progress/PlayerAvatar.h"

namespace th {
class GameObject;
class UiText;
struct Sprite;
}  // namespace th

class MenuAvatarSelectItem : public Menu {
public:
    // --- fields, in data order ---------------------------------------------------
    std::vector<th::Ref<th::GameObject>> optionButtons;  // the option buttons, in child order (found on creation)
    int numVisibleOptionButtons = 0;                     // how many option buttons there are
    PlayerAvatar::PartType partType = PlayerAvatar::PartType::Head;  // whose options are shown (scene data)
    std::vector<const th::Sprite*> options;  // every sprite of every sheet of partType (found on creation)
    int optionsOffset = 0;                   // option shown on the first button; unbounded
    th::Ref<th::UiText> partLabel;           // names the part whose options are shown (may be empty)

    // --- operations ----------------------------------------------------------------
    /// Shows option i + optionsOffset on button i; a button whose option
    /// falls outside the list is emptied and made not interactable. Marks
    /// the button of the option worn.
    void DisplayOptions();
    /// The option shown on button `button`; nullptr for an empty button or
    /// one out of range.
    const th::Sprite* shownOption(int button) const;
    /// Pages one option on and shows the options.
    void ItemsNext();
    /// Pages one option back and shows the options.
    void ItemsPrevious();
    /// Moves on to the next menu (OpenNextMenu); the avatar is not changed.
    void SelectItem() { OpenNextMenu(); }
    /// Dresses the avatar with the option shown on button `button`; does
    /// nothing when that button shows no option of this part.
    void SelectOption(int button);
    /// Shows the options of the next or previous part type (wrapping), from
    /// the first option.
    void PartsNext();
    void PartsPrevious();
    /// Shows the options of `part` from the first one; buttons beyond the
    /// list are emptied. The text `partLabel`, when set, names the part.
    void ShowPart(PlayerAvatar::PartType part);

    // --- hooks -----------------------------------------------------------------------
    /// The menu's creation step, then finds the option buttons and the
    /// options and shows them.
    void awake() override;
    /// The back key opens the previous menu.
    void update() override;

private:
    /// `option` cut to the box of its visible pixels (the picture itself
    /// when it is empty or cannot be read); made once per option.
    const th::Sprite* trimmed(const th::Sprite* option);

    std::vector<const th::Sprite*> shown_;  // option per button, nullptr when empty
    std::map<const th::Sprite*, std::unique_ptr<th::Sprite>> trimmed_;
};
