/*
 * Fills a row of buttons with the sprites of one avatar part type and dresses the avatar with the
 * one picked. Button i stands for option i + optionsOffset; DisplayOptions and SelectOption both
 * work out that sum, so a change to it belongs in both. awake and ShowPart load a list of options,
 * paging shifts the offset by one, and all of them then call DisplayOptions to redraw.
 */
#include "progress/MenuAvatarSelectItem.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/core/World.h"
#include "platform/ui/UiGraphic.h"
#include "ui/AnimatedPanel.h"

TH_COMPONENT(MenuAvatarSelectItem) {
    type.base<Menu>()
        .field("optionButtons", &MenuAvatarSelectItem::optionButtons)
        .field("numVisibleOptionButtons", &MenuAvatarSelectItem::numVisibleOptionButtons)
        .field("partType", &MenuAvatarSelectItem::partType)
        .field("options", &MenuAvatarSelectItem::options)
        .field("optionsOffset", &MenuAvatarSelectItem::optionsOffset)
        .method("DisplayOptions", &MenuAvatarSelectItem::DisplayOptions)
        .method("ItemsNext", &MenuAvatarSelectItem::ItemsNext)
        .method("ItemsPrevious", &MenuAvatarSelectItem::ItemsPrevious)
        .field("partLabel", &MenuAvatarSelectItem::partLabel)
        .method("SelectItem", &MenuAvatarSelectItem::SelectItem)
        .method("SelectOption", &MenuAvatarSelectItem::SelectOption)
        .method("PartsNext", &MenuAvatarSelectItem::PartsNext)
        .method("PartsPrevious", &MenuAvatarSelectItem::PartsPrevious);
}

void MenuAvatarSelectItem::awake() {
    Menu::awake();
    optionButtons.clear();
    // The buttons come from the object tree and replace whatever the list held before. If the row
    // is not found, the list stays empty and the count becomes 0, so drawing and picking do
    // nothing.
    if (th::Transform* row = transform().find("PanelSelectItem/Items/Options")) {
        for (int i = 0; i < row->childCount(); ++i) optionButtons.emplace_back(&row->child(i)->gameObject());
    }
    numVisibleOptionButtons = static_cast<int>(optionButtons.size());
    // Every sheet of the part type: the whole folder, in the store's order.
    options = th::Resources::sprites("Avatar/" + PlayerAvatar::partName(partType) + "/");
    DisplayOptions();
    if (th::UiText* label = partLabel.get()) label->text = PlayerAvatar::partName(partType);
}

void MenuAvatarSelectItem::update() {
    if (backActionRequested()) OpenPreviousMenu();
}

void MenuAvatarSelectItem::SelectOption(int button) {
    if (button < 0 || button >= numVisibleOptionButtons) return;
    // The sum is widened because the offset can reach the limits of int. With offset -1, button 2
    // gives option 1, while button 0 gives -1 and is refused below.
    const std::int64_t j = static_cast<std::int64_t>(button) + optionsOffset;
    if (j < 0 || j >= static_cast<std::int64_t>(options.size())) return;
    if (auto* avatar = th::findObjectOfType<PlayerAvatar>())
        avatar->chooseSprite(partType, options[static_cast<std::size_t>(j)]);
}

void MenuAvatarSelectItem::ShowPart(PlayerAvatar::PartType part) {
    partType = part;
    optionsOffset = 0;
    // partType is set before this, since the folder name is built from it.
    options = th::Resources::sprites("Avatar/" + PlayerAvatar::partName(partType) + "/");
    // A part with fewer options than buttons must not show the last part's
    // pictures on the rest: those buttons are put away.
    for (std::size_t i = 0; i < optionButtons.size(); ++i) {
        th::GameObject* button = optionButtons[i].get();
        if (!button) continue;
        // DisplayOptions leaves a button alone when it has no option, so the old picture has to be
        // removed here.
        if (th::UiImage* image = button->getComponentInChildren<th::UiImage>(true)) image->overrideSprite = nullptr;
        // The offset was just set to 0, so button i matches option i directly. With 6 buttons and
        // 4 options, buttons 0 to 3 are active and 4 and 5 are not.
        const bool hasOption = i < options.size();
        if (button->activeSelf() != hasOption) button->setActive(hasOption);
    }
    // Has to follow the loop, which would otherwise erase the new pictures.
    DisplayOptions();
    if (th::UiText* label = partLabel.get()) label->text = PlayerAvatar::partName(partType);
}

void MenuAvatarSelectItem::PartsNext() {
    const auto n = static_cast<int>(PlayerAvatar::kPartCount);
    ShowPart(static_cast<PlayerAvatar::PartType>((static_cast<int>(partType) + 1 + n) % n));
}

void MenuAvatarSelectItem::PartsPrevious() {
    const auto n = static_cast<int>(PlayerAvatar::kPartCount);
    // Adding n keeps the left side from going negative: from part 0, (0 - 1 + n) % n is n - 1,
    // where -1 % n would give -1.
    ShowPart(static_cast<PlayerAvatar::PartType>((static_cast<int>(partType) - 1 + n) % n));
}

namespace {

// The tint the figure gives a part: its skin or hair colour, or none. The
// option pictures are drawn white where the figure tints them, so the list
// shows them as they will look.
th::Color figureTint(PlayerAvatar::PartType part) {
    // Looked up on each redraw, so the list takes the colours the avatar has at that moment. Hair
    // parts are tested first and win if a part is in both lists.
    const PlayerAvatar* avatar = th::findObjectOfType<PlayerAvatar>();
    if (!avatar) return th::Color::white();
    const auto has = [part](const auto& parts) { return std::find(parts.begin(), parts.end(), part) != parts.end(); };
    if (has(PlayerAvatar::colorableHairParts)) return avatar->hairColor;
    if (has(PlayerAvatar::colorableSkinParts)) return avatar->skinColor;
    return th::Color::white();
}

}  // namespace

void MenuAvatarSelectItem::DisplayOptions() {
    // The count is a registered field of its own and can differ from the list's size; the smaller
    // of the two keeps the index in range.
    const int buttons = std::min(numVisibleOptionButtons, static_cast<int>(optionButtons.size()));
    const th::Color tint = figureTint(partType);
    for (int i = 0; i < buttons; ++i) {
        // 64-bit: the offset is unbounded.
        const std::int64_t j = static_cast<std::int64_t>(i) + optionsOffset;
        // With 5 options, 3 buttons and offset 3, buttons 0 and 1 show options 3 and 4, and button
        // 2 keeps its picture and tint.
        if (j < 0 || j >= static_cast<std::int64_t>(options.size())) continue;
        th::GameObject* button = optionButtons[static_cast<std::size_t>(i)].get();
        th::UiImage* image = button ? button->getComponentInChildren<th::UiImage>(true) : nullptr;
        if (!image) continue;
        image->overrideSprite = options[static_cast<std::size_t>(j)];
        image->color = tint;
    }
}

void MenuAvatarSelectItem::ItemsNext() {
    // Stops at the limit because signed overflow is undefined. The list's length does not bound
    // the offset, so steps taken past the end must be paged back one by one.
    if (optionsOffset < INT_MAX) ++optionsOffset;
    DisplayOptions();
}

void MenuAvatarSelectItem::ItemsPrevious() {
    if (optionsOffset > INT_MIN) --optionsOffset;
    DisplayOptions();
}
