/*
 * Turns strokes into scripted mouse input, one step per frame, and judges how the stage reacts.
 * Start reloads the stage, puts contact probes on it and flattens the strokes into a list of
 * steps. After that, each Step first looks at what the previous input did, then checks for an end,
 * and only then injects the next input, so notes trail the input by one frame. Probes and runner
 * share one Touches log, which Decide turns into the list of obstacles on the path. It all works
 * on the one stage held by GameManager, so two attempts cannot run side by side, and Start must
 * come before Step.
 */
#include "game/flow/stage_attempt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "game/flow/game_manager.h"
#include "game/objects/bar.h"
#include "game/objects/candy.h"
#include "game/play/game_system.h"
#include "game/play/line.h"
#include "ui/ui_in_game.h"
#include "ui/ui_interface.h"
#include "ui/ui_manager.h"

namespace Velmora {

using engine::GameObject;
using engine::Ref;
using engine::Vec2;

namespace {

// Looked up again at each use, because LoadFresh deletes the stage and builds another. Null when
// there is no manager or no stage, so callers must test it.
GameSystem* Stage() {
    auto* gm = GameManager::Instance();
    return gm ? gm->gameSystem.Get() : nullptr;
}

void CloseEveryPopup() {
    auto* ui = UIManager::Instance();
    if (!ui) return;
    // The plain panel close: a popup's own Close() is its button action (next stage,
    // retry, …), which must not run here.
    while (!ui->uiHistoryList.empty()) {
        size_t before = ui->uiHistoryList.size();
        if (UIInterface* p = ui->uiHistoryList.back().Get()) p->UIInterface::Close();
        // An entry whose object is gone, or whose Close left the list as long as before, is
        // dropped by hand; otherwise the same entry would come up again and the loop would not
        // end.
        if (ui->uiHistoryList.size() == before) ui->uiHistoryList.pop_back();
    }
    ui->SetIndicator(false);
}

// Every obstacle the object belongs to: its own Bar and those of the objects above it,
// up to the stage root (a spring plate is a STATIC_STICK inside a SPRING).
std::vector<Ref<Bar>> BarsOf(const GameObject* o) {
    // Ordered from the object outwards, so front() is the nearest Bar; AddPair and NameOfCollider
    // depend on that. Bars on the stage root itself are left out, and a null object gives an empty
    // list.
    std::vector<Ref<Bar>> out;
    GameSystem* gs = Stage();
    const GameObject* root = gs ? gs->gameObject() : nullptr;
    for (const GameObject* g = o; g && g != root; g = g->parent())
        for (Bar* b : g->GetComponents<Bar>()) out.emplace_back(b);
    return out;
}

// Judged from the settings, not from the present speed: a horizontal mover with moveRightSpeed 0
// counts as still, and one waiting at a turning point still counts as moving.
bool MovesByItself(const Bar& b) {
    if (b.IsHorizontalMover()) return b.moveRightSpeed != 0;
    if (b.IsVerticalMover()) return b.moveUpSpeed != 0;
    return b.barType == BarType::STATIC_CROSS && b.crossAngle != 0;
}

// Built by putting each parent's name in front: a "plate" inside a "spring" directly under the
// stage root becomes "spring/plate". The root's own name is not part of it.
std::string PathOf(const GameObject* o) {
    GameSystem* gs = Stage();
    const GameObject* root = gs ? gs->gameObject() : nullptr;
    std::string path;
    for (const GameObject* g = o; g && g != root; g = g->parent())
        path = path.empty() ? g->name : g->name + "/" + path;
    return path;
}

// Prefers the kind of the nearest living Bar, so a part without a Bar of its own is named after
// the obstacle it sits in. The quoted object name is the fallback.
std::string NameOfCollider(const engine::Collider2D* c) {
    if (!c || !c->gameObject()) return "an object";
    const std::vector<Ref<Bar>> bars = BarsOf(c->gameObject());
    for (const auto& b : bars)
        if (const Bar* bar = b.Get()) return std::string(BarTypeName(bar->barType));
    return "\"" + c->gameObject()->name + "\"";
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

}  // namespace

// What the probes saw: obstacles touched by a candy or a line, and pairs of obstacles in
// contact (each side with whether it could be moved at that moment).
struct AttemptRunner::Touches {
    // Neither side may be empty, since AddPair reads front() of both; Record returns early when it
    // finds no Bar on one of them.
    struct Pair {
        std::vector<Ref<Bar>> a, b;
        bool aMovable = false, bMovable = false;
    };
    std::vector<Ref<Bar>> direct;
    std::vector<Pair> pairs;
    bool thorn = false;

    // Compares the objects behind the references, so two separate references to one Bar count as
    // the same.
    static bool Has(const std::vector<Ref<Bar>>& set, const Bar* b) {
        for (const auto& r : set)
            if (r.Get() == b) return true;
        return false;
    }
    // Called with a whole group, so touching the plate of a spring puts both the plate and the
    // spring in the list, each once. The thorn flag stays set for the rest of the attempt.
    void AddDirect(const std::vector<Ref<Bar>>& bars) {
        for (const auto& r : bars) {
            if (const Bar* b = r.Get(); b && b->barType == BarType::THORN) thorn = true;
            if (!Has(direct, r.Get())) direct.push_back(r);
        }
    }
    // One entry per ordered pair of nearest Bars. A repeated contact only adds to the flags:
    // static at the first touch and dynamic at a later one ends up movable. When both sides carry
    // probes, the same contact can also be stored the other way round, which ObstaclesOnPath
    // handles by trying both directions.
    void AddPair(std::vector<Ref<Bar>> a, std::vector<Ref<Bar>> b, bool aMovable, bool bMovable) {
        for (auto& p : pairs)
            if (p.a.front().Get() == a.front().Get() && p.b.front().Get() == b.front().Get()) {
                p.aMovable |= aMovable;
                p.bMovable |= bMovable;
                return;
            }
        pairs.push_back({std::move(a), std::move(b), aMovable, bMovable});
    }
};

namespace {

// Listens to the contacts of one candy, line or obstacle for the attempt running now.
class ContactProbe : public engine::Component {
public:
    // Touching is for candies and drawn lines, whose contacts count as direct. Obstacle is for the
    // rest, which only report contacts with other obstacles.
    enum class Role { Touching, Obstacle };
    Role role = Role::Touching;
    // Shared ownership lets a probe on an object of the previous stage write into its own
    // attempt's log even after Start has made a new one.
    std::shared_ptr<AttemptRunner::Touches> log;

    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        Record(c.gameObject, c.rigidbody ? c.rigidbody->gameObject() : nullptr,
               c.rigidbody && c.rigidbody->bodyType() != engine::RigidbodyType2D::Static);
    }
    void OnTriggerEnter2D(engine::Collider2D* other) override {
        if (!other) return;
        // The body may sit on a parent of the collider that was hit, so the search goes upwards;
        // with no body the other side counts as unmovable.
        auto* body = other->gameObject()->GetComponentInParent<engine::Rigidbody2D>();
        Record(other->gameObject(), body ? body->gameObject() : nullptr,
               body && body->bodyType() != engine::RigidbodyType2D::Static);
    }

private:
    static bool IsCandyOrLine(const GameObject* o) {
        return o && (o->GetComponentInParent<Candy>() || o->GetComponentInParent<Line>());
    }
    // Sorts a contact into the log: a candy or line files the other side's Bars as direct, an
    // obstacle files a pair. Contacts with things that belong to no Bar are dropped.
    void Record(GameObject* other, GameObject* otherBody, bool otherMovable) {
        if (!log || !other) return;
        std::vector<Ref<Bar>> bars = BarsOf(other);
        if (otherBody && otherBody != other)
            for (auto& b : BarsOf(otherBody))
                if (!Touches::Has(bars, b.Get())) bars.push_back(b);
        if (bars.empty()) return;
        if (role == Role::Touching) {
            log->AddDirect(bars);
            return;
        }
        // The candy or line has its own probe for this contact; logging it here too would turn a
        // direct touch into a link between obstacles.
        if (IsCandyOrLine(other)) return;
        std::vector<Ref<Bar>> mine = BarsOf(gameObject());
        if (mine.empty()) return;
        auto* body = gameObject()->GetComponentInParent<engine::Rigidbody2D>();
        bool movable = body && body->bodyType() != engine::RigidbodyType2D::Static;
        // An obstacle driven by its own settings can push others even when its body is static or
        // missing, so the body type alone does not decide whether a side is movable.
        for (const auto& b : mine)
            if (const Bar* bar = b.Get(); bar && MovesByItself(*bar)) movable = true;
        for (const auto& b : bars)
            if (const Bar* bar = b.Get(); bar && MovesByItself(*bar)) otherMovable = true;
        log->AddPair(std::move(mine), std::move(bars), movable, otherMovable);
    }
    using Touches = AttemptRunner::Touches;
};

}  // namespace

// ---------------------------------------------------------------------------------------

StageSurvey StageSurvey::Take() {
    // Stays at its defaults (no candies, no ink) when no stage is loaded, so callers need no
    // separate error check before reading it.
    StageSurvey s;
    auto* gm = GameManager::Instance();
    GameSystem* gs = Stage();
    if (!gm || !gs) return s;
    for (auto& ref : gs->candyList)
        if (GameObject* c = ref.Get()) s.candies.push_back(c->transform()->position().xy());
    if (GameObject* ham = gs->HamOrigin.Get()) {
        GameObject* goal = ham->FindChild("Goal");
        // Without a child named "Goal" the hamster's origin stands in as the aim.
        s.goal = (goal ? goal : ham)->transform()->position().xy();
    }
    s.ink = gm->StageMaxDistance();
    s.pencils = gm->LineCount;
    if (auto* cam = engine::Camera::main()) {
        // orthographicSize is half the view's height: a size of 5 with an aspect of 0.5 gives a
        // view 5 wide and 10 high around the camera.
        const float h = cam->orthographicSize;
        const float w = h * cam->aspect();
        const Vec2 c = cam->transform()->position().xy();
        s.viewMin = c - Vec2(w, h);
        s.viewMax = c + Vec2(w, h);
    }
    for (auto& ref : gs->bars)
        if (Bar* b = ref.Get(); b && MovesByItself(*b)) s.selfMoving = true;
    if (Bar* hb = gs->HemBar(); hb && MovesByItself(*hb)) s.selfMoving = true;
    return s;
}

// Asks the scene as it is at this moment, so the answer holds only for the stage now loaded and
// for where its objects are now. Without a main camera no point qualifies.
bool StageSurvey::CanStartAt(Vec2 p) {
    auto* cam = engine::Camera::main();
    if (!cam) return false;
    const float h = cam->orthographicSize, w = h * cam->aspect();
    const Vec2 c = cam->transform()->position().xy();
    // Keeps 0.05 inside the edge: with a half width of 2.5, points up to 2.45 from the centre
    // pass.
    if (std::fabs(p.x - c.x) > w - 0.05f || std::fabs(p.y - c.y) > h - 0.05f) return false;
    if (engine::Collider2D* hit = engine::Physics2D::OverlapPoint(p)) {
        const GameObject* o = hit->gameObject();
        bool pencil = o && (o->name == "Pencil" || (o->parent() && o->parent()->name == "Pencil"));
        if (!pencil) return false;
    }
    // The interface is tested in screen space, so the world point has to go through the camera
    // first.
    engine::Vec3 screen = cam->WorldToScreenPoint(engine::Vec3(p.x, p.y, 0));
    return engine::EventSystem::RaycastAll(screen.xy()).empty();
}

// ---------------------------------------------------------------------------------------

AttemptRunner::AttemptRunner() = default;
AttemptRunner::~AttemptRunner() = default;

// Order matters: routines and popups of the old stage are stopped while it still exists, then it
// is replaced, and the state is set to WAIT only once the new stage has been initialised.
bool AttemptRunner::LoadFresh(int stage) {
    auto* gm = GameManager::Instance();
    if (!gm) return false;
    // The last attempt's result sequence (a delayed popup, an automatic restart) must not
    // reach into this one.
    gm->StopAllRoutines();
    CloseEveryPopup();
    engine::ScriptedInput::Clear();
    // Limits and rest times are measured in game seconds, so a time scale left by the last attempt
    // would stretch or shrink this one.
    engine::Time::timeScale = 1;
    // Tested before DeleteStage, so a missing template leaves the current stage standing.
    if (!GameManager::LoadStageTemplate(stage)) return false;
    gm->isHintShow = false;
    gm->DrawMode = false;
    gm->FailCount = 0;
    gm->DeleteStage();
    gm->StageInit(stage);
    gm->SetGameState(GAMESTATE::WAIT);
    if (UIInGame* hud = UIInGame::Current()) hud->Open();
    return gm->gameSystem.Get() != nullptr;
}

// Resets what the last attempt left, then loads, surveys, attaches probes, queues the input and
// sends the first event. On false nothing has been queued.
bool AttemptRunner::Start(int stage, const Attempt& attempt) {
    m_attempt = attempt;
    m_outcome = {};
    m_steps.clear();
    m_next = 0;
    m_decided = false;
    m_restSince = -1;
    m_sawCandyLow = false;
    m_blockedNoted = m_inkNoted = -1;
    m_probedLines = 0;
    m_touches = std::make_shared<Touches>();
    // A stroke cut off by the last attempt's end still holds the button.
    const bool held = engine::Input::GetMouseButton(0);
    if (!LoadFresh(stage)) return false;
    GameSystem* gs = Stage();
    // Positions are taken before any input is played; Decide later measures against them to tell
    // whether a candy or the hamster has moved.
    StageSurvey survey = StageSurvey::Take();
    m_selfMoving = survey.selfMoving;
    m_candyStart = survey.candies;
    if (GameObject* ham = gs->HamOrigin.Get()) m_hamsterStart = ham->transform()->position().xy();

    for (auto& ref : gs->candyList)
        if (GameObject* c = ref.Get()) {
            // Candies get probes even without recordTouches, because Step needs the thorn flag to
            // explain a failure.
            auto* p = c->AddComponent<ContactProbe>();
            p->log = m_touches;
        }
    if (attempt.recordTouches) {
        gs->gameObject()->ForEachInTree([&](GameObject* o) {
            // A body without a Bar is probed as well, since it can be a part of an obstacle
            // further up. Candies are excluded so that none of their parts acts as an obstacle.
            if (o->GetComponent<Bar>() || o->GetComponent<engine::Rigidbody2D>())
                if (!o->GetComponentInParent<Candy>() && !o->GetComponent<ContactProbe>()) {
                    auto* p = o->AddComponent<ContactProbe>();
                    p->role = ContactProbe::Role::Obstacle;
                    p->log = m_touches;
                }
        });
    }
    if (held) {
        // Releases the button first, then waits a frame. Stroke -1 makes AfterFrame ignore both
        // steps and makes PlayNext send the release without a position.
        m_steps.push_back({2, {}, -1});
        m_steps.push_back({3, {}, -1});
    }
    for (size_t i = 0; i < attempt.strokes.size(); ++i)
        QueueStroke(attempt.strokes[i], static_cast<int>(i));
    // The clock starts here, after loading, and the first event goes out at once; Step can
    // therefore inspect it on its first call.
    m_start = engine::Time::time;
    PlayNext();
    return true;
}

// Lays out one stroke as press, moves, release and an idle frame. Two points 0.5 apart give
// ceil(0.5 / 0.2) = 3 moves, so six steps between strokes' lifts. An empty stroke adds nothing.
void AttemptRunner::QueueStroke(const Stroke& s, int index) {
    if (s.empty()) return;
    if (!m_steps.empty() && m_steps.back().kind != 3)
        for (int i = 0; i < kLiftFrames; ++i) m_steps.push_back({3, s[0], index});
    m_steps.push_back({0, s[0], index});
    // A finger moves a limited way per frame: a long segment becomes several moves, so
    // that an obstacle in its way stops the line where it is, as it would for a player.
    for (size_t i = 1; i < s.size(); ++i) {
        const Vec2 a = s[i - 1], b = s[i];
        // At least one move, even when two points coincide, and k == n puts the last one on b.
        const int n = std::max(1, static_cast<int>(std::ceil(Vec2::Distance(a, b) / kFingerStep)));
        for (int k = 1; k <= n; ++k)
            m_steps.push_back({1, Vec2::Lerp(a, b, static_cast<float>(k) / n), index});
    }
    m_steps.push_back({2, s.back(), index});
    m_steps.push_back({3, s.back(), index});
}

// Consumes one step per call. An idle step uses up its frame without sending anything, which gives
// the game a frame to react to the release.
void AttemptRunner::PlayNext() {
    if (m_next >= m_steps.size()) return;
    const Step_& s = m_steps[m_next++];
    if (s.kind == 3) return;
    engine::InputEvent e;
    e.button = 0;
    e.position = s.world;
    e.inWorld = true;
    e.hasPosition = s.kind != 2 || s.stroke >= 0;
    e.type = s.kind == 0   ? engine::InputEvent::Type::MouseDown
             : s.kind == 1 ? engine::InputEvent::Type::MouseMove
                           : engine::InputEvent::Type::MouseUp;
    engine::ScriptedInput::Inject(e);
}

bool AttemptRunner::strokesDone() const { return m_next >= m_steps.size(); }

// Explains strokes that did not go as planned, using the game's state one frame after the input.
// It adds notes only and never decides the attempt.
void AttemptRunner::AfterFrame(const Step_& played) {
    GameSystem* gs = Stage();
    auto* gm = GameManager::Instance();
    if (!gs || !gm || played.stroke < 0) return;
    const std::string stroke = "stroke " + std::to_string(played.stroke + 1);
    // A press that left no active line was refused. The reason is found by elimination: pencils
    // first, then a collider at the point, and the interface when neither applies.
    if (played.kind == 0 && !gs->activeLine) {
        std::string why;
        if (gm->LineCount <= 0)
            why = "no pencil was left";
        else if (auto* hit = engine::Physics2D::OverlapPoint(played.world))
            why = "it starts on " + NameOfCollider(hit);
        else
            why = "it starts over the interface";
        m_outcome.strokeNotes.push_back(stroke + " could not start: " + why);
        m_inkNoted = played.stroke;  // nothing more to say about this stroke
        m_blockedNoted = played.stroke;
        return;
    }
    if (played.kind == 1 && gs->isCollision && m_blockedNoted != played.stroke) {
        m_blockedNoted = played.stroke;
        std::string by = "an obstacle";
        if (Line* line = gs->activeLine.Get(); line && line->hasPoints) {
            Vec2 last = line->GetActiveLastPos();
            Vec2 d = played.world - last;
            // Casts from the last point the line accepted to where the finger is now; what lies
            // between is what stopped it. If nothing is hit, the note keeps the general wording.
            auto hit = engine::Physics2D::Raycast(last, d, d.Length());
            if (hit) by = NameOfCollider(hit.collider);
        }
        m_outcome.strokeNotes.push_back(stroke + " was blocked by " + by);
    }
    // The line ended while the finger was still moving and the distance has reached the stage's
    // maximum. The noted index keeps the remaining moves of the stroke from repeating the message.
    if (played.kind == 1 && !gs->activeLine && m_inkNoted != played.stroke &&
        gs->CurrentDistance() >= gm->StageMaxDistance()) {
        m_inkNoted = played.stroke;
        m_outcome.strokeNotes.push_back("the ink ran out during " + stroke);
    }
}

// Continues where the last call stopped, so each place in the list is looked at once. Runs in
// every undecided Step, because lines appear while strokes are being played.
void AttemptRunner::ProbeNewLines() {
    GameSystem* gs = Stage();
    if (!gs) return;
    for (; m_probedLines < gs->lines.size(); ++m_probedLines)
        if (GameObject* l = gs->lines[m_probedLines].Get())
            if (l->GetComponent<Line>() && !l->GetComponent<ContactProbe>()) {
                auto* p = l->AddComponent<ContactProbe>();
                p->log = m_touches;
            }
}

// False for a stage with a self-moving obstacle, which leaves a clear, a failure or the time limit
// to end the attempt. Sleeping, static and inactive bodies do not count against rest.
bool AttemptRunner::AtRest() const {
    GameSystem* gs = Stage();
    if (!gs || m_selfMoving) return false;
    bool rest = true;
    gs->gameObject()->ForEachInTree([&](GameObject* o) {
        if (!rest || !o->activeInHierarchy()) return;
        auto* body = o->GetComponent<engine::Rigidbody2D>();
        if (!body || body->bodyType() != engine::RigidbodyType2D::Dynamic || !body->IsAwake())
            return;
        // Both limits must hold: a body drifting at 0.01 but turning at 5 degrees per second is
        // not at rest.
        if (body->velocity().Length() >= kRestSpeed || std::fabs(body->angularVelocity()) >= kRestSpin)
            rest = false;
    });
    return rest;
}

// Marks the attempt decided before looking at the stage, so that it also ends when the stage is
// gone; the measurements then keep their defaults.
void AttemptRunner::Decide(bool cleared, std::string end) {
    m_decided = true;
    m_outcome.cleared = cleared;
    m_outcome.seconds = engine::Time::time - m_start;
    m_outcome.end = std::move(end);
    GameSystem* gs = Stage();
    if (!gs) return;
    m_outcome.ink = gs->GetTotalDistance();
    if (gs->activeLine) m_outcome.ink = gs->CurrentDistance();
    if (GameObject* ham = gs->HamOrigin.Get())
        m_outcome.hamsterMoved =
            Vec2::Distance(ham->transform()->position().xy(), m_hamsterStart) > 0.05f;
    // Only while nothing has been released. The 0.05 tolerance lets a candy settle: a shift of
    // 0.03 is ignored, one of 0.06 is reported.
    if (!gs->isStart)
        for (size_t i = 0; i < gs->candyList.size() && i < m_candyStart.size(); ++i)
            if (GameObject* c = gs->candyList[i].Get())
                if (Vec2::Distance(c->transform()->position().xy(), m_candyStart[i]) > 0.05f)
                    m_outcome.candyMovedUnreleased = true;
    if (m_attempt.recordTouches) m_outcome.touched = CollectTouches();
}

// Spreads outwards from the direct touches. With direct {0} and one contact a {1}, b {0} where b
// is movable, obstacle 1 becomes Moved in the first round and the second round finds nothing new.
// An index outside count throws through at().
std::vector<OnPath> ObstaclesOnPath(size_t count, const std::vector<int>& direct,
                                    const std::vector<ObstacleContact>& contacts) {
    std::vector<OnPath> on(count, OnPath::No);
    for (int i : direct) on.at(static_cast<size_t>(i)) = OnPath::Direct;
    auto meets = [&](const std::vector<int>& side) {
        for (int i : side)
            if (on.at(static_cast<size_t>(i)) != OnPath::No) return true;
        return false;
    };
    // Repeats because a contact skipped early can qualify once a later one has put its other side
    // on the path. Each further round needs a new mark, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& c : contacts)
            for (int side = 0; side < 2; ++side) {
                const auto& mover = side ? c.b : c.a;
                const auto& moved = side ? c.a : c.b;
                // Movability is asked of the side already on the path: a fixed wall that the candy
                // hit does not bring in whatever leans on it.
                if (!(side ? c.aMovable : c.bMovable) || !meets(moved)) continue;
                for (int i : mover)
                    if (on.at(static_cast<size_t>(i)) == OnPath::No) {
                        on[static_cast<size_t>(i)] = OnPath::Moved;
                        grew = true;
                    }
            }
    }
    return on;
}

// Turns references into small indices, lets ObstaclesOnPath work on those, and maps the result
// back to names. Must run while the stage still exists, since the names are read from its objects.
std::vector<TouchedObstacle> AttemptRunner::CollectTouches() const {
    std::vector<const Bar*> bars;
    auto index = [&](const Ref<Bar>& r) {
        const Bar* b = r.Get();
        // An obstacle destroyed during the attempt has no object to name, so group leaves it out.
        if (!b) return -1;
        for (size_t i = 0; i < bars.size(); ++i)
            if (bars[i] == b) return static_cast<int>(i);
        bars.push_back(b);
        return static_cast<int>(bars.size() - 1);
    };
    auto group = [&](const std::vector<Ref<Bar>>& side) {
        std::vector<int> out;
        for (const auto& r : side)
            if (int i = index(r); i >= 0) out.push_back(i);
        return out;
    };
    std::vector<int> direct = group(m_touches->direct);
    std::vector<ObstacleContact> contacts;
    for (const auto& p : m_touches->pairs)
        contacts.push_back({group(p.a), group(p.b), p.aMovable, p.bMovable});
    // The size of bars is final only after all groups have been converted, because index adds
    // unknown ones as it goes.
    const std::vector<OnPath> on = ObstaclesOnPath(bars.size(), direct, contacts);
    std::vector<TouchedObstacle> out;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (on[i] == OnPath::No) continue;
        const Bar* b = bars[i];
        out.push_back({std::string(BarTypeName(b->barType)), b->gameObject()->name,
                       PathOf(b->gameObject()), on[i] == OnPath::Direct});
    }
    return out;
}

bool AttemptRunner::Step() {
    if (m_decided) return true;
    auto* gm = GameManager::Instance();
    GameSystem* gs = Stage();
    if (!gm || !gs) {
        Decide(false, "the stage went away");
        return true;
    }
    // m_next already points past the step sent last time, so the one to judge is at m_next - 1.
    if (m_next > 0) AfterFrame(m_steps[m_next - 1]);
    ProbeNewLines();
    const double now = engine::Time::time - m_start;
    // Remembered rather than tested at the end, because the failure may be announced some frames
    // after the candy went low. With under at -6, anything below -5.5 counts.
    for (auto& ref : gs->candyList)
        if (GameObject* c = ref.Get())
            if (c->activeSelf() && c->transform()->localPosition().y < gs->under + 0.5f)
                m_sawCandyLow = true;

    const GAMESTATE s = gm->GameState();
    // Tested before the time limit, so a clear in the frame in which time runs out still counts.
    if (s == GAMESTATE::WIN) {
        Decide(true, "cleared in " + Seconds(now));
        return true;
    }
    if (s == GAMESTATE::DIE) {
        // The state does not say why the attempt failed, so the reason comes from what was seen on
        // the way, with a low candy taking precedence over a thorn.
        std::string why = m_sawCandyLow       ? "a candy fell below the view"
                          : m_touches->thorn ? "a candy touched a thorn"
                          : gm->LineCount == 0 && !gs->isEndWait
                              ? "the candies came to rest away from the goal"
                              : "the attempt failed";
        Decide(false, why);
        return true;
    }
    if (now > m_attempt.limit) {
        Decide(false, "not cleared within " + Seconds(m_attempt.limit));
        return true;
    }
    if (strokesDone() && !gs->activeLine) {
        if (AtRest()) {
            // Rest must be unbroken: resting from 3.0 s ends the attempt at 5.0 s, but a push at
            // 4.5 s clears the mark and the two seconds start over.
            if (m_restSince < 0) m_restSince = now;
            if (now - m_restSince >= kRestDecide) {
                Decide(false, "the candies came to rest away from the goal");
                return true;
            }
        } else {
            m_restSince = -1;
        }
    }
    // Reached only while undecided, so no input is sent into a finished attempt.
    PlayNext();
    return false;
}

}  // namespace Velmora
