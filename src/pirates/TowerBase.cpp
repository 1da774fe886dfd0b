/*
 * Keeps one building site's state, in which the icon's visibility is more than display: a hidden
 * icon means the site refuses taps. A tap selects the site and hands it to the build menu, and the
 * player's choice comes back through erectTower(). The menu then calls DeselectTower() as it
 * closes.
 */
#include "pirates/TowerBase.h"

#include "game/GamePlatform.h"
#include "game/Messages.h"
#include "pirates/TowerOptionsMenu.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(TowerBase) {
    type.field("towerOptionsMenu", &TowerBase::towerOptionsMenu)
        .field("towerGuns", &TowerBase::towerGuns)
        .field("selectedColor", &TowerBase::selectedColor)
        .field("buildIcon", &TowerBase::buildIcon)
        .field("erectedTower", &TowerBase::erectedTower)
        .field("normalColor", &TowerBase::normalColor)
        .field("selected", &TowerBase::selected)
        .method(msg::MouseClick, &TowerBase::MouseClick)
        .method("DeselectTower", &TowerBase::DeselectTower)
        .method(msg::ActivateTower, &TowerBase::ActivateTower)
        .method(msg::DeactivateTower, &TowerBase::DeactivateTower)
        .method("erectTower", &TowerBase::erectTower);
}

void TowerBase::start() {
    if (!buildIcon) {
        if (th::Transform* icon = transform().find("BuildIcon")) buildIcon = &icon->gameObject();
    }
    // Must be read before the first tint, because tintIcon() overwrites the colour on the icon
    // itself.
    if (th::GameObject* icon = buildIcon.get()) normalColor = game_platform::spriteColor(*icon);
}

void TowerBase::tintIcon(th::Color color) {
    if (th::GameObject* icon = buildIcon.get()) game_platform::setSpriteColor(*icon, color);
}

void TowerBase::MouseClick() {
    const th::GameObject* icon = buildIcon.get();
    // A site without its icon counts as closed.
    if (selected || erectedTower || !icon || !icon->activeSelf()) return;
    // The search can return this site too, so its flag and tint are set after the loop; set
    // earlier, they would be undone.
    for (TowerBase* site : th::findObjectsOfType<TowerBase>()) site->DeselectTower();
    selected = true;
    if (TowerOptionsMenu* menu = towerOptionsMenu.get()) menu->show(this);
    tintIcon(selectedColor);
}

void TowerBase::DeselectTower() {
    selected = false;
    tintIcon(normalColor);
}

void TowerBase::ActivateTower() {
    if (erectedTower) return;
    if (th::GameObject* icon = buildIcon.get()) icon->setActive(true);
    selected = false;
    tintIcon(normalColor);
}

void TowerBase::DeactivateTower() {
    // erectTower() does not look at the icon, so a site selected before closing can still be built
    // on.
    if (th::GameObject* icon = buildIcon.get()) icon->setActive(false);
}

void TowerBase::erectTower(int number) {
    if (erectedTower || number < 0 || number >= static_cast<int>(towerGuns.size())) return;
    const th::Template* gun = towerGuns[static_cast<std::size_t>(number)];
    if (!gun) return;
    const th::Vec3 at = transform().position();
    erectedTower = th::instantiate(gun, {at.x, at.y, 0}, th::Quat::identity(), &transform());
    if (!erectedTower) return;  // a broken template was reported by the copy; the site stays free
    // ActivateTower() returns early while erectedTower is set, so the icon stays hidden when sites
    // next open.
    if (th::GameObject* icon = buildIcon.get()) icon->setActive(false);
    selected = false;
}
