/*
 * Turns pointer events and typed keys into widget state, values and events. Pointer handlers set
 * flags that applyStateTint reads, while a slider's press or drag runs through valueFromPointer
 * and setValue, which stores the value, moves the visuals and then raises the event. An input
 * field edits between activate and deactivate or cancel; while focused, processKeys applies the
 * frame's typing and republishes the field to the platform's text entry. The registrations at the
 * end bind fields and operations to their names in data.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/input/TextInput.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace th {

// --- Selectable ---------------------------------------------------------------

void Selectable::awake() {
    if (!targetGraphic) targetGraphic = getComponent<UiGraphic>();
}

// Clears the flags so that a control disabled in mid-press does not come back looking pressed or
// highlighted.
void Selectable::onDisable() {
    hovered_ = false;
    pressed_ = false;
    applyStateTint();
}

void Selectable::applyStateTint() {
    UiGraphic* g = targetGraphic.get();
    if (!g) return;
    // The order matters: disabled wins over any pointer state. Pressed also needs hovered, so a
    // press dragged off the control shows normalColor and turns back to pressedColor if the
    // pointer returns while still held.
    if (!interactable) g->stateTint = disabledColor;
    else if (pressed_ && hovered_) g->stateTint = pressedColor;
    else if (hovered_) g->stateTint = highlightedColor;
    else g->stateTint = normalColor;
}

// --- Button -------------------------------------------------------------------

void Button::onPointerClick(const PointerEvent&) { click(); }

void Button::click() {
    if (interactable && isActiveAndEnabled()) onClick.invoke();
}

// --- Slider -------------------------------------------------------------------

float Slider::normalizedValue() const {
    // An empty or reversed range gives 0, which also avoids dividing by zero. With a range of 10
    // to 20, a value of 15 gives 0.5.
    return maxValue > minValue ? clamp01((value_ - minValue) / (maxValue - minValue)) : 0.0f;
}

void Slider::setValueWithoutNotify(float v) {
    // std::clamp needs its low bound not above its high one, so the limits are sorted first in
    // case data gives them reversed.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    updateVisuals();
}

void Slider::setValue(float v) {
    float old = value_;
    setValueWithoutNotify(v);
    // Compares the stored result, not the argument: with wholeNumbers and a value of 2, setting
    // 2.3 rounds back to 2 and raises nothing.
    if (value_ != old) onValueChanged.invoke(value_);
}

void Slider::valueFromPointer(Vec2 screen) {
    auto* r = getComponent<RectLayout>();
    if (!r) return;
    // Local units have the pivot at the origin, so the rectangle's low side must be subtracted
    // below. A 200 wide slider with a centred pivot spans -100 to 100; local x 50 gives 0.75, or
    // 0.25 for RightToLeft.
    Affine2 inv = r->toScreen().inverse();
    Vec2 local = inv.apply(screen);
    UiRect rect = r->rect();
    Vec2 size = rect.size();
    float t = 0;
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    if (horizontal && size.x > 0) t = (local.x - rect.min.x) / size.x;
    if (!horizontal && size.y > 0) t = (local.y - rect.min.y) / size.y;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    setValue(lerp(minValue, maxValue, clamp01(t)));
}

void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    valueFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) { valueFromPointer(e.position); }

void Slider::updateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    auto set = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    // Only the anchors along the slider's axis change. At t = 0.25 the fill spans 0 to 0.25, or
    // 0.75 to 1 when reversed; the handle gets equal anchors, so it keeps its own size on that
    // axis.
    if (RectLayout* f = fillRect.get()) {
        set(f->anchorMin, reverse ? 1 - t : 0);
        set(f->anchorMax, reverse ? 1 : t);
    }
    if (RectLayout* h = handleRect.get()) {
        set(h->anchorMin, reverse ? 1 - t : t);
        set(h->anchorMax, reverse ? 1 - t : t);
    }
}

// --- InputField ---------------------------------------------------------------

namespace {

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Removes bytes from the end up to and including a lead byte, so one whole character goes; an
// empty string stays empty.
void popUtf8(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

void InputField::setText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    updateVisuals();
    onValueChanged.invoke(text_);
}

void InputField::activate() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Activating again during an edit keeps the first copy, so cancel still returns to the text
    // from before the edit.
    if (!focused_) textBeforeEdit_ = text_;
    focused_ = true;
    updateVisuals();
    publishEntry();
}

void InputField::deactivate() {
    if (!focused_) return;
    // Focus is cleared before the event, so a later onDeselect, or a listener that calls
    // deactivate again, does not raise onEndEdit twice.
    stopEditing();
    onEndEdit.invoke(text_);
}

void InputField::cancel() {
    if (!focused_) return;
    stopEditing();
    setText(textBeforeEdit_);
}

void InputField::stopEditing() {
    focused_ = false;
    TextInput::stop();
    updateVisuals();
}

void InputField::publishEntry() {
    TextEntry entry;
    if (const RectLayout* r = gameObject()->getComponent<RectLayout>()) {
        const UiRect rect = r->screenRect();
        entry.min = rect.min;
        entry.max = rect.max;
    }
    entry.text = text_;
    entry.caret = static_cast<int>(utf8Length(text_));  // the caret stays at the end
    entry.characterLimit = characterLimit;
    TextInput::start(entry);
}

void InputField::onPointerClick(const PointerEvent&) { activate(); }
void InputField::onDeselect() { deactivate(); }

void InputField::onDisable() {
    Selectable::onDisable();
    // Stops the text entry only if this field was being edited. The typed text stays and onEndEdit
    // is not raised.
    if (focused_) TextInput::stop();
    focused_ = false;
}

void InputField::processKeys() {
    if (!focused_) return;
    if (Input::keyDown(Key::Escape)) {
        Input::useEscapeButton();
        cancel();
        return;
    }
    const std::string& typed = Input::inputString();
    // Backends that know the order of keys put Backspace and Return into the
    // typed text as '\b' and '\r', so a fast typist's "e" and Return in one
    // frame keep their order. Input made without them (scripted frames, older
    // recordings) only has the key flags: the text goes first, then the keys.
    const bool ordered = typed.find_first_of("\b\r") != std::string::npos;
    const std::size_t limit = characterLimit > 0 ? static_cast<std::size_t>(characterLimit) : SIZE_MAX;
    // Edits a copy, so a frame with several characters raises onValueChanged at most once.
    std::string t = text_;
    bool finished = false;
    bool skipping = false;  // the rest of a character that did not fit
    for (char ch : typed) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\b') {
            popUtf8(t);
        } else if (ch == '\r') {
            finished = true;  // what follows was typed after the field closed
            break;
        } else if (c < 0x20 || c == 0x7f) {
            continue;  // other control characters do not belong in a one-line field
        } else if ((c & 0xC0) == 0x80) {
            if (!skipping) t.push_back(ch);
        } else {
            // The limit is tested at a character's first byte and its continuation bytes follow
            // that decision, so a character is never cut in half.
            skipping = utf8Length(t) >= limit;
            if (!skipping) t.push_back(ch);
        }
    }
    // Skipped when the typed text held '\b' or '\r', or one Backspace press would delete twice.
    if (!ordered) {
        if (Input::keyDown(Key::Backspace)) popUtf8(t);
        finished = Input::keyDown(Key::Return);
    }
    // Must come before deactivate, so that onEndEdit receives this frame's typing.
    setText(t);
    // The back button ends the edit as Return does, and only that: it does
    // not also take the player a step back.
    if (Input::frame().backPressed) {
        Input::useEscapeButton();
        finished = true;
    }
    if (finished) {
        deactivate();
    } else {
        // Needed even when the text is unchanged, because setText then returns early and the caret
        // would not blink.
        updateVisuals();
        publishEntry();
    }
}

void InputField::offerTextEntry() {
    if (focused_ || !interactable || !isActiveAndEnabled()) return;
    if (const RectLayout* r = gameObject()->getComponent<RectLayout>()) {
        const UiRect rect = r->screenRect();
        TextInput::offer(rect.min, rect.max);
    }
}

// The caret shows for the first half of each second and is added only to the displayed string,
// never to text_.
void InputField::updateVisuals() {
    if (UiText* tc = textComponent.get()) {
        // A caret blinks at the end of the text while editing.
        bool caret = focused_ && std::fmod(Time::realTime(), 1.0f) < 0.5f;
        tc->text = caret ? text_ + "|" : text_;
    }
    if (GameObject* p = placeholder.get()) {
        bool show = text_.empty() && !focused_;
        if (p->activeSelf() != show) p->setActive(show);
    }
}

// --- registration ---------------------------------------------------------------

TH_COMPONENT(Selectable) {
    type.field("interactable", &Selectable::interactable)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("highlightedColor", &Selectable::highlightedColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor);
}

TH_COMPONENT(Button) { type.base<Selectable>().field("onClick", &Button::onClick).method("click", &Button::click); }

// "value" is bound to the member, not to setValue, so min and max are not applied through that
// path.
TH_COMPONENT(Slider) {
    type.base<Selectable>()
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged)
        .method("setValue", &Slider::setValue);
}

// characterLimit restricts typing in processKeys only; setText accepts longer text.
TH_COMPONENT(InputField) {
    type.base<Selectable>()
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("characterLimit", &InputField::characterLimit)
        .field("text", &InputField::text_)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit)
        .method("setText", &InputField::setText);
}

TH_COMPONENT(EventTrigger) {
    type.field("onPointerEnter", &EventTrigger::pointerEnter)
        .field("onPointerExit", &EventTrigger::pointerExit)
        .field("onPointerDown", &EventTrigger::pointerDown)
        .field("onPointerUp", &EventTrigger::pointerUp)
        .field("onPointerClick", &EventTrigger::pointerClick);
}

}  // namespace th
