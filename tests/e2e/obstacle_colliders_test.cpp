// Every collider an obstacle template lists is solid in the real stage: a stroke across it
// is blocked, and a candy dropped on it lands on it (and, on a flat top, stays there).
// The colliders are taken from the template files themselves, so one the loader fails to
// build is reported missing.
#include <box2d/box2d.h>

#include <nlohmann/json.hpp>
#include <typeindex>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics2d.h"
#include "game/objects/bar.h"
#include "tests/e2e/stage_fixture.h"

namespace stage_test {
namespace {

using engine::Collider2D;
using engine::GameObject;

/// One collider entry of a template: where it sits (child indices from the root) and
/// which of its object's components of that type it is.
struct Entry {
    std::vector<size_t> path;
    std::string type;
    size_t ordinal = 0;
    std::string Describe() const {
        std::string s = type + " #" + std::to_string(ordinal) + " at /";
        for (size_t i : path) s += std::to_string(i) + "/";
        return s;
    }
};

void ListColliders(const nlohmann::json& node, std::vector<size_t> path, std::vector<Entry>& out) {
    std::map<std::string, size_t> seen;
    for (const auto& c : node.value("components", nlohmann::json::array())) {
        std::string type = c.at("type").get<std::string>();
        size_t ordinal = seen[type]++;
        if (type.ends_with("Collider2D")) out.push_back({path, type, ordinal});
    }
    const auto children = node.value("children", nlohmann::json::array());
    for (size_t i = 0; i < children.size(); ++i) {
        path.push_back(i);
        ListColliders(children[i], path, out);
        path.pop_back();
    }
}

std::vector<Entry> TemplateColliders(const std::string& kind) {
    auto file = engine::Resources::FindFile("Prefab/Block/" + kind, ".json");
    auto bytes = engine::Resources::ReadFile(file);
    EXPECT_TRUE(bytes) << kind;
    std::vector<Entry> out;
    if (bytes) ListColliders(nlohmann::json::parse(bytes->begin(), bytes->end()), {}, out);
    return out;
}

Collider2D* Find(GameObject* root, const Entry& e) {
    GameObject* o = root;
    for (size_t i : e.path) {
        if (i >= o->children().size()) return nullptr;
        o = o->children()[i].get();
    }
    const auto* type = engine::ComponentRegistry::Global().Find(e.type);
    if (!type) return nullptr;
    size_t n = e.ordinal;
    for (auto& c : o->components()) {
        const engine::Component& component = *c;
        if (std::type_index(typeid(component)) == type->type && n-- == 0)
            return dynamic_cast<Collider2D*>(c.get());
    }
    return nullptr;
}

// World-space bounds and a point inside the collider's first piece.
struct Extent {
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f}, inside;
};
Extent ExtentOf(const Collider2D* c) {
    Extent e;
    for (b2Fixture* f : c->fixtures()) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
        e.lo = {std::min(e.lo.x, box.lowerBound.x), std::min(e.lo.y, box.lowerBound.y)};
        e.hi = {std::max(e.hi.x, box.upperBound.x), std::max(e.hi.y, box.upperBound.y)};
    }
    b2Fixture* f = c->fixtures().front();
    b2Vec2 local = f->GetType() == b2Shape::e_circle
                       ? static_cast<b2CircleShape*>(f->GetShape())->m_p
                       : static_cast<b2PolygonShape*>(f->GetShape())->m_centroid;
    b2Vec2 w = f->GetBody()->GetWorldPoint(local);
    e.inside = {w.x, w.y};
    return e;
}

// Records the first contact of the ball it sits on.
class FirstTouch : public engine::Component {
public:
    const Collider2D* collider = nullptr;
    Vec2 point, normal;  // the normal points from the other side to the ball
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        if (collider || c.contacts.empty()) return;
        collider = c.collider;
        point = c.contacts[0].point;
        normal = c.contacts[0].normal;
    }
};

constexpr float kBall = 0.24f;  // a candy's radius

class ObstacleColliders : public StageFixture {
protected:
    /// Loads a stage whose only obstacle is `kind` at the origin, turned by `rotation`, and
    /// returns the obstacle's root.
    GameObject* LoadObstacle(const std::string& kind, float rotation) {
        const std::string candy =
            R"({"template":"Prefab/Candy","name":"Candy","position":[-3.2,5.8,0]})";
        const std::string hamster =
            R"({"name":"HAMSTER","tag":"Hamster","position":[3.0,-5.5,0],"children":[{"name":"Goal"}]})";
        const std::string bars = R"({"name":"Bars","children":[{"template":"Prefab/Block/)" + kind +
                                 R"(","rotation":)" + std::to_string(rotation) + "}]}";
        LoadTestStage(901, StageJson(candy + "," + bars + "," + hamster), 50.0f, 5);
        GameObject* root = nullptr;
        gs()->barParent->ForEachInTree([&](GameObject* o) {
            if (!root && o->name == kind) root = o;
        });
        return root;
    }

    /// A stroke straight across the collider, from free space to free space, whose first
    /// obstacle is this collider: the line must not grow past its first point.
    void ExpectStrokeBlocked(const std::string& kind, const Entry& entry) {
        Collider2D* target = Find(LoadObstacle(kind, 0), entry);
        ASSERT_NE(target, nullptr) << "not built";
        Extent ext = ExtentOf(target);
        float reach =
            std::max(Vec2::Distance(ext.inside, ext.lo), Vec2::Distance(ext.inside, ext.hi));
        for (int k = 0; k < 8; ++k) {
            float a = engine::kPi * k / 8;
            Vec2 d{std::cos(a), std::sin(a)};
            for (float sign : {1.0f, -1.0f}) {
                Vec2 s = ext.inside - d * sign * (reach + 0.12f),
                     e = ext.inside + d * sign * (reach + 0.12f);
                if (engine::Physics2D::OverlapPoint(s) || engine::Physics2D::OverlapPoint(e))
                    continue;
                auto hit = engine::Physics2D::Raycast(s, e - s, Vec2::Distance(s, e));
                if (hit.collider != target) continue;
                using T = engine::InputEvent::Type;
                Mouse(T::MouseDown, s);
                ASSERT_NE(gs()->activeLine.Get(), nullptr)
                    << "no line started at " << s.x << "," << s.y;
                Mouse(T::MouseMove, e);
                EXPECT_TRUE(gs()->isCollision);
                EXPECT_EQ(gs()->activeLine->points.size(), 1u) << "the stroke passed through";
                Mouse(T::MouseUp, e);
                return;
            }
        }
        ADD_FAILURE() << "no free stroke across it";
    }

    /// Drops a ball on the collider's top, turning the obstacle until the collider has a
    /// top that nothing else covers.
    void ExpectCandyCarried(const std::string& kind, const Entry& entry) {
        for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
            Collider2D* target = Find(LoadObstacle(kind, rotation), entry);
            ASSERT_NE(target, nullptr) << "not built";
            Extent ext = ExtentOf(target);
            for (float f : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
                float x = ext.lo.x + (ext.hi.x - ext.lo.x) * f;
                float top = ext.hi.y + 2.0f;
                auto centre = engine::Physics2D::Raycast({x, top}, {0, -1}, 5.0f);
                if (centre.collider != target || centre.normal.y < 0.3f) continue;
                // Nothing else under the ball's width may stand higher than the landing point.
                bool free = true, flat = true;
                for (float dx : {-0.9f * kBall, 0.9f * kBall}) {
                    auto side = engine::Physics2D::Raycast({x + dx, top}, {0, -1}, 5.0f);
                    if (side && side.collider != target && side.point.y > centre.point.y - 0.05f)
                        free = false;
                    flat = flat && side.collider == target &&
                           std::fabs(side.point.y - centre.point.y) < 0.01f;
                }
                if (!free) continue;
                SCOPED_TRACE("turned " + std::to_string(rotation) + ", x " + std::to_string(x));
                auto* ball = GameObject::Create("Ball");
                ball->transform()->SetPosition(Vec2{x, centre.point.y + kBall + 0.3f});
                ball->AddComponent<engine::CircleCollider2D>()->SetRadius(kBall);
                auto* body = ball->AddComponent<engine::Rigidbody2D>();
                body->SetMass(GameManager::candyMass);
                body->SetCollisionDetectionMode(engine::CollisionDetectionMode2D::Continuous);
                auto* touch = ball->AddComponent<FirstTouch>();
                ASSERT_TRUE(RunUntil([&] { return touch->collider != nullptr; }, 1.0))
                    << "fell through";
                EXPECT_EQ(touch->collider, target) << "landed on something else";
                Extent now = ExtentOf(target);
                EXPECT_TRUE(touch->point.x > now.lo.x - 0.03f &&
                            touch->point.x < now.hi.x + 0.03f &&
                            touch->point.y > now.lo.y - 0.03f && touch->point.y < now.hi.y + 0.03f)
                    << "touched at " << touch->point.x << "," << touch->point.y;
                if (flat) {
                    // On a flat top it settles there (and rides along when the top moves).
                    auto* carrier = target->attachedRigidbody();
                    EXPECT_TRUE(RunUntil(
                        [&] {
                            // From just under the ball, so the ray starts outside it.
                            Vec2 below =
                                ball->transform()->position().xy() - Vec2{0, kBall + 0.01f};
                            auto under = engine::Physics2D::Raycast(below, {0, -1}, 1.0f);
                            float vy = body->velocity().y - (carrier ? carrier->velocity().y : 0);
                            return std::fabs(vy) < GameSystem::kRestSpeed &&
                                   under.collider == target && under.distance < 0.03f;
                        },
                        3.0));
                }
                engine::DestroyImmediate(ball);
                return;
            }
        }
        ADD_FAILURE() << "no free top to drop a candy on";
    }
};

TEST_F(ObstacleColliders, EveryListedColliderBlocksStrokesAndCarriesCandies) {
    for (int i = 0; i < Velmora::kBarTypeCount; ++i) {
        std::string kind(Velmora::BarTypeName(static_cast<Velmora::BarType>(i)));
        const auto entries = TemplateColliders(kind);
        EXPECT_FALSE(entries.empty()) << kind;
        for (const Entry& entry : entries) {
            SCOPED_TRACE(kind + ": " + entry.Describe());
            ExpectStrokeBlocked(kind, entry);
            ExpectCandyCarried(kind, entry);
        }
    }
}

}  // namespace
}  // namespace stage_test
