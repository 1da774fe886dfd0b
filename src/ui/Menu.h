// Menu: the base of every menu screen of the main-menu scene. A menu sits on
// the scene object of a UI canvas of its own; the canvas holds one animated
// panel that carries the screen's widgets. Menus are linked in the scene (a
// next menu, a previous menu); moving between two animates the one being
// left out and the new one in with the same panel animation, and a menu may
// ask the menu camera to frame a place of the world while it is shown.
//
// The current menu is one weak handle for the whole run (kept by the
// running engine): the menu most recently
// opened. It reads as empty until the first opening and again once that
// menu's scene object is gone (the main-menu scene was unloaded), so code
// that closes "the current menu" from a level simply finds none.
//
// Sections: fields, operations, back key, helpers, hooks.
#pragma once

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "ui/AnimatedPanel.h"
#include "ui/UiTypes.h"

namespace th {
class Canvas;
class GameObject;
class UiText;
}  // namespace th

class Menu : public th::Component {
public:
    // --- fields, in data order -------------------------------------------------

    th::Ref<Menu> nextMenu;                   // where OpenNextMenu goes
    PanelAnim toNextAnim = PanelAnim::Slide;  // leaving for nextMenu, and coming back here from a later menu
    th::Ref<Menu> previousMenu;               // where OpenPreviousMenu goes
    th::Vec3 cameraGotoPos{0, 0, 0};          // world place the camera goes to on opening; zero: it stays
    float cameraZoom = 5;                     // orthographic half-height (world units) to reach on opening
    bool openAtStart = false;                 // open this menu (with its panel's animation) before its first
                                              // frame; its panel should then not animate at start itself

    // --- operations -----------------------------------------------------------------
    /// Animates this menu's panel in with `overrideOpenAnim`, sends the menu
    /// camera to cameraGotoPos (unless that is the zero vector) and makes
    /// this the current menu.
    virtual void OpenMenu(PanelAnim overrideOpenAnim);
    /// Animates this menu's panel out with `overridecloseAnim`. The current
    /// menu is left unchanged.
    virtual void CloseMenu(PanelAnim overridecloseAnim);
    /// Closes this menu and opens nextMenu, both with toNextAnim. Does
    /// nothing without a next menu (the screen would be left empty).
    void OpenNextMenu();
    /// Closes this menu and opens previousMenu, both with the previous
    /// menu's toNextAnim. Does nothing without a previous menu.
    void OpenPreviousMenu();
    /// The menu most recently opened with OpenMenu; nullptr until the first
    /// opening, and once that menu has been destroyed.
    static Menu* GetCurrentMenu();
    /// This very menu is the current menu.
    bool isCurrentMenu() const { return GetCurrentMenu() == this; }
    /// The menu's panel (nullptr when the menu has none).
    AnimatedPanel* panel() const { return animatedPanel.get(); }

    // --- hooks ------------------------------------------------------------------------
    /// The creation step: finds the panel among this object and its
    /// descendants and initialises it at once, so it sits at its start
    /// place before any component's first frame. Subclasses call it first.
    void awake() override;
    /// Opens the menu when openAtStart is set.
    void start() override;
    /// Shows this menu's canvas exactly while the main-menu scene is active.
    void onGui() override;

protected:
    /// The back key: "Escape" was released this frame while this is the
    /// current menu and its panel rests at the centre.
    bool backActionRequested() const;

    th::Ref<AnimatedPanel> animatedPanel;  // found by the creation step
};

/// Lookups of a screen's widgets by name.
namespace menu_ui {
/// The first object named `name` among the descendants of `root` (depth
/// first, `root` itself excluded), or nullptr.
th::GameObject* findDescendant(const th::GameObject* root, std::string_view name);
/// The text on the descendant `name` of `root`, or nullptr.
th::UiText* textOf(const th::GameObject* root, std::string_view name);
/// Makes the canvas show its whole reference layout on any window: it
/// follows the screen's height when the screen is wider than the layout
/// (a desktop window), and its width otherwise (a tall phone).
void fitCanvas(th::Canvas* canvas);
}  // namespace menu_ui
