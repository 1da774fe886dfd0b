/*
 * Links the build buttons to the selected site: show() stores the site, erectTower() forwards the
 * choice to it and hide() lets it go. update() sets the canvas again each frame from the game mode
 * and the selection, so leaving play hides the menu without losing the selected site.
 */
#include "pirates/TowerOptionsMenu.h"

#include "game/Session.h"
#include "pirates/TowerBase.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"

TH_COMPONENT(TowerOptionsMenu) {
    type.field("towerOptionsCanvas", &TowerOptionsMenu::towerOptionsCanvas)
        .field("selectedTowerBase", &TowerOptionsMenu::selectedTowerBase)
        .field("gameManager", &TowerOptionsMenu::gameManager)
        .method("hide", &TowerOptionsMenu::hide)
        .method("erectTower", &TowerOptionsMenu::erectTower);
}

void TowerOptionsMenu::start() {
    // Null when there is no session or it is not a component; update() then asks currentSession()
    // each frame.
    gameManager = dynamic_cast<th::Component*>(game::currentSession());
    setCanvasShown(false);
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
        setCanvasShown(false);
    } else if (selectedTowerBase) {
        setCanvasShown(true);
    }
}

void TowerOptionsMenu::show(TowerBase* towerBase) {
    selectedTowerBase = towerBase;
    setCanvasShown(true);
}

void TowerOptionsMenu::hide() {
    if (TowerBase* site = selectedTowerBase.get()) site->DeselectTower();
    selectedTowerBase = nullptr;
    setCanvasShown(false);
}

void TowerOptionsMenu::erectTower(int number) {
    if (TowerBase* site = selectedTowerBase.get()) site->erectTower(number);
    // Runs even when the site refused the number, so any choice closes the menu and ends the
    // selection.
    hide();
}
