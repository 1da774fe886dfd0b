/*
 * Shows and hides the build menu and passes its choice on to the selected site. show() stores the
 * site, picks the panel's edge and enables the canvas; erectTower() builds there and ends in
 * hide(), which lets go of the site. In between, update() sets the canvas again from the game
 * mode, so a selection outlasts a stretch outside play. start() has to run before show(), because
 * placePanel() works from the layout captured there.
 */
#include "pirates/TowerOptionsMenu.h"

#include "game/Session.h"
#include "pirates/TowerBase.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

TH_COMPONENT(TowerOptionsMenu) {
    type.field("towerOptionsCanvas", &TowerOptionsMenu::towerOptionsCanvas)
        .field("selectedTowerBase", &TowerOptionsMenu::selectedTowerBase)
        .field("gameManager", &TowerOptionsMenu::gameManager)
        .field("menuPanel", &TowerOptionsMenu::menuPanel)
        .method("hide", &TowerOptionsMenu::hide)
        .method("erectTower", &TowerOptionsMenu::erectTower);
}

void TowerOptionsMenu::start() {
    gameManager = dynamic_cast<th::Component*>(game::currentSession());
    if (const th::RectLayout* panel = menuPanel.get()) {
        topAnchoredPosition_ = panel->anchoredPosition;
        topAnchorY_ = panel->anchorMin.y;
        topPivotY_ = panel->pivot.y;
    }
    setCanvasShown(false);
}

void TowerOptionsMenu::placePanel(bool atBottom) {
    panelAtBottom_ = atBottom;
    th::RectLayout* panel = menuPanel.get();
    if (!panel) return;
    // Mirrored about the middle of the screen: the same gap from the bottom
    // edge as the authored one from the top.
    panel->anchorMin.y = atBottom ? 1 - topAnchorY_ : topAnchorY_;
    // An authored anchor and pivot of 1 with an offset of -20 become 0, 0 and +20 at the bottom.
    panel->anchorMax.y = panel->anchorMin.y;
    panel->pivot.y = atBottom ? 1 - topPivotY_ : topPivotY_;
    panel->anchoredPosition = {topAnchoredPosition_.x, atBottom ? -topAnchoredPosition_.y : topAnchoredPosition_.y};
}

void TowerOptionsMenu::setCanvasShown(bool shown) {
    if (th::Canvas* canvas = towerOptionsCanvas.get()) canvas->setEnabled(shown);
}

void TowerOptionsMenu::update() {
    // A level scene's own game manager removes itself in favour of the one
    // that survives scene loads; ask again when the stored one is gone.
    const game::Session* session =
        gameManager ? dynamic_cast<const game::Session*>(gameManager.get()) : game::currentSession();
    if (!session) return;
    if (session->gameMode() != GameMode::Playing) {
        // Only the canvas goes; selectedTowerBase stays, which is what brings the menu back once
        // play resumes.
        setCanvasShown(false);
    } else if (selectedTowerBase) {
        setCanvasShown(true);
    }
}

void TowerOptionsMenu::show(TowerBase* towerBase) {
    selectedTowerBase = towerBase;
    const th::Camera* camera = th::Camera::main();
    // Viewport height 0.5 is the middle of the view; without a site or a main camera the panel
    // stays at the top.
    placePanel(towerBase && camera && camera->worldToViewportPoint(towerBase->transform().position()).y > 0.5f);
    setCanvasShown(true);
}

void TowerOptionsMenu::hide() {
    if (TowerBase* site = selectedTowerBase.get()) site->DeselectTower();
    selectedTowerBase = nullptr;
    setCanvasShown(false);
}

void TowerOptionsMenu::erectTower(int number) {
    // A site that is gone builds nothing, but the menu still closes.
    if (TowerBase* site = selectedTowerBase.get()) site->erectTower(number);
    hide();
}
