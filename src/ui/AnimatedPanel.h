// AnimatedPanel: brings a block of widgets into view and takes it away,
// either by sliding the whole panel between a resting place off one edge of
// the screen and the screen's centre, or by popping the panel's direct
// children between scale 0 and 1. It animates from the GUI pass, on level
// time or on real time, so a real-time panel keeps moving while the game is
// frozen.
//
// Places are screen pixels (x right, y up) of the panel's centre, worked
// out from the screen size at the moment they are needed (see place()).
// When the screen changes size (a phone turned, a window resized) the
// places are worked out again at the next GUI pass: a running slide goes on
// towards the new screen's place and a panel at rest moves to its place,
// so no panel keeps a target from the screen it started on.
//
// Sections: fields, operations, places, hooks.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "ui/UiTypes.h"

namespace th {
class RectLayout;
}

class AnimatedPanel : public th::Component {
public:
    // --- fields, in data order ----------------------------------------------
    bool animateAtStart = true;              // start an animation as soon as the panel is initialised
    PanelAnim panelAnim = PanelAnim::Slide;  // which animation the panel uses
    SlidePos slidePos = SlidePos::Bottom;    // where the panel rests now (scene value: where it starts)
    float duration = 1;                      // seconds of one animation
    bool useScaledTime = true;               // level time when true, real time when false
    float animStartTime = 0;                 // clock reading at the start of the running animation
    bool done = true;                        // no animation is running
    th::Vec2 originPos{0, 0};                // the Center place, worked out by Init (pixels)
    th::Vec2 fromPos{0, 0};                  // start of the running slide (pixels)
    th::Vec2 toPos{0, 0};                    // end of the running slide (pixels)
    SlidePos prevSlidePos = SlidePos::Top;   // where the panel rested before slidePos
    SlidePos slideToPos = SlidePos::Center;  // target of the running slide
    bool poppedIn = false;                   // children at full size (true) or 0 when no pop runs
    bool initialised = false;                // Init has run
    bool inView = false;                     // at rest in view: Center after a slide, popped in after a pop

    // --- operations -------------------------------------------------------------
    /// Takes the panel's screen rectangle and puts the panel at its start
    /// place (or its children at their start size). Runs once; later calls
    /// return at once.
    void Init();
    /// Slides from the present resting place to the target CalcSlideTo picks;
    /// the panel is at fromPos when this returns.
    void StartSlide();
    /// Slides towards the centre (or, from the centre, out; see CalcSlideTo).
    void SlideIn();
    /// Slides out; the side given is stored but the target is CalcSlideTo's.
    void SlideOut(SlidePos slideTo);
    /// SlideIn for a sliding panel, PopIn for a popping one.
    void AnimateIn();
    /// SlideOut(slideTo) for a sliding panel, PopOut for a popping one.
    void AnimateOut(SlidePos slideTo);
    /// Pops the children from 0 to full size.
    void PopIn();
    /// Pops the children from full size to 0.
    void PopOut();
    /// Starts a pop from the present state (poppedIn) to the other one.
    void StartPop();
    /// No animation is running.
    bool isReady() const { return done; }
    /// At rest in view.
    bool isInView() const { return inView; }

    // --- places -------------------------------------------------------------------
    /// The place of `pos` on a screen of w x h pixels with the given origin.
    static th::Vec2 place(SlidePos pos, th::Vec2 origin, int w, int h);
    /// The side a panel leaves by after coming in from `pos` (Center stays Center).
    static SlidePos opposite(SlidePos pos);
    /// The place of `pos` on the present screen, with the stored origin.
    th::Vec2 placeOf(SlidePos pos) const;
    /// The panel's present centre on the screen (pixels).
    th::Vec2 position() const;

    // --- hooks ------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void onGui() override;

private:
    void CalcSlideTo();
    void ReadySlidePos();
    void ReadySlideToPos();
    void JumpToSlidePos();
    void JumpToPopScale();
    void AnimateSlide();
    void AnimatePop();
    float now() const;
    void setPosition(th::Vec2 p);
    void setChildrenScale(float k);
    void followScreen();
    void notePlacedScreen();

    th::Ref<th::RectLayout> rect_;  // the panel's own screen rectangle, taken by Init
    // The screen size the stored places were worked out for (-1: none yet),
    // and whether Init took the origin from the screen (a panel that popped
    // at Init keeps the origin it has).
    int placedWidth_ = -1, placedHeight_ = -1;
    bool originFromScreen_ = false;
};
