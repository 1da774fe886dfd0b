#include "platform/input/TouchTracker.h"

#include <algorithm>

namespace th {

TouchTracker::Finger* TouchTracker::find(std::int64_t device) {
    // A lifted finger's device id may come down again in the same frame as a
    // new finger: only fingers still on the glass match.
    for (Finger& f : fingers_) {
        if (f.device == device && !f.lifted) return &f;
    }
    return nullptr;
}

void TouchTracker::down(std::int64_t device, Vec2 position) {
    if (find(device)) {  // a repeated down: treat as a move
        move(device, position);
        return;
    }
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    Finger f;
    f.device = device;
    f.id = id;
    f.position = position;
    fingers_.push_back(f);
}

void TouchTracker::move(std::int64_t device, Vec2 position) {
    Finger* f = find(device);
    if (!f) return;
    if (!(f->position == position)) f->moved = true;
    f->position = position;
}

void TouchTracker::up(std::int64_t device, Vec2 position) {
    Finger* f = find(device);
    if (!f) return;
    move(device, position);
    f->lifted = true;
}

void TouchTracker::cancelAll() {
    for (Finger& f : fingers_) {
        if (f.lifted) continue;  // already lifted: it ends normally
        f.lifted = true;
        f.canceled = true;
    }
}

void TouchTracker::emit(std::vector<Touch>& out) {
    for (Finger& f : fingers_) {
        TouchPhase phase;
        if (f.began) phase = TouchPhase::Began;
        else if (f.lifted) phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        else if (f.moved) phase = TouchPhase::Moved;
        else phase = TouchPhase::Stationary;
        out.push_back({f.id, phase, f.position});
        f.moved = false;
        if (f.began) {
            f.began = false;  // a finger lifted in its first frame ends on the next
        } else if (f.lifted) {
            f.id = -1;  // reported its end: remove below
        }
    }
    std::erase_if(fingers_, [](const Finger& f) { return f.id < 0; });
}

}  // namespace th
