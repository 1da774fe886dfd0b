#include "pirates/GibSmallBoat.h"

#include <algorithm>
#include <cmath>

#include "game/FrameRate.h"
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
        piece->transform().setRotation(th::Quat::euler(0, 0, th::EffectRandom::range(0.0f, 360.0f)));
        game_platform::addSprite(*piece, sprite, -1);  // behind objects at the default order 0
        gibs.emplace_back(piece);
    }
}

void GibSmallBoat::update() {
    // Without a game manager nothing can pause the level, so the wreck runs.
    if (const game::Session* session = game::currentSession(); session && session->gameMode() != GameMode::Playing)
        return;
    const float now = th::Time::levelTime();
    const float step = std::max(0.0f, speed * (lifeTime - (now - lifeStart)));
    // `step` is the drift of a frame of 1/60 s; a frame moves it by its own
    // length, so the wreck spreads as far at any frame rate.
    const float frames = game_time::tunedFrames(th::Time::frameStep());
    const float wreckZ = transform().position().z;
    for (auto& ref : gibs) {
        th::GameObject* piece = ref.get();
        if (!piece) continue;
        th::Transform& t = piece->transform();
        if (lifeEnd == 0) {
            // 45 degrees clockwise of where the piece's turn angle points,
            // s x sqrt 2 long per tuned frame.
            const float c = t.eulerAngles().z * th::kDegToRad;
            const float right = 90.0f * th::kDegToRad;
            const th::Vec3 p = t.position();
            const float s = step * frames;
            t.setPosition({p.x + s * (std::sin(c) - std::sin(c - right)), p.y + s * (std::cos(c) - std::cos(c - right)),
                           p.z + wreckZ * frames});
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
        th::destroyImmediate(gameObject());
    }
}
