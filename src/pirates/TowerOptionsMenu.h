// TowerOptionsMenu: the defence map's build menu. One per level; its canvas
// holds one button per build choice (bound in data to erectTower with the
// choice number) and shows while the game is playing and a site is
// selected. It is hidden whenever the game is not playing, and a selection
// made before a wave stays usable during the wave.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace th {
class Canvas;
}
class TowerBase;

class TowerOptionsMenu : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    th::Ref<th::Canvas> towerOptionsCanvas;  // the menu's widgets, shown by enabling the canvas
    th::Ref<TowerBase> selectedTowerBase;    // the site being built on, or none
    th::Ref<th::Component> gameManager;      // the session (game manager) at start, for the mode

    /// Hides the canvas.
    void start() override;
    /// Shows the canvas while playing with a site selected; hides it when
    /// not playing.
    void update() override;

    /// Shows the menu for `towerBase`.
    void show(TowerBase* towerBase);
    /// Deselects the selected site, forgets it and hides the canvas.
    void hide();
    /// Builds choice `number` on the selected site, then hide().
    void erectTower(int number);

private:
    void setCanvasShown(bool shown);
};
