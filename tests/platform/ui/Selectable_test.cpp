// The controls: buttons bound in data, pointer events over selection and
// tags, sliders and input fields.
#include <gtest/gtest.h>

#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/TextInput.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiTestSupport.h"

namespace th {

// Receives button calls bound in data.
class UiTestReceiver : public Component {
public:
    // Holds the argument of each call in order, so a test sees both how often the operation ran
    // and with which number.
    std::vector<int> games;
    int pings = 0;
    // Starts outside the slider's range of 0 to 1, so a receiver that was not called cannot pass
    // for one that was given a value.
    float lastValue = -1;
    void NewGame(int scene) { games.push_back(scene); }
    void Ping() { ++pings; }
    void Value(float v) { lastValue = v; }
};

// A scene file reaches these methods through the names registered here. The three signatures cover
// the kinds of call under test: a whole-number argument, no argument, and a float that the control
// hands over.
TH_COMPONENT(UiTestReceiver) {
    type.method("NewGame", &UiTestReceiver::NewGame)
        .method("Ping", &UiTestReceiver::Ping)
        .method("Value", &UiTestReceiver::Value);
}

namespace {

// Records the pointer events it gets.
class PointerProbe : public Component, public PointerHandler {
public:
    std::vector<std::string> events;
    void onPointerEnter(const PointerEvent& e) override { events.push_back("enter" + id(e)); }
    void onPointerExit(const PointerEvent& e) override { events.push_back("exit" + id(e)); }
    void onPointerDown(const PointerEvent& e) override { events.push_back("down" + id(e)); }
    void onPointerUp(const PointerEvent& e) override { events.push_back("up" + id(e)); }
    void onPointerClick(const PointerEvent& e) override { events.push_back("click" + id(e)); }
    // The mouse has a negative id here and adds nothing, so its click reads "click" while finger 3
    // gives "click3". One list can then hold both kinds of pointer without mixing them up.
    static std::string id(const PointerEvent& e) { return e.pointerId < 0 ? "" : std::to_string(e.pointerId); }
};

// Counts the releases of "Escape" it sees (it updates after the UI system).
class EscapeProbe : public Component {
public:
    // The back button's release counts here as well, so 0 means that the field kept the key to
    // itself, and 1 that a step back reached the game.
    int releases = 0;
    void update() override { releases += Input::buttonUp("Escape") ? 1 : 0; }
};

// The platform's text entry as a field drives it.
class TextEntryRecorder : public TextInputSink {
public:
    // Typing produces further starts, so the first entry is the state when the edit began and the
    // last is what the platform was told most recently.
    std::vector<TextEntry> starts;
    int stops = 0;
    // One entry per change of the offer: the min and max corners of the field, or an empty list
    // when there is nothing to tap.
    std::vector<std::vector<Vec2>> offers;
    void startTextInput(const TextEntry& e) override { starts.push_back(e); }
    void stopTextInput() override { ++stops; }
    void offerTextInput(const std::vector<Vec2>& corners) override { offers.push_back(corners); }
};

class ControlsTest : public test::UiTest {};

// Screen pixels. A widget built without an offset lies around this point: at half a pixel per
// canvas unit, a 600-unit panel spans x 120 to 420 and y 330 to 630, which leaves kOutside clear
// of it.
constexpr Vec2 kCentre{270, 480};
constexpr Vec2 kOutside{20, 20};

TEST_F(ControlsTest, AButtonBoundInDataRunsItsOperations) {
    ASSERT_TRUE(engine->world().loadSceneFileNow("scenes/ui_button.json"));
    frame();
    auto* gm = engine->world().find("GM")->getComponent<UiTestReceiver>();
    auto* button = engine->world().find("Canvas/Play")->getComponent<Button>();
    click(kCentre);
    EXPECT_EQ(gm->games, std::vector<int>{2});
    EXPECT_EQ(gm->pings, 1);
    // Pressed on the button, released elsewhere: no click.
    frame(0.02, mouse(kCentre, true));
    frame(0.02, mouse(kOutside, false, false, true));
    EXPECT_EQ(gm->games.size(), 1u);
    button->interactable = false;
    click(kCentre);
    EXPECT_EQ(gm->games.size(), 1u) << "not interactable";
    frame();
    EXPECT_EQ(button->getComponent<UiImage>()->stateTint, button->disabledColor);
    button->interactable = true;
    int listened = 0;
    // A listener added in code runs beside the bound calls, so the next click takes `games` to 2
    // and `listened` to 1.
    button->onClick.addListener([&] { ++listened; });
    click(kCentre);
    EXPECT_EQ(gm->games.size(), 2u);
    EXPECT_EQ(listened, 1);
    // A copy binds to its own receiver when the receiver is copied with it.
    GameObject* copy = engine->world().instantiate(button->gameObject(), {}, {});
    // Still two, although a click now runs three things: the listener added in code is not part of
    // `calls`.
    ASSERT_EQ(copy->getComponent<Button>()->onClick.calls.size(), 2u);
    // The button was copied alone, without GM, so the copy's call goes on pointing at the GM in
    // the scene.
    EXPECT_EQ(copy->getComponent<Button>()->onClick.calls[0].receiver.get(), gm);
}

TEST_F(ControlsTest, BadBindingsNameTheFileAndPath) {
    struct Case {
        const char* call;
        const char* message;
    };
    // "#gm" finds an object by its "id", while the message shows its name, "GM". The cases fail
    // for different reasons: no such method, no such object, an argument the method does not take,
    // an argument of the wrong type, and a key that a binding does not have.
    const Case cases[] = {
        {R"({"target": "#gm", "method": "Launch"})", "object \"GM\" has no component with an operation \"Launch\""},
        {R"({"target": "#nobody", "method": "Ping"})", "names no object"},
        {R"({"target": "#gm", "method": "Ping", "arg": 3})", "takes no argument"},
        {R"({"target": "#gm", "method": "NewGame", "arg": "two"})", "expected a whole number"},
        {R"({"target": "#gm", "method": "Ping", "when": 1})", "unknown key \"when\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The call is spliced into "onClick" on the first component of the second object. Counted
        // from 0, that is the path /objects/1/components/0/fields/onClick/0 expected below, so a
        // change to this layout must change that path too.
        Json scene = Json::parse(R"({"objects": [{"name": "GM", "id": "gm", "components": [{"type": "UiTestReceiver"}]},
            {"name": "B", "components": [{"type": "Button", "fields": {"onClick": [)" +
                                 std::string(c.call) + "]}}]}]}");
        BuildOptions options;
        options.file = "inline.json";
        try {
            buildSceneObjects(scene, options);
            // Reached when a bad binding loads without complaint. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
            EXPECT_NE(m.find("inline.json: /objects/1/components/0/fields/onClick/0"), std::string::npos) << m;
        }
    }
}

TEST_F(ControlsTest, PointerEventsOverSelectionAndTag) {
    Canvas* c = canvas();
    RectLayout* panel = widget("Panel", c->gameObject(), {600, 600});
    panel->gameObject()->addComponent<UiImage>();
    // The panel has a probe but no Button, which is why it gets the pointer events and still
    // leaves the selection empty.
    auto* probe = panel->gameObject()->addComponent<PointerProbe>();
    RectLayout* label = widget("Label", panel->gameObject(), {200, 100});
    label->gameObject()->addComponent<UiImage>();  // hit first; the event goes up to the panel
    // The offset is 200 px sideways and 400 px along y from the centre, well clear of the panel,
    // which reaches 150 px either way.
    RectLayout* other = widget("Other", c->gameObject(), {100, 100}, {-400, 800});
    other->gameObject()->tag = "InGameUI";
    other->gameObject()->addComponent<UiImage>();
    other->gameObject()->addComponent<Button>();
    frame();
    EXPECT_TRUE(probe->events.empty()) << "the idle mouse at (0, 0) is over nothing";
    frame(0.02, mouse(kCentre));
    EXPECT_TRUE(EventSystem::isPointerOverGameObject());
    frame(0.02, mouse(kCentre, true));
    // Holding still adds no event. Entering, pressing, releasing and leaving account for the five
    // names, as the release gives both "up" and "click".
    frame(0.02, mouse(kCentre, false, true));
    frame(0.02, mouse(kCentre, false, false, true));
    frame(0.02, mouse(kOutside));
    EXPECT_FALSE(EventSystem::isPointerOverGameObject());
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr) << "the panel is not a control";

    // A finger: enters as it begins, leaves as it ends.
    probe->events.clear();
    InputFrame f;
    f.touches.push_back({3, TouchPhase::Began, kCentre});
    frame(0.02, f);
    EXPECT_TRUE(EventSystem::isPointerOverGameObject(3));
    // The question is asked per pointer, so finger 3 resting on the panel does not answer for
    // finger 4, which is not down.
    EXPECT_FALSE(EventSystem::isPointerOverGameObject(4));
    f.touches[0].phase = TouchPhase::Stationary;
    frame(0.02, f);
    // The end of the touch gives "up3", "click3" and "exit3" in one frame: a lifted finger, unlike
    // a released mouse, is no longer over the panel.
    f.touches[0].phase = TouchPhase::Ended;
    frame(0.02, f);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"enter3", "down3", "up3", "click3", "exit3"}));

    // Pressing a control selects it; pressing nothing clears the selection.
    Vec2 at = other->position();
    click(at);
    ASSERT_EQ(EventSystem::currentSelectedGameObject(), other->gameObject());
    EXPECT_EQ(EventSystem::currentSelectedGameObject()->tag, "InGameUI");
    click(kOutside);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
    // A hidden canvas takes no pointer.
    c->setEnabled(false);
    frame(0.02, mouse(kCentre));
    EXPECT_FALSE(EventSystem::isPointerOverGameObject());
}

TEST_F(ControlsTest, SlidersRaiseValueChangedAndFollowThePointer) {
    Canvas* c = canvas();
    RectLayout* r = widget("Skin", c->gameObject(), {400, 40});  // 200 x 20 px around the centre
    r->gameObject()->addComponent<UiImage>();
    auto* slider = r->gameObject()->addComponent<Slider>();
    RectLayout* fill = widget("Fill", r->gameObject(), {0, 0});
    stretch(fill);
    slider->fillRect = fill;
    auto* rx = engine->world().create("Receiver")->addComponent<UiTestReceiver>();
    std::vector<float> seen;
    slider->onValueChanged.addListener([&](float v) { seen.push_back(v); });
    // A call built in code gets its receiver by hand, where one loaded from a scene gets it from
    // "target" and "method". No argument is set, so the operation receives the slider's value.
    UiCall call;
    call.target = rx->gameObject();
    call.method = "Value";
    call.receiver = rx;
    slider->onValueChanged.calls.push_back(call);
    // Three calls raise two events: the first 0.25 is a change, the second is not, and 7 is cut to
    // 1.
    slider->setValue(0.25f);
    slider->setValue(0.25f);
    slider->setValue(7);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f})) << "raised on a change, limited to 0..1";
    EXPECT_EQ(rx->lastValue, 1.0f) << "a bound operation without its own argument gets the value";
    frame();
    // The slider runs from x 170 to 370, so a press at 220 means (220 - 170) / 200 = 0.25, and the
    // value jumps there without a drag.
    frame(0.02, mouse({220, 480}, true));  // a quarter of the way
    EXPECT_NEAR(slider->value(), 0.25f, 1e-3f);
    frame(0.02, mouse({320, 480}, false, true));
    EXPECT_NEAR(slider->value(), 0.75f, 1e-3f) << "dragging";
    frame(0.02, mouse({320, 480}, false, false, true));
    // At 0.75 the fill covers 150 of the slider's 200 px, and 170 + 150 = 320.
    EXPECT_NEAR(fill->screenRect().max.x, 320, 0.5f) << "the fill ends at the value";
    slider->setValueWithoutNotify(0.5f);
    // Two events came from setValue and two from the pointer; the silent change to 0.5 adds none.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ControlsTest, InputFieldsTakeTypingAndEndTheirEdit) {
    Canvas* c = canvas();
    RectLayout* r = widget("Name", c->gameObject(), {400, 80});
    r->gameObject()->addComponent<UiImage>();
    auto* field = r->gameObject()->addComponent<InputField>();
    RectLayout* t = widget("Text", r->gameObject(), {0, 0});
    stretch(t);
    field->textComponent = t->gameObject()->addComponent<UiText>();
    field->characterLimit = 8;
    std::vector<std::string> ended;
    field->onEndEdit.addListener([&](const std::string& s) { ended.push_back(s); });
    frame();
    click(kCentre);
    ASSERT_TRUE(field->isFocused());
    InputFrame typing;
    typing.text = "Cap\tt";
    frame(0.02, typing);
    EXPECT_EQ(field->text(), "Capt") << "control characters are dropped";
    InputFrame back;
    // The key is pressed but the text holds no '\b' to place it among the letters, so it counts
    // after them: "Capt" plus "ain Kidd" is cut to the 8 characters "Captain ", then the final
    // space is erased.
    back.pressKey(Key::Backspace);
    back.text = "ain Kidd";
    frame(0.02, back);
    EXPECT_EQ(field->text(), "Captain") << "limited to 8, then one erased";
    InputFrame enter;
    // Return arrives as a key alone, with no '\r' in the text, and must end the edit just the
    // same.
    enter.pressKey(Key::Return);
    frame(0.02, enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"Captain"});
    EXPECT_EQ(field->textComponent->text, "Captain");
    click(kCentre);
    click(kOutside);
    EXPECT_EQ(ended.size(), 2u) << "a press elsewhere ends the edit too";
    // No frame runs before the check, so setText itself has to update the shown text.
    field->setText("Anne");
    EXPECT_EQ(field->textComponent->text, "Anne");
}

// Backends put Backspace and Return into the typed text in the order they
// came, so fast typing (several keys in one slow frame) edits as typed.
TEST_F(ControlsTest, InputFieldsFollowTheOrderOfKeysWithinAFrame) {
    struct Case {
        const char* start;
        std::vector<std::string> frames;  // the typed text of each frame
        const char* text;
        bool ended;
    } cases[] = {
        {"", {"Marlowe\r"}, "Marlowe", true},                                    // the last letter and Return together
        {"Ysolde", {std::string(24, '\b') + "M", "arlowe\r"}, "Marlowe", true},  // erased, then typed
        {"ab", {"\bc\b\bd"}, "d", false},
        {"", {"Anne\rBonny"}, "Anne", true},                // typed after Return goes nowhere
        {"", {"Captain Kidd\r"}, "Captain ", true},         // the limit of 8 still holds
        {"", {"\xc3\xa9t\xc3\xa9\b"}, "\xc3\xa9t", false},  // Backspace erases a whole character
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.frames));
        Canvas* c = canvas();
        RectLayout* r = widget("Name", c->gameObject(), {400, 80});
        r->gameObject()->addComponent<UiImage>();
        auto* field = r->gameObject()->addComponent<InputField>();
        field->characterLimit = 8;
        field->setText(k.start);
        std::vector<std::string> ended;
        field->onEndEdit.addListener([&](const std::string& s) { ended.push_back(s); });
        frame();
        click(kCentre);
        ASSERT_TRUE(field->isFocused());
        for (const std::string& text : k.frames) {
            InputFrame typing;
            typing.text = text;
            // The key is pressed along with its character, and the field must not act on it twice.
            // "ab" with "\bc\b\bd" goes "a", "ac", "a", empty, "d"; one more erase for the key
            // would leave nothing.
            if (text.find('\b') != std::string::npos) typing.pressKey(Key::Backspace);
            if (text.find('\r') != std::string::npos) typing.pressKey(Key::Return);
            frame(0.02, typing);
        }
        EXPECT_EQ(field->text(), k.text);
        EXPECT_EQ(!field->isFocused(), k.ended);
        EXPECT_EQ(ended, k.ended ? std::vector<std::string>{k.text} : std::vector<std::string>{});
        // The next round puts its field in the same place, so this one has to be gone before
        // kCentre is clicked again.
        engine->world().destroyImmediate(c->gameObject());
    }
}

// Every way an edit ends: Return and the back button keep the text (the
// back press then goes no further), a press elsewhere keeps it, Escape
// cancels it (the text as it was, no end of edit, and Escape's release is
// not a step back either). The platform's text entry starts over the field
// with its text, caret and limit, follows the typing, and stops every time.
TEST_F(ControlsTest, InputFieldsEndOrCancelTheirEditByEveryRoute) {
    enum class Route { Return, Back, Elsewhere, Escape };
    struct Case {
        Route route;
        const char* text;  // the field's text after the edit
        bool ended;        // onEndEdit raised
    } cases[] = {
        {Route::Return, "AnneBo", true},
        {Route::Back, "AnneBo", true},
        {Route::Elsewhere, "AnneBo", true},
        {Route::Escape, "Anne", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.route));
        TextEntryRecorder sink;
        TextInput::setSink(&sink);
        Canvas* c = canvas();
        RectLayout* r = widget("Name", c->gameObject(), {400, 80});
        r->gameObject()->addComponent<UiImage>();
        auto* field = r->gameObject()->addComponent<InputField>();
        // Leaves room for two letters after "Anne", so typing "Bonny" gives "AnneBo".
        field->characterLimit = 6;
        field->setText("Anne");
        auto* probe = engine->world().create("Probe")->addComponent<EscapeProbe>();
        std::vector<std::string> ended, values;
        field->onEndEdit.addListener([&](const std::string& s) { ended.push_back(s); });
        frame();
        click(kCentre);
        ASSERT_TRUE(field->isFocused());
        ASSERT_EQ(sink.starts.size(), 1u);
        // Good only until the sink records another start, since push_back may move the elements.
        // It is therefore read before the typing below.
        const TextEntry& first = sink.starts[0];
        const UiRect rect = r->screenRect();
        EXPECT_EQ(first.text, "Anne");
        EXPECT_EQ(first.caret, 4);
        EXPECT_EQ(first.characterLimit, 6);
        EXPECT_TRUE(first.min.x == rect.min.x && first.min.y == rect.min.y && first.max.x == rect.max.x &&
                    first.max.y == rect.max.y);
        // Added once the edit has begun, so `values` holds what typing and cancelling raise and
        // nothing from the setText above.
        field->onValueChanged.addListener([&](const std::string& s) { values.push_back(s); });
        InputFrame typing;
        typing.text = "Bonny";
        frame(0.02, typing);
        EXPECT_EQ(sink.starts.back().text, "AnneBo") << "the platform follows the text, limit applied";
        EXPECT_EQ(sink.starts.back().caret, 6);
        InputFrame end;
        switch (k.route) {
            // The inputs differ in form: Return is a typed '\r' without its key, Back is a press
            // and release in one frame, and Escape is a key whose release follows a frame later.
            case Route::Return: end.text = "\r"; break;
            case Route::Back: end.backPressed = end.backReleased = true; break;
            case Route::Elsewhere: break;
            case Route::Escape: end.pressKey(Key::Escape); break;
        }
        if (k.route == Route::Elsewhere) {
            click(kOutside);
        } else {
            frame(0.02, end);
        }
        // Escape's release comes after the edit was cancelled. The field has lost the focus by
        // then, and the release must still not reach the probe.
        InputFrame release;
        if (k.route == Route::Escape) release.releaseKey(Key::Escape);
        frame(0.02, release);
        EXPECT_FALSE(field->isFocused());
        EXPECT_EQ(field->text(), k.text);
        EXPECT_EQ(ended, k.ended ? std::vector<std::string>{k.text} : std::vector<std::string>{});
        if (!k.ended) {
            EXPECT_EQ(values.back(), "Anne") << "listeners hear the text go back";
        }
        EXPECT_EQ(sink.stops, 1);
        EXPECT_EQ(probe->releases, 0) << "the press that ended the edit went no further";
        // The next back press is the game's again.
        InputFrame back;
        back.backPressed = back.backReleased = true;
        frame(0.02, back);
        // Shows that the probe does hear the back button, so the 0 above was the field's doing.
        EXPECT_EQ(probe->releases, 1);
        // The platform holds the address of a local, so it must be cleared before this round's
        // sink is destroyed.
        TextInput::setSink(nullptr);
        engine->world().destroyImmediate(c->gameObject());
        engine->world().destroyImmediate(probe->gameObject());
    }
}

// A field that a tap would start editing offers its place each frame (a
// browser focuses its text element in the tap's own event); the platform
// hears only of changes: none while it is edited or cannot be edited.
TEST_F(ControlsTest, InputFieldsOfferTheirPlaceToTheTextEntryWhileATapWouldEditThem) {
    TextEntryRecorder sink;
    TextInput::setSink(&sink);
    Canvas* c = canvas();
    RectLayout* r = widget("Name", c->gameObject(), {400, 80});
    r->gameObject()->addComponent<UiImage>();
    auto* field = r->gameObject()->addComponent<InputField>();
    frames(3);
    const UiRect rect = r->screenRect();
    ASSERT_EQ(sink.offers.size(), 1u) << "offered once while it stays put";
    ASSERT_EQ(sink.offers[0].size(), 2u);
    EXPECT_TRUE(sink.offers[0][0].x == rect.min.x && sink.offers[0][0].y == rect.min.y &&
                sink.offers[0][1].x == rect.max.x && sink.offers[0][1].y == rect.max.y);
    click(kCentre);
    frame();
    ASSERT_EQ(sink.offers.size(), 2u);
    EXPECT_TRUE(sink.offers[1].empty()) << "not while it is edited";
    click(kOutside);
    // The place is the same as at the first offer, yet it is offered again: a change is measured
    // against the last offer, which was empty.
    frame();
    ASSERT_EQ(sink.offers.size(), 3u);
    EXPECT_EQ(sink.offers[2].size(), 2u);
    field->interactable = false;
    frame();
    ASSERT_EQ(sink.offers.size(), 4u);
    EXPECT_TRUE(sink.offers[3].empty()) << "nor while it cannot be edited";
    TextInput::setSink(nullptr);
}

}  // namespace
}  // namespace th
