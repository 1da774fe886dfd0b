#include "ui/Menu.h"

#include "game/RunState.h"
#include "game/Session.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/draw/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGraphic.h"
#include "ui/AnimatedPanel.h"
#include "ui/MenuCamera.h"
#include "ui/ScalerHover.h"

TH_COMPONENT(Menu) {
    type.field("nextMenu", &Menu::nextMenu)
        .field("toNextAnim", &Menu::toNextAnim)
        .field("previousMenu", &Menu::previousMenu)
        .field("cameraGotoPos", &Menu::cameraGotoPos)
        .field("cameraZoom", &Menu::cameraZoom)
        .field("openAtStart", &Menu::openAtStart)
        .method("OpenMenu", &Menu::OpenMenu)
        .method("CloseMenu", &Menu::CloseMenu)
        .method("OpenNextMenu", &Menu::OpenNextMenu)
        .method("OpenPreviousMenu", &Menu::OpenPreviousMenu);
}

namespace {
struct CurrentMenu {
    th::Ref<Menu> menu;
};
}  // namespace

Menu* Menu::GetCurrentMenu() { return game::running() ? game::runState<CurrentMenu>().menu.get() : nullptr; }

namespace {
constexpr float kCameraMoveSeconds = 0.5f;  // every menu's camera move
constexpr float kZeroPlaceSqr = 1e-10f;     // below this squared length a place counts as zero
}  // namespace

// --- operations ------------------------------------------------------------------

void Menu::OpenMenu(PanelAnim overrideOpenAnim) {
    ScalerHover::restAllUnder(gameObject());
    if (AnimatedPanel* p = animatedPanel.get()) {
        p->panelAnim = overrideOpenAnim;
        p->AnimateIn();
    }
    if (!(cameraGotoPos.sqrLength() < kZeroPlaceSqr)) {
        if (auto* camera = th::findObjectOfType<MenuCamera>())
            camera->Goto(cameraGotoPos, cameraZoom, kCameraMoveSeconds);
    }
    game::runState<CurrentMenu>().menu = this;
}

void Menu::CloseMenu(PanelAnim overridecloseAnim) {
    AnimatedPanel* p = animatedPanel.get();
    if (!p) return;
    p->panelAnim = overridecloseAnim;
    // The panel works out its own way out (the side opposite to the one it
    // came in from); the side passed here is only stored.
    p->AnimateOut(SlidePos::Bottom);
}

void Menu::OpenNextMenu() {
    Menu* next = nextMenu.get();
    if (!next) return;
    CloseMenu(toNextAnim);
    next->OpenMenu(toNextAnim);
}

void Menu::OpenPreviousMenu() {
    Menu* previous = previousMenu.get();
    if (!previous) return;
    // Going back uses the animation of the menu one returns to.
    CloseMenu(previous->toNextAnim);
    previous->OpenMenu(previous->toNextAnim);
}

bool Menu::backActionRequested() const {
    if (!th::Input::buttonUp("Escape") || !isCurrentMenu()) return false;
    AnimatedPanel* p = animatedPanel.get();
    return p && p->slidePos == SlidePos::Center;
}

// --- helpers --------------------------------------------------------------------

namespace menu_ui {

th::GameObject* findDescendant(const th::GameObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (th::GameObject* child : root->children()) {
        if (child->name == name) return child;
        if (th::GameObject* found = findDescendant(child, name)) return found;
    }
    return nullptr;
}

th::UiText* textOf(const th::GameObject* root, std::string_view name) {
    th::GameObject* o = findDescendant(root, name);
    return o ? o->getComponent<th::UiText>() : nullptr;
}

void fitCanvas(th::Canvas* canvas) {
    if (!canvas || canvas->referenceResolution.x <= 0 || canvas->referenceResolution.y <= 0) return;
    const auto w = static_cast<float>(th::Screen::width());
    const auto h = static_cast<float>(th::Screen::height());
    if (w <= 0 || h <= 0) return;
    const bool wider = w / h > canvas->referenceResolution.x / canvas->referenceResolution.y;
    canvas->matchWidthOrHeight = wider ? 1.0f : 0.0f;
}

}  // namespace menu_ui

// --- hooks ------------------------------------------------------------------------

void Menu::awake() {
    // The panel works out its places in pixels: the canvas must have its
    // final scale first.
    menu_ui::fitCanvas(getComponent<th::Canvas>());
    auto* p = gameObject()->getComponentInChildren<AnimatedPanel>(true);
    animatedPanel = p;
    if (p) p->Init();
}

void Menu::start() {
    if (!openAtStart) return;
    AnimatedPanel* p = animatedPanel.get();
    OpenMenu(p ? p->panelAnim : toNextAnim);
}

void Menu::onGui() {
    // Menus may be kept alive across scene loads; outside the main-menu
    // scene their canvases stay hidden.
    const game::Session* session = game::currentSession();
    th::Canvas* canvas = getComponent<th::Canvas>();
    menu_ui::fitCanvas(canvas);
    if (!session || !canvas) return;
    const bool inMainMenu = th::world().activeSceneBuildIndex() == session->mainMenuScene();
    if (canvas->enabled() != inMainMenu) canvas->setEnabled(inMainMenu);
}
