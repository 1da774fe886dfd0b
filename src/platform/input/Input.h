// Input of one frame: touches, mouse, keys, the "Escape" button and typed
// characters. Backends fill an InputFrame per frame; game code reads it
// through the static Input queries. Screen positions are in pixels with the
// origin at the bottom left (y up).
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace th {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;  // screen pixels, y up
    bool operator==(const Touch&) const = default;
};

enum class Key : std::uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Escape,
    Return,
    Backspace,
    Tab,
    Space,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    LeftControl,
    RightControl,
    LeftShift,
    RightShift,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

/// The key for a letter or digit character ('a', 'Z', '7'), else Unknown.
Key keyForChar(char c);
std::string_view keyName(Key key);
/// The character an editing key puts in InputFrame::text ('\b', '\r'), else 0.
constexpr char editingChar(Key k) { return k == Key::Backspace ? '\b' : k == Key::Return ? '\r' : '\0'; }
Key keyFromName(std::string_view name);

struct InputFrame {
    std::vector<Touch> touches;                     // fingers on the screen this frame, in platform order
    Vec2 mousePosition;                             // screen pixels, y up
    bool mouseHeld[3] = {false, false, false};      // left, right, middle
    bool mousePressed[3] = {false, false, false};   // went down this frame
    bool mouseReleased[3] = {false, false, false};  // went up this frame
    std::bitset<static_cast<std::size_t>(Key::Count)> keysHeld, keysPressed, keysReleased;
    bool backPressed = false;  // a phone's back button (counts as "Escape")
    bool backReleased = false;
    /// Characters typed this frame (UTF-8), in the order typed. Backends that
    /// see the key order also put Backspace (also when it repeats) as '\b' and
    /// Return as '\r' in it, so text editing keeps that order within a frame.
    std::string text;
    bool quit = false;  // the window was closed

    bool operator==(const InputFrame&) const = default;

    /// Marks a key as going down this frame (and held), or up.
    void pressKey(Key k);
    void releaseKey(Key k);
};

nlohmann::json toJson(const InputFrame& frame);
/// Reads a recorded frame; returns false for a malformed record.
bool fromJson(const nlohmann::json& j, InputFrame& frame);

/// The current frame's input.
class Input {
public:
    static const InputFrame& frame();
    static void setFrame(const InputFrame& frame);

    static int touchCount();
    static const Touch& touch(int index);
    static bool mouseButton(int button);      // held this frame
    static bool mouseButtonDown(int button);  // pressed this frame
    static bool mouseButtonUp(int button);    // released this frame
    static Vec2 mousePosition();
    static bool key(Key k);      // held
    static bool keyDown(Key k);  // pressed this frame
    static bool keyUp(Key k);    // released this frame
    /// Named buttons: "Escape" (the Escape key or a phone's back button).
    static bool buttonDown(std::string_view name);
    static bool buttonUp(std::string_view name);
    /// Marks this frame's press of "Escape" (the key or the back button) as
    /// used, with its release in this frame or a later one: readers after
    /// the user (a text field that ended its edit) see neither, so the press
    /// does not also step back, pause or quit.
    static void useEscapeButton();
    /// Any key or mouse button pressed this frame, or a touch began.
    static bool anyKeyDown();
    /// The characters typed this frame.
    static const std::string& inputString();
};

}  // namespace th
