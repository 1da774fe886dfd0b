/*
 * Plays a timed sequence of scales and fades over three child objects. Trigger rewinds to phase 0
 * and derives the scale vectors; update then computes the present phase's look from its elapsed
 * time and moves on when the duration has passed. Each phase starts from the scale at which the
 * one before it left the part, which keeps the joins smooth.
 */
#include "ui/PropOstrelIntro.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Renderer.h"
#include "ui/UiTypes.h"

TH_COMPONENT(PropOstrelIntro) {
    type.base<PropTrigger>()
        .field("started", &PropOstrelIntro::started)
        .field("startTime", &PropOstrelIntro::startTime)
        .field("durations", &PropOstrelIntro::durations)
        .field("phase", &PropOstrelIntro::phase)
        .field("fromScale", &PropOstrelIntro::fromScale)
        .field("toScale", &PropOstrelIntro::toScale)
        .field("smallScaleVec", &PropOstrelIntro::smallScaleVec)
        .field("quartScaleVec", &PropOstrelIntro::quartScaleVec)
        .field("medScaleVec", &PropOstrelIntro::medScaleVec)
        .field("largeScaleVec", &PropOstrelIntro::largeScaleVec)
        .field("icon", &PropOstrelIntro::icon)
        .field("logo", &PropOstrelIntro::logo)
        .field("background", &PropOstrelIntro::background);
}

namespace {

th::GameObject* childNamed(th::Transform& parent, const char* name) {
    th::Transform* t = parent.find(name);
    // A missing child gives an empty reference; setScale and setColor skip it, and the phases keep
    // their timing.
    return t ? &t->gameObject() : nullptr;
}

th::Vec3 uniform(float s) { return {s, s, s}; }

}  // namespace

void PropOstrelIntro::start() {
    icon = childNamed(transform(), "Icon");
    logo = childNamed(transform(), "Logo");
    background = childNamed(transform(), "Background");
}

void PropOstrelIntro::Trigger(th::GameObject* triggeredBy) {
    PropTrigger::Trigger(triggeredBy);
    StartScale();
}

void PropOstrelIntro::StartScale() {
    phase = 0;
    started = true;
    startTime = th::Time::levelTime();
    // The middle scales add a share of toScale to fromScale; they are not
    // points between the two (the logo ends at half the icon's size).
    smallScaleVec = uniform(fromScale);
    // With fromScale 0.1 and toScale 20, the four scales are 0.1, 5.1, 10.1 and 20.
    quartScaleVec = uniform(fromScale + 0.25f * toScale);
    medScaleVec = uniform(fromScale + 0.5f * toScale);
    largeScaleVec = uniform(toScale);
}

void PropOstrelIntro::update() {
    // Also keeps phase a valid index into the five durations. started stays true after the end, so
    // it is phase 5 that stops the work.
    if (!started || phase < 0 || phase > 4) return;
    const float now = th::Time::levelTime();
    const float duration = durations[static_cast<std::size_t>(phase)];
    const float t = th::clamp01(ui_timing::fraction(now - startTime, duration));
    switch (phase) {
        // The pause changes nothing: the parts keep the scale and colour they already have.
        case 0: break;
        case 1: setScale(icon.get(), th::lerp(smallScaleVec, medScaleVec, t)); break;
        case 2:
            // Icon and logo share t: with the default scales the icon goes from 10.1 to 20 while
            // the logo goes from 0.1 to 5.1.
            setScale(icon.get(), th::lerp(medScaleVec, largeScaleVec, t));
            setColor(icon.get(), {1, 1, 1, 1 - t});
            setScale(logo.get(), th::lerp(smallScaleVec, quartScaleVec, t));
            break;
        case 3:
            setScale(logo.get(), th::lerp(quartScaleVec, medScaleVec, t));
            setColor(logo.get(), {1, 1, 1, 1 - t});
            break;
        // The range check above leaves only phase 4 for this case.
        default: setColor(background.get(), {0, 0, 0, 1 - t}); break;
    }
    // Checked after drawing, so the phase has already been shown at t = 1, fully faded where it
    // fades. The next phase counts from now, not from the planned end: a 0.5 s phase that ends on
    // a frame at 0.52 s starts the next at 0.52 s, so no part of it is skipped.
    if (now > startTime + duration) {
        ++phase;
        startTime = now;
    }
}

void PropOstrelIntro::setScale(th::GameObject* part, th::Vec3 s) {
    if (part) part->transform().setLocalScale(s);
}

void PropOstrelIntro::setColor(th::GameObject* part, th::Color c) {
    if (!part) return;
    if (auto* r = part->getComponentInChildren<th::Renderer>()) r->materialColor = c;
}
