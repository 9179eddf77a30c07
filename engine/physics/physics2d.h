#pragma once
#include <limits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class Transform;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Transform* transform = nullptr;
    /// World space.
    Vec2 point;
    Vec2 normal;
    /// From the origin, world units; fraction of the ray's length.
    float distance = 0;
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

/// Queries over the physics worlds of the loaded scenes, and the settings they share.
/// Queries see objects moved by code since the last step.
class Physics2D {
public:
    static constexpr int velocityIterations = 8;
    static constexpr int positionIterations = 3;

    /// World units per second squared; default (0, -9.81). Applies to every world.
    static Vec2 gravity();
    static void SetGravity(Vec2 g);

    /// Starts the simulation over before a new set of bodies is built: every loaded scene's
    /// world that is empty is replaced by a fresh one, so that the same objects built from
    /// the same state (and stepped from the same Engine::fixedStepPhase) step bit for bit
    /// the same, whatever lived and ran before. Returns false when some world still held
    /// something (that world keeps its history).
    static bool StartOver();

    /// First collider along the ray (triggers included). A collider that contains the
    /// origin is hit at distance 0 (normal opposite to the direction), so a zero-length
    /// ray reports the collider under a point. `direction` need not be normalised.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction,
                                float distance = std::numeric_limits<float>::infinity());
    /// The first collider OverlapPointAll would return, or nullptr.
    static Collider2D* OverlapPoint(Vec2 point);
    /// Every collider containing the point (triggers included), nearest first: by the
    /// collider object's z ascending (nearer the camera first), then the most recently
    /// enabled collider first (what was added last lies on top).
    static std::vector<Collider2D*> OverlapPointAll(Vec2 point);
    static void OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out);
};

}  // namespace engine
