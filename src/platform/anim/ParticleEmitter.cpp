/*
 * Simulates particles and draws each one as a quad. play() restarts the emission clock and sends
 * the burst; after that step() moves and ages the live particles, removes the expired ones and
 * then emits those now due, while draw() only reads the result. particles_ is what they share:
 * emit() alone adds to it, so maxParticles is enforced there.
 */
#include "platform/anim/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/InstanceList.h"

namespace th {

void ParticleEmitter::awake() {
    if (playOnAwake) play();
}

void ParticleEmitter::play() {
    // With no duration or no rate, play() sends the burst and nothing more. Particles still alive
    // from an earlier play() are kept.
    emitting_ = duration > 0 && rate > 0;
    emitTime_ = 0;
    emitCarry_ = 0;
    emit(burstCount);
}

void ParticleEmitter::stop() { emitting_ = false; }
void ParticleEmitter::clear() { particles_.clear(); }

void ParticleEmitter::emit(int count) {
    Vec2 origin = transform().position().xy();
    // Particles over the cap are dropped, not postponed: step() has already taken them off
    // emitCarry_.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // Half the spread falls on either side: direction 90 with spread 60 gives angles from 60
        // to 120 degrees.
        float angle = (direction + EffectRandom::range(-0.5f, 0.5f) * spread) * kDegToRad;
        // Ordering the two bounds lets data give them either way round; the lifetime below is
        // treated alike.
        float speed = EffectRandom::range(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
        Particle p;
        p.position = origin;
        p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
        // The floor of a millisecond keeps life above zero, since draw() divides by it.
        p.life = std::max(1e-3f,
                          EffectRandom::range(std::min(lifetimeMin, lifetimeMax), std::max(lifetimeMin, lifetimeMax)));
        particles_.push_back(p);
    }
}

void ParticleEmitter::step(float seconds) {
    if (seconds <= 0) return;
    for (Particle& p : particles_) {
        p.age += seconds;
        // Velocity changes before position, so gravity already counts in this step's move.
        p.velocity += gravity * seconds;
        p.position += p.velocity * seconds;
    }
    // Expiry comes before emission, so the places freed count towards the cap, and new particles
    // start at age 0 without having moved.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (emitting_) {
        // The last step counts only the time left of the duration, so a long frame doesn't emit
        // too many.
        float t = std::min(seconds, duration - emitTime_);
        emitTime_ += seconds;
        emitCarry_ += t * rate;
        // The fraction is carried over: at rate 10 and steps of 0.25 s, the first step has 2.5
        // due, emits 2 and keeps 0.5; the next reaches 3 and emits 3.
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        emit(n);
        if (emitTime_ >= duration) emitting_ = false;
    }
}

void ParticleEmitter::draw(const WorldView& view, DrawList& list) const {
    std::shared_ptr<const Bitmap> tex = sprite ? sprite->texture : nullptr;
    // A sprite without its texture draws nothing, whereas no sprite at all goes on with a null
    // texture.
    if (sprite && !tex) return;
    Vec2 aspect{1, 1};
    float uv[4] = {0, 0, 1, 1};
    if (sprite && sprite->rect.w > 0 && sprite->rect.h > 0) {
        float w = static_cast<float>(sprite->rect.w), h = static_cast<float>(sprite->rect.h);
        // The longer side is scaled to 1, so a 64 by 32 sprite gives {1, 0.5} and the particle
        // size measures its width.
        aspect = w > h ? Vec2{1, h / w} : Vec2{w / h, 1};
        auto u = sprite->uv();
        std::copy(u.begin(), u.end(), uv);
    }
    for (const Particle& p : particles_) {
        float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        Color c = colorOverLife ? lerp(startColor, endColor, t) : startColor;
        if (fade) c.a *= 1 - t;
        c = c * materialColor;
        float half = lerp(sizeStart, sizeEnd, t) * 0.5f;
        // World y points up and target y down, so the top left corner takes the larger world y.
        Vec2 tl = view.toTarget({p.position.x - half * aspect.x, p.position.y + half * aspect.y, 0});
        Vec2 br = view.toTarget({p.position.x + half * aspect.x, p.position.y - half * aspect.y, 0});
        if (br.x < 0 || br.y < 0 || tl.x > static_cast<float>(view.width) || tl.y > static_cast<float>(view.height))
            continue;
        Vec2 pos[4] = {tl, {br.x, tl.y}, br, {tl.x, br.y}};
        Vec2 tc[4] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
        list.addQuad(tex, c, pos, tc);
    }
}

void stepParticles(float scaledSeconds, float unscaledSeconds) {
    for (Renderer* r : InstanceList<Renderer>::instance().items()) {
        // Renderers are few kinds; emitters are found by type here rather
        // than kept in a list of their own.
        if (auto* e = dynamic_cast<ParticleEmitter*>(r); e && e->isActiveAndEnabled())
            e->step(e->unscaledTime ? unscaledSeconds : scaledSeconds);
    }
}

TH_COMPONENT(ParticleEmitter) {
    type.field("sprite", &ParticleEmitter::sprite)
        .field("burstCount", &ParticleEmitter::burstCount)
        .field("duration", &ParticleEmitter::duration)
        .field("rate", &ParticleEmitter::rate)
        .field("speedMin", &ParticleEmitter::speedMin)
        .field("speedMax", &ParticleEmitter::speedMax)
        .field("direction", &ParticleEmitter::direction)
        .field("spread", &ParticleEmitter::spread)
        .field("lifetimeMin", &ParticleEmitter::lifetimeMin)
        .field("lifetimeMax", &ParticleEmitter::lifetimeMax)
        .field("sizeStart", &ParticleEmitter::sizeStart)
        .field("sizeEnd", &ParticleEmitter::sizeEnd)
        .field("startColor", &ParticleEmitter::startColor)
        .field("endColor", &ParticleEmitter::endColor)
        .field("colorOverLife", &ParticleEmitter::colorOverLife)
        .field("fade", &ParticleEmitter::fade)
        .field("gravity", &ParticleEmitter::gravity)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("unscaledTime", &ParticleEmitter::unscaledTime)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("sortingOrder", &ParticleEmitter::sortingOrder)
        .method("play", &ParticleEmitter::play)
        .method("stop", &ParticleEmitter::stop);
}

}  // namespace th
