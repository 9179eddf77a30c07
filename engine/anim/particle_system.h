#pragma once
#include <SDL_render.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

/// A burst of `count` particles at `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0;
    int count = 10;
};

/// Bursts in template JSON: {"time": 0, "count": 12} or [0, 12].
template <>
struct FieldTraits<ParticleBurst> {
    static void Read(const json& j, ParticleBurst& v, LoadContext& c);
    static json Write(const ParticleBurst& v) { return json{{"time", v.time}, {"count", v.count}}; }
};

/// A small sprite emitter in world space: particles leave the object's position (or a
/// random point of a horizontal line `shapeWidth` wide through it) in
/// directions within `spreadAngle` degrees around `direction` (degrees, 90 = up, turned
/// with the object's rotation), at `startSpeed`, fall with `gravity`, shrink or fade
/// over their life, and draw with the sprite (a white square when none) tinted by
/// `startColor`. Emission: `rateOverTime` per second plus `bursts`, over `duration`
/// seconds, repeated when `loop`. Random numbers come from `randomSeed` (deterministic).
/// With `inCanvas` the emitter lives in an interface hierarchy: positions, sizes and
/// speeds are canvas units, and the object's UIParticles graphic draws it among the
/// interface instead of the world.
class ParticleSystem : public Renderer {
public:
    SpritePtr sprite;
    Color startColor = Color::White();
    /// Seconds a particle lives.
    float startLifetime = 1.0f;
    /// World units per second.
    float startSpeed = 2.0f;
    /// World units (the particle's width; height follows the sprite's aspect).
    float startSize = 0.2f;
    /// Degrees.
    float direction = 90.0f;
    float spreadAngle = 360.0f;
    /// World units per second squared, downwards (negative: upwards).
    float gravity = 0.0f;
    /// Alpha runs from the colour's to 0 over the life (from `fadeStart` of it on).
    bool fadeOut = true;
    /// Fraction of the life before the fade-out begins (0: fade over the whole life).
    float fadeStart = 0.0f;
    /// When not empty, each particle takes one of these colours (tinted by startColor).
    std::vector<Color> startColors;
    /// Each particle turns at a random rate up to this, degrees per second either way.
    float spinSpeed = 0.0f;
    /// Width of the line particles start on, centred on the object (0: its position).
    float shapeWidth = 0.0f;
    /// Simulated in canvas units and drawn by the object's UIParticles graphic.
    bool inCanvas = false;
    /// Size runs from startSize to endSizeFactor x startSize over the life.
    float endSizeFactor = 1.0f;
    float rateOverTime = 0.0f;
    std::vector<ParticleBurst> bursts;
    /// Seconds of one emission cycle.
    float duration = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    int maxParticles = 200;
    uint32_t randomSeed = 1;
    bool unscaledTime = false;

    /// Starts (or restarts) emitting from the beginning of a cycle.
    void Play();
    /// Stops emitting; living particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    /// Emits `count` particles now.
    void Emit(int count);
    bool isPlaying() const { return m_playing; }
    /// Emitting, or particles still alive.
    bool isAlive() const { return m_playing || !m_particles.empty(); }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    /// World position of particle `i` (tests).
    Vec2 ParticlePosition(int i) const { return m_particles[i].pos; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Draw(RenderContext& context) override;
    /// Builds the living particles' quads into vertices() and indices(), placed at pixel
    /// origin + (x, -y) x scale of the simulation's space, colours times `alpha`; returns
    /// the texture to draw them with (nullptr: nothing to draw).
    SDL_Texture* BuildQuads(SDL_Renderer* renderer, Vec2 origin, float scale, float alpha);
    const std::vector<SDL_Vertex>& vertices() const { return m_vertices; }
    const std::vector<int>& indices() const { return m_indices; }
    /// Particles move every frame: unknown while any is alive.
    void Digest(DrawDigest& digest) const override {
        if (isAlive()) digest.MarkUnknown();
    }
    static void Describe(Fields<ParticleSystem>& f);

private:
    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1;
        float angle = 0, spin = 0;
        Color color = Color::White();
    };
    void Advance(float dt);
    std::vector<Particle> m_particles;
    bool m_playing = false;
    float m_cycleTime = 0;
    float m_emitCarry = 0;
    size_t m_nextBurst = 0;
    std::mt19937 m_rng;
    bool m_seeded = false;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace engine
