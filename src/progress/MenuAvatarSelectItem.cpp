/*
 * Fills a row of buttons with the sprites of one avatar part and puts the picked one on the
 * avatar. Two pieces of state decide what is seen: options, reloaded when the part changes, and
 * optionsOffset, moved by paging. Every change of either ends in DisplayOptions, which rebuilds
 * all that the buttons show, including the tint and the worn mark. The buttons draw trimmed copies
 * of the sprites, while picking and the worn test use the original pointers from options.
 */
#include "progress/MenuAvatarSelectItem.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/core/World.h"
#include "platform/ui/Selectable.h"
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
    // The list is rebuilt from the children of the row, so entries it held before do not survive
    // creation.
    optionButtons.clear();
    if (th::Transform* row = transform().find("PanelSelectItem/Items/Options")) {
        for (int i = 0; i < row->childCount(); ++i) optionButtons.emplace_back(&row->child(i)->gameObject());
    }
    numVisibleOptionButtons = static_cast<int>(optionButtons.size());
    // Every sheet of the part type: the whole folder, in the store's order.
    options = th::Resources::sprites("Avatar/" + PlayerAvatar::partName(partType) + "/");
    // Needs the buttons, their count and the options, so it comes after all three are set.
    DisplayOptions();
    if (th::UiText* label = partLabel.get()) label->text = PlayerAvatar::partName(partType);
}

void MenuAvatarSelectItem::update() {
    if (backActionRequested()) OpenPreviousMenu();
}

void MenuAvatarSelectItem::SelectOption(int button) {
    if (button < 0 || button >= numVisibleOptionButtons) return;
    // The same sum as in DisplayOptions, so button 2 at offset 3 picks option 5. Widening comes
    // before the addition because the offset may be near the limits of int.
    const std::int64_t j = static_cast<std::int64_t>(button) + optionsOffset;
    if (j < 0 || j >= static_cast<std::int64_t>(options.size())) return;
    if (auto* avatar = th::findObjectOfType<PlayerAvatar>()) {
        avatar->chooseSprite(partType, options[static_cast<std::size_t>(j)]);
    }
    DisplayOptions();  // the worn mark moves
}

// Reads what the last DisplayOptions recorded, so it is nullptr for every button until that has
// run.
const th::Sprite* MenuAvatarSelectItem::shownOption(int button) const {
    if (button < 0 || static_cast<std::size_t>(button) >= shown_.size()) return nullptr;
    return shown_[static_cast<std::size_t>(button)];
}

// The caller gets a pointer owned by trimmed_, which stays valid as other options are added,
// because each copy has its own allocation.
const th::Sprite* MenuAvatarSelectItem::trimmed(const th::Sprite* option) {
    if (!option) return nullptr;
    // Creates an empty entry on the first request for an option; the entry is filled just below,
    // and later requests return it without scanning pixels again.
    auto& cut = trimmed_[option];
    if (cut) return cut.get();
    cut = std::make_unique<th::Sprite>(*option);
    // Part pictures are drawn on the figure's whole frame (a nose sits in
    // the middle of a head-sized picture): the box of visible pixels is
    // what a button should show.
    const std::shared_ptr<const th::Bitmap> bitmap = option->texture ? th::withPixels(option->texture.get()) : nullptr;
    // Without readable pixels the copy keeps the full rectangle of the option.
    if (!bitmap || !bitmap->hasPixels()) return cut.get();
    const th::PixelRect r = option->rect;
    // The box starts inside out, with its low edges past its high ones, so the first visible pixel
    // sets all four sides. If none is found, x1 stays below x0 and the rectangle is left as it
    // was.
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = r.x - 1, y1 = r.y - 1;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, bitmap->height()); ++y) {
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, bitmap->width()); ++x) {
            // Alpha below 8 of 255 counts as empty, so a nearly invisible fringe does not widen
            // the box.
            if (bitmap->at(x, y).a < 8) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // Both ends are inclusive, hence the + 1: visible columns 20 to 29 and rows 30 to 34 give a
    // box at 20, 30 that is 10 wide and 5 high.
    if (x1 >= x0 && y1 >= y0) cut->rect = th::PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return cut.get();
}

void MenuAvatarSelectItem::ShowPart(PlayerAvatar::PartType part) {
    partType = part;
    optionsOffset = 0;
    options = th::Resources::sprites("Avatar/" + PlayerAvatar::partName(partType) + "/");
    // A part with fewer options than buttons must not show the last part's
    // pictures on the rest: those buttons are put away.
    for (std::size_t i = 0; i < optionButtons.size(); ++i) {
        th::GameObject* button = optionButtons[i].get();
        if (!button) continue;
        if (th::UiImage* image = button->getComponentInChildren<th::UiImage>(true)) image->overrideSprite = nullptr;
        // The offset was just set to 0, so button i stands for option i here. Paging later does
        // not switch button objects on or off; it only empties or fills the pictures of those left
        // active.
        const bool hasOption = i < options.size();
        if (button->activeSelf() != hasOption) button->setActive(hasOption);
    }
    DisplayOptions();
    if (th::UiText* label = partLabel.get()) label->text = PlayerAvatar::partName(partType);
}

void MenuAvatarSelectItem::PartsNext() {
    const auto n = static_cast<int>(PlayerAvatar::kPartCount);
    ShowPart(static_cast<PlayerAvatar::PartType>((static_cast<int>(partType) + 1 + n) % n));
}

void MenuAvatarSelectItem::PartsPrevious() {
    const auto n = static_cast<int>(PlayerAvatar::kPartCount);
    // Adding n keeps the left side of % from going negative: from part 0 the sum is n - 1, the
    // last part, where -1 % n would be -1.
    ShowPart(static_cast<PlayerAvatar::PartType>((static_cast<int>(partType) - 1 + n) % n));
}

namespace {

// The tint the figure gives a part: its skin or hair colour, or none. The
// option pictures are drawn white where the figure tints them, so the list
// shows them as they will look.
th::Color figureTint(PlayerAvatar::PartType part) {
    const PlayerAvatar* avatar = th::findObjectOfType<PlayerAvatar>();
    if (!avatar) return th::Color::white();
    const auto has = [part](const auto& parts) { return std::find(parts.begin(), parts.end(), part) != parts.end(); };
    // Hair is tested first, so a part found in both lists would take the hair colour.
    if (has(PlayerAvatar::colorableHairParts)) return avatar->hairColor;
    if (has(PlayerAvatar::colorableSkinParts)) return avatar->skinColor;
    return th::Color::white();
}

}  // namespace

void MenuAvatarSelectItem::DisplayOptions() {
    const int buttons = std::min(numVisibleOptionButtons, static_cast<int>(optionButtons.size()));
    const th::Color tint = figureTint(partType);
    const PlayerAvatar* avatar = th::findObjectOfType<PlayerAvatar>();
    const th::SpriteRenderer* wornDrawer = avatar ? avatar->partSprite(partType) : nullptr;
    const th::Sprite* worn = wornDrawer ? wornDrawer->sprite : nullptr;
    // Sized to all buttons, not just the visible ones, so the remainder read as empty in
    // shownOption.
    shown_.assign(optionButtons.size(), nullptr);
    for (int i = 0; i < buttons; ++i) {
        th::GameObject* button = optionButtons[static_cast<std::size_t>(i)].get();
        th::UiImage* image = button ? button->getComponentInChildren<th::UiImage>(true) : nullptr;
        if (!image) continue;
        // 64-bit: the offset is unbounded.
        const std::int64_t j = static_cast<std::int64_t>(i) + optionsOffset;
        // A negative offset is allowed: at -1 the first button is empty and the second shows
        // option 0.
        const bool inList = j >= 0 && j < static_cast<std::int64_t>(options.size());
        const th::Sprite* option = inList ? options[static_cast<std::size_t>(j)] : nullptr;
        shown_[static_cast<std::size_t>(i)] = option;
        // An empty button shows nothing (a picture without a sprite would be
        // a plain rectangle) and takes no taps.
        image->overrideSprite = trimmed(option);
        image->preserveAspect = true;
        image->color = tint;
        image->setEnabled(option != nullptr);
        if (auto* pressable = button->getComponent<th::Button>()) pressable->interactable = option != nullptr;
        if (th::Transform* mark = button->transform().find("Worn")) {
            // Compares the original sprite, since the trimmed copy has a different address from
            // the one the avatar wears. The null test keeps an empty button unmarked when the
            // avatar wears nothing.
            const bool isWorn = option && option == worn;
            if (mark->gameObject().activeSelf() != isWorn) mark->gameObject().setActive(isWorn);
        }
    }
}

void MenuAvatarSelectItem::ItemsNext() {
    // Stops at the limit because overflow of a signed int is undefined behaviour.
    if (optionsOffset < INT_MAX) ++optionsOffset;
    DisplayOptions();
}

void MenuAvatarSelectItem::ItemsPrevious() {
    if (optionsOffset > INT_MIN) --optionsOffset;
    DisplayOptions();
}
