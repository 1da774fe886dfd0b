// Text entry by the platform. While a text field is edited the platform is
// told where the field is and what it holds, so that a phone can show its
// on-screen keyboard (a browser: a text element over the field) and an
// input method can place its window. What is typed comes back in the input
// frames (InputFrame::text), whatever the route: keys, an on-screen
// keyboard, composition by an input method.
//
// The window backend is the sink; without one (headless) entry is a no-op.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace th {

/// A field being edited.
struct TextEntry {
    Vec2 min, max;           // the field on the screen: pixels, y up
    std::string text;        // what the field holds (UTF-8)
    int caret = 0;           // characters before the caret
    int characterLimit = 0;  // the most characters the field takes; 0: no limit

    bool operator==(const TextEntry& o) const {
        return min.x == o.min.x && min.y == o.min.y && max.x == o.max.x && max.y == o.max.y && text == o.text &&
               caret == o.caret && characterLimit == o.characterLimit;
    }
};

/// What a platform does for text entry (every call may be ignored).
class TextInputSink {
public:
    virtual ~TextInputSink() = default;
    /// Editing starts, or the field being edited moved or changed its text.
    virtual void startTextInput(const TextEntry& /*entry*/) {}
    /// Editing has ended: an on-screen keyboard goes away.
    virtual void stopTextInput() {}
    /// Where the fields that a tap starts editing are now (pixels, y up:
    /// min and max of each), whenever that changes. A browser on a phone
    /// opens its keyboard only from inside the tap's own event, before the
    /// game has seen the tap.
    virtual void offerTextInput(const std::vector<Vec2>& /*corners*/) {}
};

/// The platform's text entry, for text fields.
class TextInput {
public:
    /// The sink that serves text entry (nullptr: none). A new sink is not
    /// told of an edit in progress; the field tells it on its next frame.
    static void setSink(TextInputSink* sink);
    /// Starts editing `entry`, or passes on a change to it; nothing when it
    /// is the entry the sink already has.
    static void start(const TextEntry& entry);
    /// Ends editing (nothing when none is in progress).
    static void stop();
    /// Whether an edit is in progress.
    static bool active();
    /// A field that a tap would start editing, at this place this frame.
    static void offer(Vec2 min, Vec2 max);
    /// Passes this frame's offers to the sink when they changed (the media
    /// system calls it once a frame), and starts the next frame's.
    static void publishOffers();
};

}  // namespace th
