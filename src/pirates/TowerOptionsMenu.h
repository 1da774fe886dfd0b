// TowerOptionsMenu: the defence map's build menu. One per level; its canvas
// holds one button per build choice (bound in data to erectTower with the
// choice number) and shows while the game is playing and a site is
// selected. It is hidden whenever the game is not playing, and a selection
// made before a wave stays usable during the wave. Its panel (menuPanel,
// authored at the top edge) moves to the bottom edge while the selected site
// lies in the upper half of the view, so it never covers that site.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include "platform/core/Math.h"

namespace th {
class Canvas;
class RectLayout;
}  // namespace th
class TowerBase;

class TowerOptionsMenu : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    th::Ref<th::Canvas> towerOptionsCanvas;  // the menu's widgets, shown by enabling the canvas
    th::Ref<TowerBase> selectedTowerBase;    // the site being built on, or none
    th::Ref<th::Component> gameManager;      // the session (game manager) at start, for the mode
    th::Ref<th::RectLayout> menuPanel;       // the panel that holds the choices, authored at the top edge

    /// Hides the canvas.
    void start() override;
    /// Shows the canvas while playing with a site selected; hides it when
    /// not playing.
    void update() override;

    /// Shows the menu for `towerBase`, its panel at the top edge, or at the
    /// bottom edge (mirrored) when the site lies in the upper half of the view.
    void show(TowerBase* towerBase);
    /// Deselects the selected site, forgets it and hides the canvas.
    void hide();
    /// Builds choice `number` on the selected site, then hide().
    void erectTower(int number);

    /// The panel is at the bottom edge (the selected site is in the upper half).
    bool panelAtBottom() const { return panelAtBottom_; }

private:
    void setCanvasShown(bool shown);
    void placePanel(bool atBottom);

    bool panelAtBottom_ = false;
    th::Vec2 topAnchoredPosition_{};  // the panel's authored offset from the top edge
    float topAnchorY_ = 1, topPivotY_ = 1;
};
