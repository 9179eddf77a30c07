/*
 * Grows a polyline point by point while a stroke is drawn, then turns it into a physics body.
 * UpdateLIne adds points and length, EndAt closes the stroke at an exact spot, and EndLine builds
 * the collider and sets the mass. ColliderLine instead keeps a two-point indicator, which
 * EndColliderLine destroys. The renderer is updated along with the points.
 */
#include "game/play/line.h"

#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/line_renderer.h"
#include "game/flow/game_manager.h"
#include "sound/sound_manager.h"

namespace Velmora {

void Line::Describe(engine::Fields<Line>& f) {
    f("lineRenderer", &Line::lineRenderer)("polyCol", &Line::polyCol);
}

void Line::ShapeBody(engine::EdgeCollider2D& collider, const std::vector<engine::Vec2>& drawn,
                     float width, std::vector<engine::Vec2>& path) {
    engine::SimplifyPolyline(drawn, kBodyTolerance, path);
    // The radius extends to both sides of the centre line, so a width of 0.1 needs 0.05.
    collider.SetEdgeRadius(width * 0.5f);
    collider.SetPoints(path);
}

engine::Rigidbody2D* Line::Body() const {
    return gameObject()->GetComponent<engine::Rigidbody2D>();
}

void Line::FirstPoint(engine::Vec2 p) {
    if (auto* r = lineRenderer.Get()) r->sortingOrder = 10;
    distance = 0;
    points.clear();
    hasPoints = true;
    if (auto* c = polyCol.Get()) c->SetEnabled(true);
    points.push_back(p);
}

void Line::UpdateLIne(engine::Vec2 p) {
    if (!hasPoints) {
        FirstPoint(p);
    } else {
        float step = engine::Vec2::Distance(points.back(), p);
        // Written as a negation so that a NaN distance is dropped too.
        if (!(step > kMinStep)) return;
        SoundManager::SFX(AudioClipType::line);
        distance += step;
        points.push_back(p);
    }
    SetRenderer(p);
}

void Line::EndAt(engine::Vec2 p) {
    // Needs an earlier point, as back() on an empty list is undefined.
    float step = engine::Vec2::Distance(points.back(), p);
    if (step > 0) {
        SoundManager::SFX(AudioClipType::line);
        distance += step;
        points.push_back(p);
    }
    SetRenderer(p);
}

void Line::ColliderLine(engine::Vec2 p) {
    if (!hasPoints) {
        FirstPoint(p);
    } else {
        if (!(engine::Vec2::Distance(points.back(), p) > kMinStep)) return;
        // The second point is added once and then overwritten; distance stays 0.
        if (points.size() == 1) points.push_back(p);
        points[1] = p;
    }
    SetRenderer(p);
}

engine::Vec2 Line::GetActiveLastPos() const {
    return points.back();
}

void Line::SetRenderer(engine::Vec2 p) {
    auto* r = lineRenderer.Get();
    if (!r) return;
    r->SetPositionCount(static_cast<int>(points.size()));
    // Sets only the newest vertex; earlier calls placed the others.
    r->SetPosition(static_cast<int>(points.size()) - 1, engine::Vec3(p.x, p.y, 0));
}

void Line::EndLine() {
    if (!hasPoints || points.empty()) return;
    colliderWidth = lineRenderer ? lineRenderer->startWidth : 0.1f;
    if (auto* c = polyCol.Get()) ShapeBody(*c, points, colliderWidth, pointList2);
    auto* gm = GameManager::Instance();
    auto* body = Body();
    if (!body) return;
    // In other states the body type stays as it is until LineStart.
    if (gm && gm->GameState() == GAMESTATE::GAME)
        body->SetBodyType(engine::RigidbodyType2D::Dynamic);
    body->SetMass(GameManager::lineMass);
}

void Line::EndColliderLine() {
    // Destroys this component as well, so touch no member afterwards.
    engine::DestroyImmediate(gameObject());
}

void Line::LineStart() {
    if (auto* body = Body()) body->SetBodyType(engine::RigidbodyType2D::Dynamic);
}

void Line::StopLine() {
    if (auto* body = Body()) body->SetBodyType(engine::RigidbodyType2D::Static);
}

}  // namespace Velmora
