// PropOstrelIntro: the studio intro. Once triggered it runs five phases on
// level time: a pause; the child "Icon" zooms up; the icon zooms further
// and fades while the child "Logo" grows; the logo grows further and fades;
// the child "Background" (drawn black over what lies behind) fades away.
//
// Scales go in straight lines (no easing) between four scale vectors made
// from fromScale and toScale when the intro is triggered. Colours are set
// on the material of the first renderer in each part and its descendants,
// so they multiply the part's picture.
//
// Sections: fields, operations, hooks.
#pragma once

#include <array>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "ui/PropTrigger.h"

class PropOstrelIntro : public PropTrigger {
public:
    // --- fields, in data order ----------------------------------------------
    bool started = false;                                 // the intro has been triggered
    float startTime = 0;                                  // level time the present phase began, seconds
    std::array<float, 5> durations{0.5f, 1, 1, 1, 0.5f};  // seconds of phases 0 to 4
    int phase = 0;                                        // present phase 0 to 4; 5 once finished
    float fromScale = 0.1f;                               // smallest scale
    float toScale = 20;                                   // largest scale
    th::Vec3 smallScaleVec;                               // fromScale on every axis
    th::Vec3 quartScaleVec;                               // fromScale + 0.25 x toScale on every axis
    th::Vec3 medScaleVec;                                 // fromScale + 0.5 x toScale on every axis
    th::Vec3 largeScaleVec;                               // toScale on every axis
    th::Ref<th::GameObject> icon;                         // child "Icon", found before the first frame
    th::Ref<th::GameObject> logo;                         // child "Logo"
    th::Ref<th::GameObject> background;                   // child "Background"

    // --- operations -------------------------------------------------------------
    /// Starts the intro from phase 0 (again, when it already ran), with
    /// scale vectors made from the present fromScale and toScale.
    void Trigger(th::GameObject* triggeredBy) override;

    // --- hooks ------------------------------------------------------------------------
    /// Finds the three parts among the prop's children.
    void start() override;
    /// The present phase's step while started and not finished.
    void update() override;

private:
    void StartScale();
    /// The part's first renderer (itself or a descendant) gets `c` as its
    /// material colour; nothing without a part or a renderer.
    static void setColor(th::GameObject* part, th::Color c);
    static void setScale(th::GameObject* part, th::Vec3 s);
};
