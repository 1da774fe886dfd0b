/*
 * Runs the wave banner as a small state machine. start places the object, hides it and fixes its
 * text, then update moves phase from waiting through the three pop stages and finally destroys the
 * object. The creator has to set wave, text and delay before start, because the text is written to
 * the world text only there and the delay is counted from there.
 */
#include "pirates/NextWaveEffect.h"

#include <algorithm>
#include <cmath>

#include "game/GamePlatform.h"
#include "pirates/PopAnimation.h"
#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

constexpr float kRiseAboveCreator = 0.25f;  // world units the banner starts above where it was made
constexpr int kBannerColour = 6;            // index into colorVal the banner is drawn in
// A message is longer than a number, so it is drawn smaller.
constexpr float kMessagePopInScale = 0.035f;
constexpr float kMessageStayScale = 0.06f;

}  // namespace

TH_COMPONENT(NextWaveEffect) {
    type.field("delay", &NextWaveEffect::delay)
        .atLeast(0)
        .unit("s")
        .field("startTime", &NextWaveEffect::startTime)
        .field("phase", &NextWaveEffect::phase)
        .field("popInDuration", &NextWaveEffect::popInDuration)
        .atLeast(0)
        .unit("s")
        .field("stayDuration", &NextWaveEffect::stayDuration)
        .atLeast(0)
        .unit("s")
        .field("popOutDuration", &NextWaveEffect::popOutDuration)
        .atLeast(0)
        .unit("s")
        .field("popInScale", &NextWaveEffect::popInScale)
        .field("stayScale", &NextWaveEffect::stayScale)
        .field("popOutScale", &NextWaveEffect::popOutScale)
        .field("wave", &NextWaveEffect::wave)
        .field("text", &NextWaveEffect::text)
        .field("colorNum", &NextWaveEffect::colorNum)
        .range(0, 6)
        .field("colorVal", &NextWaveEffect::colorVal)
        .ignores("maxWaves");
}

std::string NextWaveEffect::bannerText() const {
    if (!text.empty()) return text;
    const float shown = wave + 1;
    // Whole waves are written without a fraction ("1", not "1.000000").
    if (std::nearbyint(shown) == shown) return std::to_string(static_cast<long long>(shown));
    // A fractional number loses its trailing zeros: wave 2.5 gives "3.500000", which is cut to
    // "3.5".
    std::string s = std::to_string(shown);
    s.erase(s.find_last_not_of('0') + 1);
    return s;
}

// An index outside the table is pulled to its nearest end, so -1 uses entry 0 and 9 uses entry 6.
th::Color NextWaveEffect::tint(float alpha) const {
    th::Color c = colorVal[static_cast<std::size_t>(std::clamp(colorNum, 0, static_cast<int>(colorVal.size()) - 1))];
    c.a = alpha;
    return c;
}

void NextWaveEffect::start() {
    th::Transform& t = transform();
    const th::Vec3 p = t.position();
    t.setPosition({p.x, p.y + kRiseAboveCreator, 0});
    startTime = th::Time::levelTime();
    // Zero scale here and zero alpha below keep the banner invisible until the delay has passed.
    t.setLocalScale({0, 0, 0});
    colorNum = kBannerColour;
    game_platform::setWorldText(*gameObject(), bannerText());
    game_platform::setWorldTextColor(*gameObject(), tint(0));
    // A message replaces both scales, whatever values the fields held before.
    if (!text.empty()) {
        popInScale = kMessagePopInScale;
        stayScale = kMessageStayScale;
    }
}

void NextWaveEffect::update() {
    const float now = th::Time::levelTime();
    const float elapsed = now - startTime;
    th::Transform& t = transform();
    // The banner rises through all three pop stages, not while waiting. The test comes before
    // phase leaves 0, so the frame that ends the delay does not move it yet.
    if (phase >= 1 && phase <= 3) {
        const th::Vec3 p = t.position();
        t.setPosition({p.x, p.y + 0.75f * th::Time::frameStep(), 0});
    }
    if (phase == 0) {
        // The comparison is strict, so even with a delay of 0 the banner waits until level time
        // has moved past startTime.
        if (!(now > startTime + delay)) return;
        phase = 1;
        startTime = now;
    }
    PopLook look;
    // runPopStages counts its stages from 0 while phase keeps 0 for waiting, hence the shift by
    // one each way; a returned stage of 3 becomes phase 4, the end.
    phase = runPopStages(*this, phase - 1, elapsed, look) + 1;
    if (phase >= 4) {
        th::destroyImmediate(gameObject());
        // Leaving at once matters, as the transform behind t belongs to the object just destroyed.
        return;
    }
    t.setLocalScale({look.scale, look.scale, 0});
    game_platform::setWorldTextColor(*gameObject(), tint(look.alpha));
}
