/*
 * Shows the score text at zero size and zero alpha in start, then lets update raise it and take
 * each frame's scale and alpha from runPopStages. That helper restamps startTime on this object at
 * every hand-over, while update keeps the returned stage in phase for the next frame. The text and
 * base colour come from score once, in start, so a later change of score alters neither.
 */
#include "pirates/PointsEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/GamePlatform.h"
#include "pirates/PopAnimation.h"
#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

constexpr float kScoreForTopColour = 50;  // a pop-up of this many points or more takes the last colour
constexpr float kColourBands = 6;         // colours from 0 points up to kScoreForTopColour

}  // namespace

TH_COMPONENT(PointsEffect) {
    type.field("startTime", &PointsEffect::startTime)
        .field("phase", &PointsEffect::phase)
        .field("popInDuration", &PointsEffect::popInDuration)
        .atLeast(0)
        .unit("s")
        .field("stayDuration", &PointsEffect::stayDuration)
        .atLeast(0)
        .unit("s")
        .field("popOutDuration", &PointsEffect::popOutDuration)
        .atLeast(0)
        .unit("s")
        .field("popInScale", &PointsEffect::popInScale)
        .field("stayScale", &PointsEffect::stayScale)
        .field("popOutScale", &PointsEffect::popOutScale)
        .field("score", &PointsEffect::score)
        .field("colorNum", &PointsEffect::colorNum)
        .range(0, 5)
        .field("colorVal", &PointsEffect::colorVal);
}

int PointsEffect::colorIndexFor(int score) {
    // The cast comes before the division, since integer division would turn every score under 50
    // into 0. For example, 20 points give 20 / 50 x 6 = 2.4, so index 2, while 50 points give 6,
    // which the clamp lowers to 5.
    const float band = std::floor(static_cast<float>(score) / kScoreForTopColour * kColourBands);
    return std::clamp(static_cast<int>(std::max(band, 0.0f)), 0, 5);
}

void PointsEffect::start() {
    th::Transform& t = transform();
    // Placed where it was made (at the boat), whatever the camera shows.
    const th::Vec3 p = t.position();
    t.setPosition({p.x, p.y + 0.25f, 0});
    startTime = th::Time::levelTime();
    t.setLocalScale({0, 0, 0});
    colorNum = colorIndexFor(score);
    game_platform::setWorldText(*gameObject(), std::to_string(score));
    th::Color c = colorVal[static_cast<std::size_t>(colorNum)];
    c.a = 0;
    game_platform::setWorldTextColor(*gameObject(), c);
}

void PointsEffect::update() {
    const float now = th::Time::levelTime();
    const float elapsed = now - startTime;
    th::Transform& t = transform();
    const th::Vec3 p = t.position();
    t.setPosition({p.x, p.y + 0.75f * th::Time::frameStep(), 0});

    PopLook look;
    phase = runPopStages(*this, phase, elapsed, look);
    // Returning here keeps the code below from using the transform and text of a destroyed object.
    if (phase >= 3) {
        th::destroyImmediate(gameObject());
        return;
    }
    t.setLocalScale({look.scale, look.scale, 0});
    th::Color c = colorVal[static_cast<std::size_t>(std::clamp(colorNum, 0, static_cast<int>(colorVal.size()) - 1))];
    c.a = look.alpha;
    game_platform::setWorldTextColor(*gameObject(), c);
}
