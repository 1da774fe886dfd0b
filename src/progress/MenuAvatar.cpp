#include "progress/MenuAvatar.h"

#include "platform/core/TypeRegistry.h"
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
