// UiSystem (internal to the media system): lays out the canvases, sends
// pointer events, keeps the selected element, feeds input fields, and draws
// the canvases and GUI labels into the frame's draw list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/ui/Affine2.h"
#include "platform/ui/Gui.h"

namespace th {

class Canvas;
class DrawList;
class InputField;
class RectLayout;
class Selectable;
class Slider;
class UiGraphic;
class GameObject;
struct InputFrame;

/// Places the root canvas above `object` for the current screen (its
/// transform at the screen centre, scaled by the canvas factor).
void placeCanvasOf(GameObject& object);

class UiSystem {
public:
    /// Lays out every shown canvas for a screen of w x h pixels.
    void layout(int width, int height);
    /// Sends this frame's pointer events and typed keys (after layout).
    void processInput(const InputFrame& input);
    /// Draws the canvases (in order) and this frame's GUI labels, then
    /// forgets the labels.
    void draw(DrawList& list, int width, int height);

    /// The object whose raycast-target widget is topmost at `screen`, or nullptr.
    GameObject* hitTest(Vec2 screen) const;
    bool isPointerOverGameObject(int pointerId) const;
    GameObject* selected() const;
    void setSelected(GameObject* object);
    void addLabel(const GuiRect& rect, const std::string& text, Color color, int fontSize, Color backing);

private:
    struct Node {
        Ref<GameObject> object;
        UiRect rect;
        Affine2 toScreen;
        float canvasScale = 1;
    };
    struct PointerState {
        std::vector<Ref<GameObject>> hovered;  // handler objects the pointer is over
        Ref<GameObject> pressed;               // where the press went
        Vec2 pressPosition;
        bool down = false;
        bool seen = false;
    };
    struct Label {
        GuiRect rect;
        std::string text;
        Color color;
        int fontSize;
        Color backing;
    };

    /// What layout and drawing use of one object's components, found once
    /// per structureVersion() instead of by a cast of every component of
    /// every node twice a frame.
    struct Parts {
        struct Control {
            Selectable* selectable;
            Slider* slider;          // when the control is one
            InputField* inputField;  // when the control is one
        };
        Canvas* canvas = nullptr;  // the first
        RectLayout* rectLayout = nullptr;
        std::vector<Control> controls;
        std::vector<UiGraphic*> graphics;
        // The last placement on the screen and the local pose it came from
        // (for a root canvas, the poses of it and all its parents): reused
        // when the object was placed in the previous pass and neither those
        // nor any parent's placement changed since.
        std::uint64_t placedInPass = 0;
        std::vector<float> poses;
        Affine2 toScreen;
    };
    /// The object's parts; valid until the next call that finds the
    /// structure changed (references stay put while it has not).
    Parts& partsOf(const GameObject& object) const;

    /// Lays out `object` and its children; `parentMoved` tells whether the
    /// parent's placement was computed again this time.
    void layoutNode(GameObject& object, const UiRect& parentRect, float scale, bool parentMoved);
    void pointer(int id, Vec2 position, bool pressed, bool held, bool released, bool leaving);
    std::vector<Ref<GameObject>> handlerChain(GameObject* hit) const;

    std::vector<Node> nodes_;  // every shown widget object, in drawing order
    mutable std::unordered_map<const GameObject*, Parts> parts_;
    mutable std::uint64_t partsVersion_ = 0;
    std::uint64_t layoutPass_ = 0;  // layout calls so far
    std::map<int, PointerState> pointers_;
    std::map<int, Vec2> touchPositions_;  // this frame's touches by finger id
    Ref<GameObject> selected_;
    std::vector<Label> labels_;
};

}  // namespace th
