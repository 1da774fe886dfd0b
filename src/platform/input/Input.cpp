/*
 * Keeps one process-wide frame of input and answers the static queries from it, and converts
 * frames to JSON and back for recordings. Input::setFrame replaces that frame whole, so a query
 * sees the frame last set. Using up an "Escape" press edits the stored frame in place and leaves
 * flags outside it, which the following setFrame calls consult to hide the matching release. The
 * JSON side leaves out most empty fields and reads absent ones as defaults, while a malformed
 * record makes fromJson return false instead of throwing.
 */
#include "platform/input/Input.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace th {
namespace {

// The frame behind the queries. Input::frame, touch and inputString hand out references into it,
// so what they refer to changes or dies at the next setFrame; copy anything that must outlive the
// frame.
InputFrame& current() {
    static InputFrame f;
    return f;
}

// Releases of "Escape" still to come whose press was used.
struct UsedRelease {
    // The key and the back button are tracked apart, since each can be pressed and released
    // without the other.
    bool key = false, back = false;
};

// Lives outside InputFrame because setFrame overwrites the whole frame, and a release may come
// several frames after its press.
UsedRelease& escapeReleaseUsed() {
    static UsedRelease u;
    return u;
}

// Indexed by the value of Key, so the order must match the enum exactly. A name too few would
// leave a null pointer at the end, which the comparison in keyFromName cannot take. The names are
// also what recordings store: changing one makes fromJson refuse older records that use it.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Unknown",   "A",           "B",
    "C",         "D",           "E",
    "F",         "G",           "H",
    "I",         "J",           "K",
    "L",         "M",           "N",
    "O",         "P",           "Q",
    "R",         "S",           "T",
    "U",         "V",           "W",
    "X",         "Y",           "Z",
    "0",         "1",           "2",
    "3",         "4",           "5",
    "6",         "7",           "8",
    "9",         "Escape",      "Return",
    "Backspace", "Tab",         "Space",
    "Delete",    "Left",        "Right",
    "Up",        "Down",        "Home",
    "End",       "LeftControl", "RightControl",
    "LeftShift", "RightShift",  "LeftAlt",
    "RightAlt",  "F1",          "F2",
    "F3",        "F4",          "F5",
    "F6",        "F7",          "F8",
    "F9",        "F10",         "F11",
    "F12",
};

std::size_t idx(Key k) { return static_cast<std::size_t>(k); }

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Canceled: return "canceled";
    }
    // Reached only by a value outside the enum.
    return "began";
}

// Inverts phaseName by trying each phase, so the two cannot disagree on spelling; a new phase must
// join this list to be readable. `p` is untouched when nothing matches.
bool phaseFromName(const std::string& s, TouchPhase& p) {
    for (TouchPhase q :
         {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Canceled}) {
        if (s == phaseName(q)) {
            p = q;
            return true;
        }
    }
    return false;
}

nlohmann::json keyList(const std::bitset<static_cast<std::size_t>(Key::Count)>& bits) {
    nlohmann::json out = nlohmann::json::array();
    // Starts at 1 to leave out Unknown, whose name readKeyList refuses.
    for (std::size_t i = 1; i < bits.size(); ++i) {
        if (bits[i]) out.push_back(kKeyNames[i]);
    }
    return out;
}

// Only sets bits, so the caller passes an empty set; a name listed twice does no harm. One bad
// entry refuses the whole list, with the earlier bits already set.
bool readKeyList(const nlohmann::json& j, std::bitset<static_cast<std::size_t>(Key::Count)>& bits) {
    if (!j.is_array()) return false;
    for (const auto& k : j) {
        if (!k.is_string()) return false;
        Key key = keyFromName(k.get<std::string>());
        if (key == Key::Unknown) return false;
        bits[idx(key)] = true;
    }
    return true;
}

}  // namespace

// Relies on A to Z and Num0 to Num9 being consecutive in Key: 'c' gives 1 + 2 = 3, which is
// Key::C, and '7' gives 27 + 7 = 34, which is Key::Num7.
Key keyForChar(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<Key>(idx(Key::A) + static_cast<std::size_t>(c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(idx(Key::A) + static_cast<std::size_t>(c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Key>(idx(Key::Num0) + static_cast<std::size_t>(c - '0'));
    return Key::Unknown;
}

std::string_view keyName(Key key) { return idx(key) < kKeyNames.size() ? kKeyNames[idx(key)] : "Unknown"; }

Key keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    }
    // The same answer as for the name "Unknown" itself, so callers cannot tell the two apart.
    // Matching is case-sensitive.
    return Key::Unknown;
}

void InputFrame::pressKey(Key k) {
    keysPressed[idx(k)] = true;
    keysHeld[idx(k)] = true;
}

// Leaves keysPressed alone: a key tapped within one frame is both pressed and released, and not
// held.
void InputFrame::releaseKey(Key k) {
    keysReleased[idx(k)] = true;
    keysHeld[idx(k)] = false;
}

nlohmann::json toJson(const InputFrame& f) {
    nlohmann::json j = nlohmann::json::object();
    if (!f.touches.empty()) {
        auto& t = j["touches"] = nlohmann::json::array();
        for (const Touch& touch : f.touches) {
            t.push_back({{"id", touch.fingerId},
                         {"phase", phaseName(touch.phase)},
                         {"x", touch.position.x},
                         {"y", touch.position.y}});
        }
    }
    j["mouse"] = {f.mousePosition.x, f.mousePosition.y};
    // Packs three buttons into one number, left 1, right 2, middle 4: left and middle together
    // give 5. Zero is not written.
    auto bits = [](const bool(&b)[3]) { return (b[0] ? 1 : 0) | (b[1] ? 2 : 0) | (b[2] ? 4 : 0); };
    if (int h = bits(f.mouseHeld)) j["held"] = h;
    if (int p = bits(f.mousePressed)) j["pressed"] = p;
    if (int r = bits(f.mouseReleased)) j["released"] = r;
    if (f.keysHeld.any()) j["keysHeld"] = keyList(f.keysHeld);
    if (f.keysPressed.any()) j["keysPressed"] = keyList(f.keysPressed);
    if (f.keysReleased.any()) j["keysReleased"] = keyList(f.keysReleased);
    if (f.backPressed) j["backPressed"] = true;
    if (f.backReleased) j["backReleased"] = true;
    if (!f.text.empty()) j["text"] = f.text;
    if (f.quit) j["quit"] = true;
    return j;
}

namespace {
// A coordinate of a recorded frame: a number a float holds (converting a
// larger one is undefined, and the recorder could not write it back).
float coordinate(const nlohmann::json& v) {
    // Read as a double first so that the range can be tested before narrowing: 1e39 is finite here
    // but too large for a float. A value that is not a number throws from get, and fromJson
    // catches that too.
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw nlohmann::json::other_error::create(501, "a coordinate out of range", &v);
    return static_cast<float>(d);
}
// A whole number of a recorded frame from `low` to `high` (a float or a
// larger number would convert with undefined results).
int wholeNumber(const nlohmann::json& v, std::int64_t low, std::int64_t high) {
    // The unsigned test must come before the signed ones: 2^64 - 1 read as int64 becomes -1, which
    // would pass for a finger id. `high` must not be negative, or its cast would let huge values
    // through.
    if (!v.is_number_integer() ||
        (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) ||
        v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
        throw nlohmann::json::other_error::create(501, "a whole number out of range", &v);
    return static_cast<int>(v.get<std::int64_t>());
}
}  // namespace

bool fromJson(const nlohmann::json& j, InputFrame& f) {
    // Cleared first, so absent fields keep their defaults and nothing of an earlier frame remains.
    // After a false return `f` may be partly filled and should not be used.
    f = InputFrame{};
    if (!j.is_object()) return false;
    try {
        if (j.contains("touches")) {
            for (const auto& t : j.at("touches")) {
                Touch touch;
                touch.fingerId = wholeNumber(t.at("id"), INT_MIN, INT_MAX);
                if (!phaseFromName(t.at("phase").get<std::string>(), touch.phase)) return false;
                touch.position = {coordinate(t.at("x")), coordinate(t.at("y"))};
                f.touches.push_back(touch);
            }
        }
        if (j.contains("mouse")) f.mousePosition = {coordinate(j["mouse"].at(0)), coordinate(j["mouse"].at(1))};
        // The reverse of the packing in toJson: 5 sets left and middle. Values above 7 have
        // already been refused by wholeNumber.
        auto unbits = [](int v, bool(&b)[3]) {
            for (int i = 0; i < 3; ++i) b[i] = (v >> i) & 1;
        };
        auto buttons = [&](const char* key) { return j.contains(key) ? wholeNumber(j[key], 0, 7) : 0; };
        unbits(buttons("held"), f.mouseHeld);
        unbits(buttons("pressed"), f.mousePressed);
        unbits(buttons("released"), f.mouseReleased);
        if (j.contains("keysHeld") && !readKeyList(j["keysHeld"], f.keysHeld)) return false;
        if (j.contains("keysPressed") && !readKeyList(j["keysPressed"], f.keysPressed)) return false;
        if (j.contains("keysReleased") && !readKeyList(j["keysReleased"], f.keysReleased)) return false;
        f.backPressed = j.value("backPressed", false);
        f.backReleased = j.value("backReleased", false);
        f.text = j.value("text", std::string());
        f.quit = j.value("quit", false);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

const InputFrame& Input::frame() { return current(); }
void Input::setFrame(const InputFrame& frame) {
    InputFrame& f = current();
    f = frame;
    UsedRelease& used = escapeReleaseUsed();
    // With a press used in frame 1 and the key held through frame 2, the flag waits; the release
    // in frame 3 is erased here and the flag drops, so the next press and release are seen
    // normally.
    if (used.key && f.keysReleased[idx(Key::Escape)]) {
        f.keysReleased[idx(Key::Escape)] = false;
        used.key = false;
    } else if (used.key && !f.keysHeld[idx(Key::Escape)]) {
        used.key = false;  // a frame without the key held: its release was never seen
    }
    // InputFrame has no held state for the back button, so this flag waits for the release itself.
    if (used.back && f.backReleased) {
        f.backReleased = false;
        used.back = false;
    }
}

int Input::touchCount() { return static_cast<int>(current().touches.size()); }
// A bad index throws std::out_of_range, a negative one included, as it converts to a huge unsigned
// value.
const Touch& Input::touch(int index) { return current().touches.at(static_cast<std::size_t>(index)); }
bool Input::mouseButton(int b) { return b >= 0 && b < 3 && current().mouseHeld[b]; }
bool Input::mouseButtonDown(int b) { return b >= 0 && b < 3 && current().mousePressed[b]; }
bool Input::mouseButtonUp(int b) { return b >= 0 && b < 3 && current().mouseReleased[b]; }
Vec2 Input::mousePosition() { return current().mousePosition; }
// Unlike the mouse queries, these three do not check their argument: `k` must be below Key::Count.
bool Input::key(Key k) { return current().keysHeld[idx(k)]; }
bool Input::keyDown(Key k) { return current().keysPressed[idx(k)]; }
bool Input::keyUp(Key k) { return current().keysReleased[idx(k)]; }

bool Input::buttonDown(std::string_view name) {
    if (name == "Escape") return keyDown(Key::Escape) || current().backPressed;
    return false;
}

bool Input::buttonUp(std::string_view name) {
    if (name == "Escape") return keyUp(Key::Escape) || current().backReleased;
    return false;
}

// Does nothing without a press in the current frame, so a second call is harmless. keysHeld is
// left as it is, so key(Key::Escape) still reports the key as held.
void Input::useEscapeButton() {
    InputFrame& f = current();
    if (f.keysPressed[idx(Key::Escape)]) {
        f.keysPressed[idx(Key::Escape)] = false;
        // A release already in this frame is erased at once. The flag is set only when the release
        // is still to come; otherwise it could hide the release of a later press.
        if (f.keysReleased[idx(Key::Escape)]) f.keysReleased[idx(Key::Escape)] = false;
        else escapeReleaseUsed().key = true;
    }
    if (f.backPressed) {
        f.backPressed = false;
        if (f.backReleased) f.backReleased = false;
        else escapeReleaseUsed().back = true;
    }
}

// Looks at presses, not at what is held, so a key kept down counts once. An "Escape" press taken
// by useEscapeButton no longer counts.
bool Input::anyKeyDown() {
    const auto& f = current();
    if (f.keysPressed.any() || f.backPressed) return true;
    for (bool b : f.mousePressed) {
        if (b) return true;
    }
    for (const Touch& t : f.touches) {
        if (t.phase == TouchPhase::Began) return true;
    }
    return false;
}

const std::string& Input::inputString() { return current().text; }

}  // namespace th
