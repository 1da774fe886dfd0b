#include "progress/MenuAvatar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Sprite.h"
#include "platform/resources/Resources.h"
#include "platform/ui/UiGraphic.h"
#include "platform/core/World.h"
#include "platform/ui/Selectable.h"
#include "progress/SaveData.h"
#include "ui/AnimatedPanel.h"
#include "progress/PlayerAvatar.h"

TH_COMPONENT(MenuAvatar) {
    type.base<Menu>()
        .field("skinColorSlider", &MenuAvatar::skinColorSlider)
        .field("hairColorSlider", &MenuAvatar::hairColorSlider)
        .method("OnSkinColorChange", &MenuAvatar::OnSkinColorChange)
        .method("OnHairColorChange", &MenuAvatar::OnHairColorChange)
        .method("OptionsNext", &MenuAvatar::OptionsNext)
        .method("OptionsPrevious", &MenuAvatar::OptionsPrevious)
        .method("OpenOption", &MenuAvatar::OpenOption);
}

PlayerAvatar* MenuAvatar::avatar() {
    if (!playerAvatar) playerAvatar = th::findObjectOfType<PlayerAvatar>();
    return playerAvatar.get();
}

void MenuAvatar::awake() {
    Menu::awake();
    // The handlers read the sliders rather than the event's value. They hold
    // the menu by handle: a slider may outlive it.
    const th::Ref<MenuAvatar> self(this);
    if (th::Slider* s = skinColorSlider.get()) {
        s->onValueChanged.addListener([self](float) {
            if (MenuAvatar* m = self.get()) m->OnSkinColorChange();
        });
    }
    if (th::Slider* s = hairColorSlider.get()) {
        s->onValueChanged.addListener([self](float) {
            if (MenuAvatar* m = self.get()) m->OnHairColorChange();
        });
    }
}

void MenuAvatar::update() {
    if (backActionRequested()) OpenPreviousMenu();
}

void MenuAvatar::OpenMenu(PanelAnim overrideOpenAnim) {
    Menu::OpenMenu(overrideOpenAnim);
    const PlayerAvatar* a = avatar();
    if (!a) return;
    paintHairScale(*a);
    // A slider that moves raises its event, which hands the (range-limited)
    // value back to the avatar.
    if (th::Slider* s = skinColorSlider.get()) s->setValue(a->skinColorValue);
    if (th::Slider* s = hairColorSlider.get()) s->setValue(a->hairColorValue);
}

void MenuAvatar::CloseMenu(PanelAnim overridecloseAnim) {
    Menu::CloseMenu(overridecloseAnim);
    const PlayerAvatar* a = avatar();
    // Without an avatar there is nothing to save, and a record of zeros
    // would wipe the player's coins.
    if (!a) return;
    SaveData::PlayerData data;
    data.coins = a->coins;
    data.skinColorValue = a->skinColorValue;
    data.hairColorValue = a->hairColorValue;
    SaveData::SaveLoadPlayerData::Save(data);
}

void MenuAvatar::OnSkinColorChange() {
    PlayerAvatar* a = avatar();
    const th::Slider* s = skinColorSlider.get();
    if (a && s) a->SetSkinColorValue(s->value());
}

void MenuAvatar::OnHairColorChange() {
    PlayerAvatar* a = avatar();
    const th::Slider* s = hairColorSlider.get();
    if (a && s) a->SetHairColorValue(s->value());
}

namespace {

// The track's shape, in pixels of its picture: a bar with round ends and a
// dark rim.
constexpr int kTrackWidth = 320, kTrackHeight = 32;
constexpr float kBarLeft = 4, kBarRight = 316, kBarTop = 6, kBarBottom = 26, kRim = 3.5f;
constexpr th::Color kRimColor{0.06f, 0.08f, 0.14f, 1};

}  // namespace

void MenuAvatar::paintHairScale(const PlayerAvatar& a) {
    th::Slider* slider = hairColorSlider.get();
    th::UiImage* track = slider ? slider->gameObject()->getComponent<th::UiImage>() : nullptr;
    if (!track) return;
    const std::array<th::Color, 3> scale{a.hairLightColor, a.hairMiddleColor, a.hairDarkColor};
    if (hairScale_ && scale == paintedScale_) {
        track->sprite = hairScale_;
        return;
    }
    paintedScale_ = scale;
    auto bitmap = std::make_shared<th::Bitmap>(kTrackWidth, kTrackHeight);
    const float radius = (kBarBottom - kBarTop) / 2, midY = (kBarTop + kBarBottom) / 2;
    const float capLeft = kBarLeft + radius, capRight = kBarRight - radius;
    for (int x = 0; x < kTrackWidth; ++x) {
        const float cx = static_cast<float>(x) + 0.5f;
        // The slider takes its value from the pointer across its whole
        // rectangle: 0 at the left edge, 1 at the right.
        const th::Color hair = a.hairColorAt(std::clamp(cx / static_cast<float>(kTrackWidth), 0.0f, 1.0f));
        for (int y = 0; y < kTrackHeight; ++y) {
            const float cy = static_cast<float>(y) + 0.5f;
            const float dx = std::max({capLeft - cx, 0.0f, cx - capRight});
            const float d = std::hypot(dx, cy - midY);  // from the bar's spine
            const float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (cover <= 0) continue;
            const float rim = std::clamp(d - (radius - kRim) + 0.5f, 0.0f, 1.0f);
            const th::Color c{hair.r + (kRimColor.r - hair.r) * rim, hair.g + (kRimColor.g - hair.g) * rim,
                              hair.b + (kRimColor.b - hair.b) * rim, cover};
            bitmap->at(x, y) = th::toRgba8(c);
        }
    }
    // Painted again only when the avatar's scale differs from the last one.
    hairScale_ = th::Resources::addSprite("UI/Slider_Hair_Scale", std::move(bitmap));
    track->sprite = hairScale_;
}
