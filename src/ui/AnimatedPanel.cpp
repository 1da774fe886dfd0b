#include "ui/AnimatedPanel.h"

#include "game/SceneClock.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/draw/Screen.h"
#include "platform/ui/RectLayout.h"

// initialised and rect_ are not registered, as Init sets both at run time.
TH_COMPONENT(AnimatedPanel) {
    type.field("animateAtStart", &AnimatedPanel::animateAtStart)
        .field("panelAnim", &AnimatedPanel::panelAnim)
        .field("slidePos", &AnimatedPanel::slidePos)
        .field("duration", &AnimatedPanel::duration)
        .field("useScaledTime", &AnimatedPanel::useScaledTime)
        .field("animStartTime", &AnimatedPanel::animStartTime)
        .field("done", &AnimatedPanel::done)
        .field("originPos", &AnimatedPanel::originPos)
        .field("fromPos", &AnimatedPanel::fromPos)
        .field("toPos", &AnimatedPanel::toPos)
        .field("prevSlidePos", &AnimatedPanel::prevSlidePos)
        .field("slideToPos", &AnimatedPanel::slideToPos)
        .field("poppedIn", &AnimatedPanel::poppedIn)
        .field("inView", &AnimatedPanel::inView)
        .method("SlideIn", &AnimatedPanel::SlideIn)
        .method("SlideOut", &AnimatedPanel::SlideOut)
        .method("AnimateIn", &AnimatedPanel::AnimateIn)
        .method("AnimateOut", &AnimatedPanel::AnimateOut)
        .method("PopIn", &AnimatedPanel::PopIn)
        .method("PopOut", &AnimatedPanel::PopOut);
}

// --- places -------------------------------------------------------------------

th::Vec2 AnimatedPanel::place(SlidePos pos, th::Vec2 origin, int w, int h) {
    // On a 1920 x 1080 screen with origin (960, 540), Bottom is (960, -1080), Top (960, 1620),
    // Left (-1920, 540) and Right (1920, 540).
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    switch (pos) {
        case SlidePos::Bottom: return {origin.x, -fh};
        case SlidePos::Top: return {origin.x, 1.5f * fh};
        case SlidePos::Right: return {fw, origin.y};  // the centre on the right edge, as the menus expect
        case SlidePos::Left: return {-fw, origin.y};
        case SlidePos::Center: break;
    }
    return origin;
}

SlidePos AnimatedPanel::opposite(SlidePos pos) {
    switch (pos) {
        case SlidePos::Bottom: return SlidePos::Top;
        case SlidePos::Top: return SlidePos::Bottom;
        case SlidePos::Right: return SlidePos::Left;
        case SlidePos::Left: return SlidePos::Right;
        case SlidePos::Center: break;
    }
    return SlidePos::Center;
}

th::Vec2 AnimatedPanel::placeOf(SlidePos pos) const {
    // The screen is read at every call: a window resized between two slides
    // gets places that fit it.
    return place(pos, originPos, th::Screen::width(), th::Screen::height());
}

th::Vec2 AnimatedPanel::position() const {
    if (th::RectLayout* r = rect_.get()) return r->position();
    return transform().position().xy();
}

void AnimatedPanel::setPosition(th::Vec2 p) {
    // A panel without a RectLayout is moved through its transform, which also puts its z at 0.
    if (th::RectLayout* r = rect_.get()) {
        r->setPosition(p);
        return;
    }
    transform().setPosition({p.x, p.y, 0});
}

void AnimatedPanel::notePlacedScreen() {
    placedWidth_ = th::Screen::width();
    placedHeight_ = th::Screen::height();
}

void AnimatedPanel::followScreen() {
    if (panelAnim != PanelAnim::Slide || placedWidth_ < 0) return;
    const int w = th::Screen::width(), h = th::Screen::height();
    if (w == placedWidth_ && h == placedHeight_) return;
    if (originFromScreen_) originPos = {static_cast<float>(w / 2), static_cast<float>(h / 2)};
    if (done) {
        // At rest: off-screen places grow with the screen, and a centred
        // panel follows the new centre.
        toPos = placeOf(slidePos);
        setPosition(toPos);
    } else {
        // The slide keeps its progress and ends on the new screen's place.
        fromPos = placeOf(slidePos);
        toPos = placeOf(slideToPos);
    }
    notePlacedScreen();
}

void AnimatedPanel::setChildrenScale(float k) {
    th::Transform& t = transform();
    // Only direct children are scaled; the panel's own scale stays as it is.
    for (int i = 0; i < t.childCount(); ++i) t.child(i)->setLocalScale({k, k, k});
}

float AnimatedPanel::now() const {
    if (useScaledTime) return th::Time::levelTime();
    // A panel of the scene keeps the scene's real time (alike in a replay
    // and in a long session); one that outlives its scene, the run's.
    const th::GameObject* o = gameObject();
    return o && o->scene() == th::World::kDontDestroyScene ? th::Time::realTime() : game::sceneRealTime();
}

// --- operations -------------------------------------------------------------------

void AnimatedPanel::Init() {
    if (initialised) return;
    initialised = true;
    rect_ = getComponent<th::RectLayout>();
    prevSlidePos = slidePos;
    if (panelAnim == PanelAnim::Slide) {
        originPos = {static_cast<float>(th::Screen::width() / 2), static_cast<float>(th::Screen::height() / 2)};
        originFromScreen_ = true;
        fromPos = {originPos.x, 1.5f * static_cast<float>(th::Screen::height())};
        toPos = fromPos;
        setPosition(fromPos);
        ReadySlidePos();
        JumpToSlidePos();
    } else {
        JumpToPopScale();
    }
    if (animateAtStart) {
        if (panelAnim == PanelAnim::Slide) {
            StartSlide();
        } else {
            StartPop();
        }
    }
}

void AnimatedPanel::StartSlide() {
    followScreen();  // a panel whose object was off during a resize has places from the old screen
    CalcSlideTo();
    ReadySlidePos();
    ReadySlideToPos();
    done = false;
    animStartTime = now();
}

void AnimatedPanel::SlideIn() {
    slideToPos = SlidePos::Center;
    StartSlide();
}

void AnimatedPanel::SlideOut(SlidePos slideTo) {
    slideToPos = slideTo;
    StartSlide();
}

void AnimatedPanel::AnimateIn() {
    if (panelAnim == PanelAnim::Slide) {
        SlideIn();
    } else {
        PopIn();
    }
}

void AnimatedPanel::AnimateOut(SlidePos slideTo) {
    if (panelAnim == PanelAnim::Slide) {
        SlideOut(slideTo);
    } else {
        PopOut();
    }
}

void AnimatedPanel::PopIn() {
    // The switch lasts: a panel that used to slide goes on popping in later AnimateIn and
    // AnimateOut calls.
    panelAnim = PanelAnim::Pop;
    // poppedIn holds the state the pop starts from, not the one it leads to.
    poppedIn = false;
    setChildrenScale(0);
    StartPop();
}

void AnimatedPanel::PopOut() {
    panelAnim = PanelAnim::Pop;
    poppedIn = true;
    setChildrenScale(1);
    StartPop();
}

void AnimatedPanel::StartPop() {
    done = false;
    animStartTime = now();
}

// --- slide and pop steps -------------------------------------------------------------

void AnimatedPanel::CalcSlideTo() {
    // Every slide toggles between an off-screen side and the centre; leaving
    // the centre goes out through the side opposite to the one it came from,
    // whatever side the caller asked for.
    slideToPos = slidePos == SlidePos::Center ? opposite(prevSlidePos) : SlidePos::Center;
}

void AnimatedPanel::ReadySlidePos() {
    fromPos = placeOf(slidePos);
    setPosition(fromPos);
    notePlacedScreen();
}

void AnimatedPanel::ReadySlideToPos() {
    toPos = placeOf(slideToPos);
    notePlacedScreen();
}

void AnimatedPanel::JumpToSlidePos() { setPosition(fromPos); }

void AnimatedPanel::JumpToPopScale() { setChildrenScale(poppedIn ? 1.0f : 0.0f); }

void AnimatedPanel::AnimateSlide() {
    const float t = ui_timing::fraction(now() - animStartTime, duration);
    const float s = th::smoothStep01(t);
    setPosition(fromPos + (toPos - fromPos) * s);
    // A t of exactly 1 does not finish the slide; it takes one more pass.
    if (t > 1) {
        setPosition(toPos);
        done = true;
        // Saved before slidePos is overwritten. A panel that came from Bottom ends with
        // prevSlidePos Bottom and slidePos Center, so its next slide leaves through Top.
        prevSlidePos = slidePos;
        slidePos = slideToPos;
        // Not touched when a slide starts, so a panel on its way out counts as in view until it
        // has arrived.
        inView = slideToPos == SlidePos::Center;
    }
}

void AnimatedPanel::AnimatePop() {
    const float t = ui_timing::fraction(now() - animStartTime, duration);
    const float s = th::smoothStep01(t);
    // With s at 0.25, children popping in are at scale 0.25 and those popping out at 0.75.
    setChildrenScale(poppedIn ? 1 - s : s);
    if (t > 1) {
        setChildrenScale(poppedIn ? 0.0f : 1.0f);
        done = true;
        // Flipped only after the final scale is set, since that line still needs the starting
        // state; the other order would snap the children back.
        poppedIn = !poppedIn;
        inView = poppedIn;
    }
}

// --- hooks ---------------------------------------------------------------------------

void AnimatedPanel::awake() { Init(); }

void AnimatedPanel::start() { Init(); }

void AnimatedPanel::onGui() {
    followScreen();
    if (done) return;
    // The kind is read on every pass: switching panelAnim mid-animation
    // carries on with the other kind.
    if (panelAnim == PanelAnim::Slide) {
        AnimateSlide();
    } else {
        AnimatePop();
    }
}
