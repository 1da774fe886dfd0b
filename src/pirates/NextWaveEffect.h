// NextWaveEffect: the wave banner, a world text showing the number of the
// coming wave (or a message) after a delay; it pops in, stays, pops out
// while rising and destroys its own object (delay + about 0.95 s of play).
#pragma once

#include <array>
#include <string>

#include "pirates/EffectColors.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class NextWaveEffect : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    float delay = 0;               // seconds before the banner pops in; set by its creator
    float startTime = 0;           // level time the current phase began, seconds
    int phase = 0;                 // 0 waiting, 1 popping in, 2 staying, 3 popping out; 4 ends it
    float popInDuration = 0.15f;   // seconds
    float stayDuration = 0.75f;    // seconds
    float popOutDuration = 0.05f;  // seconds
    float popInScale = 0.15f;      // scale at the end of the pop-in (0.035 for a text message)
    float stayScale = 0.25f;       // scale at the end of the stay (0.06 for a text message)
    float popOutScale = 0.3f;      // scale at the end of the pop-out
    // The world text on the same object, found at start, joins here with
    // the world-text type.
    float wave = 0;    // index of the coming wave, from 0; set by its creator
    std::string text;  // message shown instead of the wave number when not empty
    int colorNum = 6;  // index into colorVal
    std::array<th::Color, 7> colorVal = kEffectColors;

    /// What the banner shows: `text` when not empty, else wave + 1 as a
    /// number ("1" for wave index 0).
    std::string bannerText() const;
    /// colorVal[colorNum] with alpha `alpha`.
    th::Color tint(float alpha) const;

    // --- hooks -------------------------------------------------------------------
    void start() override;
    void update() override;
};
