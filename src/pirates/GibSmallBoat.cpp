/*
 * Breaks a sunk boat into loose pieces that drift, slow down, fade and vanish. start creates the
 * pieces at the wreck's position and stamps lifeStart; update then moves them until the step is
 * nearly nothing. From there lifeEnd, 0 until that moment, switches the work from drifting to
 * fading. With the default values the drift ends about 2.33 s after start and everything is gone 2
 * s later.
 */
#include "pirates/GibSmallBoat.h"

#include <algorithm>
#include <cmath>

#include "game/GamePlatform.h"
#include "game/Session.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/draw/Sprite.h"

TH_COMPONENT(GibSmallBoat) {
    type.field("gibSprites", &GibSmallBoat::gibSprites)
        .field("speed", &GibSmallBoat::speed)
        .field("lifeTime", &GibSmallBoat::lifeTime)
        .field("fadeTime", &GibSmallBoat::fadeTime)
        .field("lifeStart", &GibSmallBoat::lifeStart)
        .field("lifeEnd", &GibSmallBoat::lifeEnd);
}

void GibSmallBoat::start() {
    lifeStart = th::Time::levelTime();
    th::GameObject* wreck = gameObject();
    const th::Vec3 at = transform().position();
    for (const th::Sprite* sprite : gibSprites) {
        th::GameObject* piece = th::world().create("Gib", wreck);
        piece->transform().setPosition(at);
        piece->transform().setRotation(th::Quat::euler(0, 0, th::Random::range(0.0f, 360.0f)));
        game_platform::addSprite(*piece, sprite, -1);  // behind objects at the default order 0
        gibs.emplace_back(piece);
    }
}

void GibSmallBoat::update() {
    // Without a game manager nothing can pause the level, so the wreck runs.
    if (const game::Session* session = game::currentSession(); session && session->gameMode() != GameMode::Playing)
        return;
    const float now = th::Time::levelTime();
    // The step shrinks with the seconds left: 0.0015 x 3 = 0.0045 units at first, under 0.001 once
    // less than 0.67 s remain. The clamp at 0 keeps pieces from drifting back after lifeTime.
    const float step = std::max(0.0f, speed * (lifeTime - (now - lifeStart)));
    const float wreckZ = transform().position().z;
    for (auto& ref : gibs) {
        th::GameObject* piece = ref.get();
        if (!piece) continue;
        th::Transform& t = piece->transform();
        if (lifeEnd == 0) {
            // A step per frame, not per second: 45 degrees clockwise of where
            // the piece's turn angle points, s x sqrt 2 long.
            const float c = t.eulerAngles().z * th::kDegToRad;
            const float right = 90.0f * th::kDegToRad;
            const th::Vec3 p = t.position();
            t.setPosition({p.x + step * (std::sin(c) - std::sin(c - right)),
                           p.y + step * (std::cos(c) - std::cos(c - right)), p.z + wreckZ});
            // The first piece to get here ends the drift for the whole wreck; later pieces in the
            // same frame already take the fade branch, at alpha 1.
            if (step < 0.001f) lifeEnd = now;
        } else {
            th::Color color = game_platform::spriteColor(*piece);
            color.a = 1 - th::clamp01((now - lifeEnd) / fadeTime);
            game_platform::setSpriteColor(*piece, color);
        }
    }
    // A wreck without pieces still ends when its drift would have.
    if (lifeEnd == 0 && gibs.empty() && step < 0.001f) lifeEnd = now;
    if (lifeEnd != 0 && now > lifeEnd + fadeTime) {
        for (auto& ref : gibs) {
            if (th::GameObject* piece = ref.get()) th::destroyImmediate(piece);
        }
        gibs.clear();
        // Must come last: it destroys the object this component belongs to.
        th::destroyImmediate(gameObject());
    }
}
