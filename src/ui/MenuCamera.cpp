/*
 * Blends the object's position and the camera's orthographic size along one eased path. Goto
 * records both ends, the clock reading and the duration; update applies the blend until done is
 * set, and Return is a Goto aimed at the stored home.
 */
#include "ui/MenuCamera.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Camera.h"
#include "ui/UiTypes.h"

TH_COMPONENT(MenuCamera) {
    type.field("mainCamera", &MenuCamera::mainCamera)
        .field("homePos", &MenuCamera::homePos)
        .field("homeSize", &MenuCamera::homeSize)
        .field("fromPos", &MenuCamera::fromPos)
        .field("toPos", &MenuCamera::toPos)
        .field("fromSize", &MenuCamera::fromSize)
        .field("toSize", &MenuCamera::toSize)
        .field("done", &MenuCamera::done)
        .field("startTime", &MenuCamera::startTime)
        .field("duration", &MenuCamera::duration)
        .field("useScaledTime", &MenuCamera::useScaledTime)
        .method("Return", &MenuCamera::Return);
}

void MenuCamera::takeHome() {
    // A Goto may run before start; without this guard start would then reset fromPos and toPos and
    // lose that move.
    if (homeTaken_) return;
    homeTaken_ = true;
    // Must come before cameraSize, which falls back to toSize while mainCamera is empty.
    mainCamera = th::Camera::main();
    fromPos = toPos = homePos = transform().position();
    fromSize = toSize = homeSize = cameraSize();
}

void MenuCamera::start() { takeHome(); }

void MenuCamera::Goto(th::Vec3 pos, float size, float moveDuration) {
    takeHome();
    fromPos = transform().position();
    // Read before toSize is replaced: without a camera, cameraSize returns the previous target.
    fromSize = cameraSize();
    toPos = pos;
    toSize = size;
    duration = moveDuration;
    startTime = now();
    done = false;
}

void MenuCamera::Return(float moveDuration) { Goto(homePos, homeSize, moveDuration); }

void MenuCamera::update() {
    if (done) return;
    const float t = now() - startTime;
    const float s = th::smoothStep01(ui_timing::fraction(t, duration));
    // With s at 0.5, a move from size 5 to size 3 applies size 4.
    apply(fromPos + (toPos - fromPos) * s, fromSize + (toSize - fromSize) * s);
    if (t > duration) {
        done = true;
        apply(toPos, toSize);
    }
}

float MenuCamera::now() const { return useScaledTime ? th::Time::levelTime() : th::Time::realTime(); }

float MenuCamera::cameraSize() const {
    const th::Camera* camera = mainCamera.get();
    return camera ? camera->orthographicSize : toSize;
}

void MenuCamera::apply(th::Vec3 pos, float size) {
    transform().setPosition(pos);
    if (th::Camera* camera = mainCamera.get()) camera->orthographicSize = size;
}
