// MenuAvatar: the avatar menu. Two sliders tint the avatar's skin and hair
// while the menu is open; closing the menu writes the avatar's coins and
// both colour values to the player-data save file (the part choices are not
// kept). The avatar is the scene's one PlayerAvatar, looked up on first need.
// The hair slider's track is painted with the avatar's own hair scale, so
// each point of it shows the colour it gives.
//
// Sections: fields, operations, hooks.
#pragma once

#include <array>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "ui/Menu.h"

namespace th {
class Slider;
struct Sprite;
}  // namespace th
class PlayerAvatar;

class MenuAvatar : public Menu {
public:
    // --- fields, in data order ---------------------------------------------------
    th::Ref<th::Slider> skinColorSlider;  // skin value, 0 light .. 1 dark (range 0..1)
    th::Ref<th::Slider> hairColorSlider;  // hair value, 0 light, 0.5 middle, 1 dark (range 0..1)

    // --- operations ----------------------------------------------------------------
    /// Opens the panel as every menu does, paints the hair track, then sets
    /// both sliders to the avatar's colour values (which applies them to
    /// the avatar again).
    void OpenMenu(PanelAnim overrideOpenAnim) override;
    /// Closes the panel as every menu does, then saves the avatar's coins
    /// and colour values as the whole player-data record. Saves nothing
    /// when the scene has no avatar.
    void CloseMenu(PanelAnim overridecloseAnim) override;
    /// The avatar takes the skin slider's value.
    void OnSkinColorChange();
    /// The avatar takes the hair slider's value.
    void OnHairColorChange();
    /// Buttons for paging through option lists; they change nothing.
    void OptionsNext() {}
    void OptionsPrevious() {}
    void OpenOption() {}

    /// The scene's avatar, looked up unless already found (nullptr when none).
    PlayerAvatar* avatar();

    // --- hooks -----------------------------------------------------------------------
    /// The menu's creation step, then a listener on each slider's value changes.
    void awake() override;
    /// The back key opens the previous menu (which closes and saves this one).
    void update() override;

    /// The picture painted behind the hair slider: a rounded bar whose
    /// colour at each column is the avatar's hair colour of that slider
    /// position; nullptr before the menu was first opened with an avatar.
    const th::Sprite* hairScaleSprite() const { return hairScale_; }

private:
    void paintHairScale(const PlayerAvatar& avatar);

    th::Ref<PlayerAvatar> playerAvatar;  // found on first need
    const th::Sprite* hairScale_ = nullptr;
    std::array<th::Color, 3> paintedScale_{};  // light, middle, dark of hairScale_
};
