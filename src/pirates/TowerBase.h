// TowerBase: a site on the defence map where one tower can be built. Sites
// open (their build icon shows) in the pause between waves and close when a
// wave starts; the wave spawner calls ActivateTower and DeactivateTower on
// every site by name. A tap on an open site (the named message
// "MouseClick", sent by the player controller) selects it and shows the
// build menu for it; the menu's choice raises a copy of one of towerGuns
// on the site, which then stays built for the rest of the level.
//
// The site needs a collider (for the tap) and a child "BuildIcon" with a
// sprite drawer.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

class TowerOptionsMenu;

class TowerBase : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    th::Ref<TowerOptionsMenu> towerOptionsMenu;    // the level's build menu
    std::vector<const th::Template*> towerGuns;    // the towers that can be built here, by build choice
    th::Color selectedColor = th::Color::white();  // tint of the build icon while selected
    th::Ref<th::GameObject> buildIcon;             // the child "BuildIcon", found at start when unset
    th::Ref<th::GameObject> erectedTower;          // the tower built here, or none
    th::Color normalColor = th::Color::white();    // the icon's tint at start: its tint when not selected
    bool selected = false;                         // selected, with the build menu showing it

    void start() override;

    /// A tap on the site: unless it is selected, built or closed, selects it
    /// (deselecting every other site) and shows the build menu for it.
    void MouseClick();
    /// Not selected; the icon gets its normal tint.
    void DeselectTower();
    /// Opens a free site: icon shown, not selected, normal tint. Nothing
    /// once a tower stands here.
    void ActivateTower();
    /// Hides the icon; a selection and an open build menu stay.
    void DeactivateTower();
    /// Builds towerGuns[number] on the site (under it, at its x and y, z 0,
    /// unrotated), hides the icon and clears the selection. Nothing when a
    /// tower stands here or `number` names no template.
    void erectTower(int number);

private:
    void tintIcon(th::Color color);
};
