// ParticleEmitter: a small particle effect. play() sends a burst of
// particles (and, with a duration, keeps emitting at `rate`), each with a
// random speed within a cone, a lifetime, a size going from start to end,
// and optionally a colour over its life and a fade to transparent.
// Particles live in world space (they stay where they were sent when the
// emitter moves) and are drawn like sprites by drawing order; they go with
// the emitter's object. Simulation runs in the GUI pass on the scaled
// frame step (unscaledTime: on real time).
#pragma once

#include <vector>

#include "platform/draw/Renderer.h"
#include "platform/draw/Sprite.h"

namespace th {

class ParticleEmitter : public Renderer {
public:
    const Sprite* sprite = nullptr;             // nullptr: a plain square
    int burstCount = 10;                        // particles sent at once by play()
    float duration = 0;                         // seconds of emission after the burst
    float rate = 0;                             // particles per second during `duration`
    float speedMin = 1, speedMax = 2;           // world units per second
    float direction = 90;                       // degrees, 0 = +x, 90 = up
    float spread = 360;                         // degrees of the cone around `direction`
    float lifetimeMin = 0.5f, lifetimeMax = 1;  // seconds
    float sizeStart = 0.2f, sizeEnd = 0.2f;     // world units (the sprite's larger side)
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool colorOverLife = false;  // blend start to end colour over each life
    bool fade = true;            // alpha falls to 0 over each life
    Vec2 gravity{0, 0};          // world units per second squared
    bool playOnAwake = false;
    bool unscaledTime = false;
    int maxParticles = 1000;

    void play();
    /// Stops emitting; live particles finish their lives.
    void stop();
    /// Removes every particle at once.
    void clear();
    /// Emitting or with live particles.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    void awake() override;
    void step(float seconds);
    void draw(const WorldView& view, DrawList& list) const override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, life = 1;
    };
    void emit(int count);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emitTime_ = 0;
    float emitCarry_ = 0;
};

/// Advances every active emitter.
void stepParticles(float scaledSeconds, float unscaledSeconds);

}  // namespace th
