// Controls: Selectable is the base of widgets that take the pointer and can
// be the selected element (Button, Slider, InputField). While not
// interactable a control ignores the pointer (it still blocks what lies
// under it) and tints its target graphic with disabledColor; otherwise the
// tint follows the pointer: normal, highlighted (over), pressed.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace th {

class UiGraphic;
class RectLayout;
class UiText;

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Ref<UiGraphic> targetGraphic;  // tinted by state (default: the graphic on this object)
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void awake() override;
    void onDisable() override;
    void onPointerEnter(const PointerEvent&) override { hovered_ = true; }
    void onPointerExit(const PointerEvent&) override { hovered_ = false; }
    void onPointerDown(const PointerEvent&) override { pressed_ = true; }
    void onPointerUp(const PointerEvent&) override { pressed_ = false; }

    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }
    /// Sets the target graphic's state tint (the UI system calls it each frame).
    void applyStateTint();
    /// Called when it stops being the selected element.
    virtual void onDeselect() {}

protected:
    bool hovered_ = false;
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    UiEvent<> onClick;

    void onPointerClick(const PointerEvent&) override;
    /// Runs onClick as a click would (when interactable).
    void click();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

}  // namespace th

TH_ENUM_NAMES(th::SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom");

namespace th {

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectLayout> fillRect;    // stretched from the start to the value
    Ref<RectLayout> handleRect;  // placed at the value
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    /// Sets the value (limited to min..max); raises onValueChanged when it changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    /// The value as 0..1 of the range.
    float normalizedValue() const;

    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    /// Places the fill and the handle (the UI system calls it each frame).
    void updateVisuals();

    float value_ = 0;  // data field "value"; use setValue in code

private:
    void valueFromPointer(Vec2 screen);
};

class InputField : public Selectable {
public:
    Ref<UiText> textComponent;    // shows the text
    Ref<GameObject> placeholder;  // shown while the text is empty and not editing
    int characterLimit = 0;       // 0: no limit (characters, not bytes)
    UiEvent<std::string> onValueChanged;
    // Editing ended keeping the text: Return (an on-screen keyboard's
    // "Done"), the back button, or a press elsewhere. Escape cancels instead.
    UiEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    /// Replaces the text (raises onValueChanged when it changes).
    void setText(const std::string& t);
    bool isFocused() const { return focused_; }
    /// Starts editing, as a click on the field does; the platform's text
    /// entry (an on-screen keyboard) is started over the field.
    void activate();
    /// Ends editing keeping the text and raises onEndEdit.
    void deactivate();
    /// Ends editing without keeping it: the text goes back to what it was
    /// when editing started (onValueChanged if it differs); no onEndEdit.
    void cancel();

    void onPointerClick(const PointerEvent&) override;
    void onDeselect() override;
    void onDisable() override;
    /// Takes the frame's typed characters and keys (the UI system calls it).
    /// Escape cancels the edit; the back button ends it (and is used up).
    void processKeys();
    void updateVisuals();
    /// Tells the platform's text entry that a tap here starts editing (the
    /// UI system calls it each frame the field is laid out).
    void offerTextEntry();

    std::string text_;  // data field "text"

private:
    /// Tells the platform's text entry where the field is and what it holds.
    void publishEntry();
    void stopEditing();

    bool focused_ = false;
    std::string textBeforeEdit_;
};

/// Binds pointer events to operations in data, for objects without code of
/// their own: "onPointerDown": [{"target": "#cam", "method": "MoveUp"}], ...
class EventTrigger : public Component, public PointerHandler {
public:
    UiEvent<> pointerEnter, pointerExit, pointerDown, pointerUp, pointerClick;

    void onPointerEnter(const PointerEvent&) override { pointerEnter.invoke(); }
    void onPointerExit(const PointerEvent&) override { pointerExit.invoke(); }
    void onPointerDown(const PointerEvent&) override { pointerDown.invoke(); }
    void onPointerUp(const PointerEvent&) override { pointerUp.invoke(); }
    void onPointerClick(const PointerEvent&) override { pointerClick.invoke(); }
};

}  // namespace th
