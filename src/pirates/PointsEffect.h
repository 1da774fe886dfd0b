// PointsEffect: the score pop-up, a world text showing the points a shot
// earned, coloured by amount, popping in, staying and popping out while it
// rises; it destroys its own object at the end (about 0.95 s of play).
#pragma once

#include <array>

#include "pirates/EffectColors.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class PointsEffect : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    float startTime = 0;           // level time the current phase began, seconds
    int phase = 0;                 // 0 popping in, 1 staying, 2 popping out; 3 ends it
    float popInDuration = 0.15f;   // seconds
    float stayDuration = 0.75f;    // seconds
    float popOutDuration = 0.05f;  // seconds
    float popInScale = 0.25f;      // scale reached by the end of the pop-in
    float stayScale = 0.275f;      // scale reached by the end of the stay
    float popOutScale = 0.4f;      // scale reached by the end of the pop-out
    // The world text on the same object, found at start, joins here with
    // the world-text type.
    int score = 0;     // points to show; set by its creator before the first frame
    int colorNum = 0;  // index into colorVal, worked out at start from score
    std::array<th::Color, 6> colorVal{kEffectColors[0], kEffectColors[1], kEffectColors[2],
                                      kEffectColors[3], kEffectColors[4], kEffectColors[5]};

    /// Colour index of a score: min(floor(score / 50 x 6), 5) in single
    /// precision (1-8 dark green ... 42 and more yellow).
    static int colorIndexFor(int score);

    // --- hooks -------------------------------------------------------------------
    void start() override;
    void update() override;
};
