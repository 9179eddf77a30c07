#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class LineRenderer;
class EdgeCollider2D;
class Rigidbody2D;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// One drawn line: a polyline shown by a line renderer that becomes a solid body once the
/// stroke ends, its collider covering what the renderer draws (round caps and joins). The
/// same component serves as the straight two-point indicator of a blocked stroke.
class Line : public engine::Component {
public:
    /// Points closer than this to the previous one are dropped, world units.
    static constexpr float kMinStep = 0.1f;
    /// How far the body's centre line may stray from the drawn points, world units: hand
    /// jitter below it gives no bumps, and a line of few long pieces stays cheap in a pile.
    static constexpr float kBodyTolerance = 0.02f;

    engine::Ref<engine::LineRenderer> lineRenderer;
    /// The body's collider; shapeless until EndLine.
    engine::Ref<engine::EdgeCollider2D> polyCol;
    /// World units, drawing order; empty until the first point (`hasPoints`).
    std::vector<engine::Vec2> points;
    bool hasPoints = false;
    /// Length of the polyline, world units.
    float distance = 0;
    /// Body thickness, world units (the renderer's start width at EndLine).
    float colliderWidth = 0;
    /// The body's centre line (the drawn points, simplified); reused.
    std::vector<engine::Vec2> pointList2;

    static void Describe(engine::Fields<Line>& f);

    /// Adds p (world units) to a drawn line when it is more than 0.1 from the last point.
    void UpdateLIne(engine::Vec2 p);
    /// Adds p (world units) as the point where the ink ends, however close to the last.
    void EndAt(engine::Vec2 p);
    /// Moves the far end of an indicator line to p.
    void ColliderLine(engine::Vec2 p);
    /// The last point; the line must have one.
    engine::Vec2 GetActiveLastPos() const;
    const std::vector<engine::Vec2>& GetPoint() const { return points; }
    /// Renderer point count = point count, its last point = p.
    void SetRenderer(engine::Vec2 p);
    /// Turns the polyline into a solid body.
    void EndLine();
    /// Destroys the indicator line's object now.
    void EndColliderLine();
    /// The body becomes dynamic.
    void LineStart();
    /// The body becomes static.
    void StopLine();

    /// Gives `collider` the body of a line drawn through `drawn` with thickness `width`
    /// (world units): round caps and joins along the drawn points, simplified within
    /// kBodyTolerance. `path` receives the body's centre line.
    static void ShapeBody(engine::EdgeCollider2D& collider, const std::vector<engine::Vec2>& drawn,
                          float width, std::vector<engine::Vec2>& path);

private:
    void FirstPoint(engine::Vec2 p);
    engine::Rigidbody2D* Body() const;
};

}  // namespace Velmora
