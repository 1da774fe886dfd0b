/*
 * Makes the conditions a routine suspends on; the timed waits fix their deadline when called, not
 * when awaited, and resume only once the clock has passed it.
 */
#include "platform/core/Routine.h"

#include "platform/core/Clock.h"

namespace th {

WaitUntil nextFrame() { return WaitUntil{}; }

WaitUntil waitSeconds(float seconds) {
    float until = Time::levelTime() + seconds;
    return WaitUntil{[until] { return Time::levelTime() > until; }};
}

WaitUntil waitRealSeconds(float seconds) {
    float until = Time::realTime() + seconds;
    return WaitUntil{[until] { return Time::realTime() > until; }};
}

WaitUntil waitUntil(std::function<bool()> condition) { return WaitUntil{std::move(condition)}; }

}  // namespace th
