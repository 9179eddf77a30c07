/*
 * Simulates particles on the CPU and turns them into textured quads. Play rewinds the emission
 * clock, Update passes the frame's time to Advance, and Advance moves the living particles before
 * it calls Emit for due bursts and the steady rate. Drawing rebuilds the vertex and index buffers
 * from the particle list through BuildQuads; Draw does this for world emitters and leaves canvas
 * emitters alone. All randomness comes from one generator seeded on first use, so the number and
 * order of draws in Emit decide what later particles look like.
 */
#include "engine/anim/particle_system.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// Clamping comes first so that a tint above 1 cannot wrap in 8 bits; 0.5 becomes 127.5 and rounds
// to 128.
SDL_Color ToSdl(Color c) {
    auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

}  // namespace

void FieldTraits<ParticleBurst>::Read(const json& j, ParticleBurst& v, LoadContext& c) {
    // t stays null when an object gives no "time", which then reads as 0; n is set on both
    // accepted forms, since Fail throws.
    const json *t = nullptr, *n = nullptr;
    if (j.is_array() && j.size() == 2) {
        t = &j[0];
        n = &j[1];
    } else if (j.is_object() && j.contains("count")) {
        n = &j["count"];
        if (j.contains("time")) t = &j["time"];
    } else {
        c.Fail("expected a burst {\"time\": t, \"count\": n} or [t, n], found " + JsonKind(j));
    }
    if (t && (!t->is_number() || t->get<float>() < 0))
        c.Fail("a burst's time must be a number >= 0");
    // A count written as 12.0 is refused too, because JSON keeps it as a floating-point number.
    if (!n->is_number_integer() || n->get<int>() < 0)
        c.Fail("a burst's count must be a whole number >= 0");
    v.time = t ? t->get<float>() : 0.0f;
    v.count = n->get<int>();
}

void ParticleSystem::Play() {
    // The generator is seeded once, so a second Play continues the random sequence, and a new
    // randomSeed has no effect after the first emission.
    if (!m_seeded) {
        m_rng.seed(randomSeed);
        m_seeded = true;
    }
    m_playing = true;
    m_cycleTime = 0;
    m_emitCarry = 0;
    m_nextBurst = 0;
    // m_nextBurst only walks forward, so the list has to be in time order; the stable sort keeps
    // bursts of equal time in their given order.
    std::stable_sort(
        bursts.begin(), bursts.end(),
        [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    // Bursts at the start show in the frame Play is called.
    while (m_nextBurst < bursts.size() && bursts[m_nextBurst].time <= 0)
        Emit(bursts[m_nextBurst++].count);
}

void ParticleSystem::Stop(bool clear) {
    m_playing = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    m_particles.clear();
}

// Works whether or not the system is playing. Particles beyond maxParticles are dropped, not
// postponed: with 195 alive and a limit of 200, Emit(12) adds 5.
void ParticleSystem::Emit(int count) {
    if (!m_seeded) {
        m_rng.seed(randomSeed);
        m_seeded = true;
    }
    Vec2 origin = transform()->position().xy();
    float base = direction + transform()->rotation();
    if (inCanvas)
        if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
            // A canvas emitter starts at its rectangle's local origin in canvas units and ignores
            // the object's rotation. Without a RectTransform the world values above stay in use.
            origin = rt->localToCanvas().Apply({0, 0});
            base = direction;
        }
    // Centred on zero, so a spreadAngle of 60 gives up to 30 degrees either side of base.
    std::uniform_real_distribution<float> spread(-0.5f, 0.5f);
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < maxParticles; ++i) {
        float a = (base + spread(m_rng) * spreadAngle) * kDeg2Rad;
        Particle p;
        p.pos = origin;
        p.vel = Vec2{std::cos(a), std::sin(a)} * startSpeed;
        // Life is kept above zero because BuildQuads divides age by it.
        p.life = std::max(1e-3f, startLifetime);
        // Extra draws only for the settings that ask for them, so older emitters keep
        // their exact random sequence.
        if (shapeWidth > 0) p.pos.x += spread(m_rng) * shapeWidth;
        if (spinSpeed != 0) {
            p.angle = spread(m_rng) * 360.0f;
            p.spin = spread(m_rng) * 2 * spinSpeed;
        }
        if (!startColors.empty()) {
            // Shifts the draw to 0..1 and scales it to an index: with 4 colours a draw of 0.1
            // gives 2.4, so entry 2. The min below covers rounding up to the list's size.
            auto k = static_cast<size_t>((spread(m_rng) + 0.5f) * float(startColors.size()));
            p.color = startColors[std::min(k, startColors.size() - 1)];
        }
        m_particles.push_back(p);
    }
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

// Living particles go too, so none reappear when the object is enabled again.
void ParticleSystem::OnDisable() {
    Stop(true);
}

void ParticleSystem::Update() {
    Advance(unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

void ParticleSystem::Advance(float dt) {
    if (dt <= 0) return;
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (p.age >= p.life) {
            // Removal moves the last particle into this slot without advancing i, so the moved one
            // is still updated in this step. The list, and so the drawing order, does not stay in
            // order of birth.
            m_particles[i] = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        // Velocity changes before position, so this step already moves with the new speed.
        p.vel.y -= gravity * dt;
        p.pos += p.vel * dt;
        p.angle += p.spin * dt;
        ++i;
    }
    if (!m_playing) return;
    m_cycleTime += dt;
    // Runs after the movement loop, so new particles begin at age 0 at the emitter. A long frame
    // fires each burst it has passed.
    while (m_nextBurst < bursts.size() && bursts[m_nextBurst].time <= m_cycleTime)
        Emit(bursts[m_nextBurst++].count);
    // The fraction is carried to the next frame: a rate of 50 over 0.05 s gives 2.5, which emits 2
    // and keeps 0.5.
    m_emitCarry += rateOverTime * dt;
    if (m_emitCarry >= 1) {
        int n = static_cast<int>(m_emitCarry);
        m_emitCarry -= n;
        Emit(n);
    }
    if (m_cycleTime >= duration) {
        if (loop) {
            // Keeps the overshoot so cycles do not drift: 1.3 s of a 1 s cycle continues at 0.3.
            // The lower bound avoids fmod by zero, which yields NaN.
            m_cycleTime = std::fmod(m_cycleTime, std::max(duration, 1e-3f));
            m_nextBurst = 0;
        } else {
            m_playing = false;
        }
    }
}

void ParticleSystem::Draw(RenderContext& ctx) {
    if (m_particles.empty() || inCanvas) return;
    // The orthographic view maps world to pixels by one scale and an offset.
    Vec2 origin = ctx.WorldToPixel({0, 0});
    // Subtracting two points one unit apart cancels the view's offset and leaves pixels per unit.
    float scale = ctx.WorldToPixel({1, 0}).x - origin.x;
    SDL_Texture* tex = BuildQuads(ctx.renderer, origin, scale, 1.0f);
    if (!tex) return;
    ctx.DrawGeometry(tex, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                     static_cast<int>(m_indices.size()));
}

SDL_Texture* ParticleSystem::BuildQuads(SDL_Renderer* renderer, Vec2 origin, float scale,
                                        float alpha) {
    // Cleared before the early returns, so a null result also leaves vertices() and indices()
    // empty.
    m_vertices.clear();
    m_indices.clear();
    if (m_particles.empty()) return nullptr;
    static SpritePtr white = Sprite::Solid(8, 8);
    Sprite* s = sprite ? sprite.get() : white.get();
    float aspect = s->sourceWidth() > 0 ? s->sourceHeight() / s->sourceWidth() : 1.0f;
    SDL_Texture* tex =
        s->GetTexture(renderer, scale * startSize / std::max(1.0f, s->sourceWidth()));
    if (!tex) return nullptr;
    auto toPixel = [&](Vec2 p) { return Vec2{origin.x + p.x * scale, origin.y - p.y * scale}; };
    for (const Particle& p : m_particles) {
        float f = p.age / p.life;
        // Half the current width: size 0.2 with endSizeFactor 0.5 at mid-life gives 0.2 x 0.75 x
        // 0.5 = 0.075.
        float w = startSize * Lerp(1.0f, endSizeFactor, f) * 0.5f;
        float h = w * aspect;
        Color c = startColor;
        if (!startColors.empty()) c = {c.r * p.color.r, c.g * p.color.g, c.b * p.color.b,
                                       c.a * p.color.a};
        // With fadeStart 0.5, a particle at 0.75 of its life keeps 1 - 0.25 / 0.5 = half its
        // alpha.
        if (fadeOut && f > fadeStart) c.a *= 1.0f - (f - fadeStart) / std::max(1e-3f, 1 - fadeStart);
        c.a *= alpha;
        SDL_Color sc = ToSdl(c);
        int base = static_cast<int>(m_vertices.size());
        if (p.angle == 0) {
            Vec2 a = toPixel({p.pos.x - w, p.pos.y + h});
            Vec2 b = toPixel({p.pos.x + w, p.pos.y - h});
            m_vertices.push_back({{a.x, a.y}, sc, {0, 0}});
            m_vertices.push_back({{b.x, a.y}, sc, {1, 0}});
            m_vertices.push_back({{b.x, b.y}, sc, {1, 1}});
            m_vertices.push_back({{a.x, b.y}, sc, {0, 1}});
        } else {
            // Corners turn around the particle's centre before toPixel flips y, so positive angles
            // turn counter-clockwise on screen.
            float r = p.angle * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
            auto corner = [&](float x, float y) {
                Vec2 q = toPixel({p.pos.x + x * cs - y * sn, p.pos.y + x * sn + y * cs});
                return SDL_FPoint{q.x, q.y};
            };
            m_vertices.push_back({corner(-w, h), sc, {0, 0}});
            m_vertices.push_back({corner(w, h), sc, {1, 0}});
            m_vertices.push_back({corner(w, -h), sc, {1, 1}});
            m_vertices.push_back({corner(-w, -h), sc, {0, 1}});
        }
        // Two triangles share the diagonal from corner 0 to corner 2; the second particle, with
        // base 4, adds 4, 5, 6 and 4, 6, 7.
        m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return tex;
}

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f("sprite", &ParticleSystem::sprite)("startColor", &ParticleSystem::startColor)(
        "startLifetime", &ParticleSystem::startLifetime)("startSpeed", &ParticleSystem::startSpeed)(
        "startSize", &ParticleSystem::startSize)("direction", &ParticleSystem::direction)(
        "spreadAngle", &ParticleSystem::spreadAngle)("gravity", &ParticleSystem::gravity)(
        "fadeOut", &ParticleSystem::fadeOut)("fadeStart", &ParticleSystem::fadeStart)(
        "startColors", &ParticleSystem::startColors)("spinSpeed", &ParticleSystem::spinSpeed)(
        "shapeWidth", &ParticleSystem::shapeWidth)("inCanvas", &ParticleSystem::inCanvas)(
        "endSizeFactor", &ParticleSystem::endSizeFactor)(
        "rateOverTime", &ParticleSystem::rateOverTime)("duration", &ParticleSystem::duration)(
        "loop", &ParticleSystem::loop)("playOnAwake", &ParticleSystem::playOnAwake)(
        "maxParticles", &ParticleSystem::maxParticles)("randomSeed", &ParticleSystem::randomSeed)(
        "unscaledTime", &ParticleSystem::unscaledTime)("bursts", &ParticleSystem::bursts)(
        "sortingLayerName", &ParticleSystem::sortingLayerName)("sortingOrder",
                                                               &ParticleSystem::sortingOrder);
}

}  // namespace engine
