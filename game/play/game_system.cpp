/*
 * Runs one stage from its assembly to the end of an attempt. Init must come first: it collects the
 * candies and bars, places the goal and loads the prefabs that the other methods use. Update then
 * drives the timers, the end wait, the fall checks and the drawing, in that order. Drawing passes
 * the pointer to StartStroke, ContinueStroke and EndStroke, which share activeLine, colliderLine
 * and the ink counts. The first finished stroke asks GameManager to start the game, and the one
 * that uses the last pencil arms the end wait, which leads to a bonus offer or a retry.
 */
#include "game/play/game_system.h"

#include <algorithm>
#include <cmath>

#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/capsule_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_material2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "game/flow/game_manager.h"
#include "game/objects/bar.h"
#include "game/objects/candy.h"
#include "game/play/hint_line.h"
#include "game/play/line.h"
#include "game/play/pointer.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_bonus.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace Velmora {

using engine::GameObject;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::Vec2;
using engine::Vec3;

namespace {

// Null means there is no record to go by: ShowHint then shows nothing and GameReset leaves the ink
// and pencil limits as they are.
const StageData* CurrentRecord() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    if (!gm || !dm || !dm->StageDataStorage()) return nullptr;
    return dm->StageDataStorage()->GetStageData(gm->StageNum());
}

Rigidbody2D* BodyOf(GameObject* go) {
    return go ? go->GetComponent<Rigidbody2D>() : nullptr;
}

// Matches the marker object itself or a direct child of it, not deeper ones. StartStroke and
// ContinueStroke ask here because the marker does not count as an obstacle to a stroke.
bool IsPencilCollider(const engine::Collider2D* c) {
    if (!c) return false;
    GameObject* go = c->gameObject();
    if (go->name == "Pencil") return true;
    return go->parent() && go->parent()->name == "Pencil";
}

}  // namespace

// The object lists, prefabs and counters are left out, because Init or play fills them. HamOrigin
// may stay unset: Init then looks for "HAMSTER".
void GameSystem::Describe(engine::Fields<GameSystem>& f) {
    f("StageType", &GameSystem::StageType)("HamOrigin", &GameSystem::HamOrigin)(
        "boxObject", &GameSystem::boxObject)("tipKey", &GameSystem::tipKey)(
        "tutorialHand", &GameSystem::tutorialHand);
}

bool GameSystem::IsAuthoringScene() {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s && s->name() == kAuthoringScene;
}

Bar* GameSystem::HemBar() const {
    return m_hemBar.Get();
}

void GameSystem::SetHemBar(Bar* bar) {
    m_hemBar = bar;
}

UIInGame* GameSystem::Hud() const {
    return UIInGame::Current();
}

void GameSystem::SetCandyMaterial(GameObject* candy) {
    auto* body = BodyOf(candy);
    auto material = Library::LoadCached<engine::PhysicsMaterial2D>("Mat/Candy");
    if (!body || !material) return;
    // The body's material is the one of every collider it carries.
    for (engine::Collider2D* c : body->attachedColliders()) c->SetSharedMaterial(material);
    // These go to the shared material, not to one candy, so every collider that uses it gets the
    // same bounce and friction.
    material->SetBounciness(GameManager::candyBound);
    material->SetFriction(GameManager::candyFriction);
}

// The steps depend on their order. The managers come first, since the candy count, the touch flag
// and the stage record need them; ShowHint comes last, since it needs the hint prefab and an
// emptied hintLines.
void GameSystem::Init() {
    const bool authoring = IsAuthoringScene();
    GameObject* root = gameObject();
    auto* gm = GameManager::Instance();

    // 1. The authoring scene has no start-up scene that would create the managers.
    if (authoring) {
        Library::ResourceManager::Create();
        GameManager::Create();
        UserManager::Create();
        SoundManager::Create();
        // gm may have been null when it was read above; without this second read the clear count
        // and IsTouchable would then not be set below.
        gm = GameManager::Instance();
    }
    // 2.
    pointerId = 0;
    // 3.
    UpdateFallLimit();
    // 4.-6.
    candyList.clear();
    // Parallel to candyList: entry i is the home position of candy i. Code that adds or removes a
    // candy must change both lists.
    candyPostions.clear();
    for (Candy* c : root->GetComponentsInChildren<Candy>()) candyList.push_back(c->gameObject());
    for (auto& ref : candyList) {
        GameObject* candy = ref.Get();
        if (auto* c = candy->GetComponent<Candy>()) c->Init();
        SetCandyMaterial(candy);
        candyPostions.push_back(candy->transform()->localPosition());
    }
    if (gm) gm->GameClearCount = static_cast<int>(candyList.size());
    // 7.
    linePrefab = Library::LoadCached<engine::Prefab>("Prefab/LinePol");
    lineCollider = Library::LoadCached<engine::Prefab>("Prefab/LinePol1");
    lineHint = Library::LoadCached<engine::Prefab>("Prefab/LineHint");
    // 8. Hint lines left in the template by authoring.
    for (HintLine* h : root->GetComponentsInChildren<HintLine>(true))
        if (h->gameObject() != root) engine::DestroyImmediate(h->gameObject());
    // 9.
    lineParent = root->transform();
    barParent = root->FindChild("Bars");
    // 10.
    if (!HamOrigin) HamOrigin = root->FindChild("HAMSTER");
    GameObject* ham = HamOrigin.Get();
    if (ham) {
        if (auto* cap = ham->GetComponent<engine::CapsuleCollider2D>())
            engine::DestroyImmediate(cap);
        // Taken here, before play can move the group, so that GameReset can put a RIGID group back
        // with SetObj.
        HamOriginData = OriginData();
        HamOriginData.SetData(ham);
        if (GameObject* center = ham->FindChild("Center")) engine::DestroyImmediate(center);
    }
    // 11. Goal placement under "HAMSTER".
    if (GameObject* hamster = root->FindChild("HAMSTER")) {
        // The new goal takes the local position of the placeholder it replaces, searched in the
        // order Hem01(Clone), Hem_N01(Clone), Goal. The local position carries over because the
        // new goal hangs under the same parent.
        Vec3 goalPos;
        if (GameObject* p = hamster->FindChild("Hem01(Clone)")) {
            goalPos = p->transform()->localPosition();
            engine::DestroyImmediate(p);
        } else if (GameObject* p2 = hamster->FindChild("Hem_N01(Clone)")) {
            goalPos = p2->transform()->localPosition();
            engine::DestroyImmediate(p2);
        } else if (GameObject* g = hamster->FindChild("Goal")) {
            goalPos = g->transform()->localPosition();
            engine::DestroyImmediate(g);
            // DestroyImmediate has already taken the first Goal out, so the same search now finds
            // a second one if there is one.
            if (GameObject* g2 = hamster->FindChild("Goal")) engine::DestroyImmediate(g2);
        }
        if (auto goalTemplate = Library::LoadCached<engine::Prefab>("Prefab/Goal2")) {
            GameObject* goal = engine::Instantiate(goalTemplate->root.get(), hamster->transform());
            goal->name = "Goal";
            goal->transform()->SetLocalPosition(goalPos);
        }
        // 12. The obstacle carried by the hamster group.
        m_hemBar = nullptr;
        // A child named Bar gets a Bar component if it has none. MoveBar counts only when it
        // already has the component, and its type is forced to MOVE_STICK_RL before Init. With
        // neither, m_hemBar stays null.
        if (GameObject* hb = hamster->FindChild("Bar")) {
            Bar* bar = hb->GetComponent<Bar>();
            if (!bar) bar = hb->AddComponent<Bar>();
            m_hemBar = bar;
            bar->isActive = true;
            bar->Init();
            bar->SetBasic();
        } else if (GameObject* mb = hamster->FindChild("MoveBar")) {
            if (Bar* bar = mb->GetComponent<Bar>()) {
                m_hemBar = bar;
                bar->isActive = true;
                bar->barType = BarType::MOVE_STICK_RL;
                bar->Init();
                bar->SetBasic();
            }
        }
    }
    // 13.
    lines.clear();
    bars.clear();
    if (GameObject* bp = barParent.Get())
        for (Bar* b : bp->GetComponentsInChildren<Bar>()) bars.push_back(b);
    for (size_t i = 0; i < bars.size(); ++i) {
        Bar* b = bars[i].Get();
        if (!b) continue;
        b->Init();
        b->SetBasic();
        // The authoring scene leaves this step out; SetBar and SetMoveBar switch the movement by
        // game state instead.
        if (!authoring) b->BarMove(true);
    }
    // 14.
    isStart = false;
    totalDistance = 0;
    if (gm) gm->IsTouchable = true;
    // 15.
    if (GameObject* rect = root->FindChild("DrawRect")) {
        boxObject = rect;
        // The child's -39 puts it just in front of the rectangle, and both stay in front of a
        // ThemeBackdrop at its default of -100.
        if (auto* sr = rect->GetComponent<engine::SpriteRenderer>()) sr->sortingOrder = -40;
        if (!rect->children().empty())
            if (auto* sr2 = rect->children()[0]->GetComponent<engine::SpriteRenderer>())
                sr2->sortingOrder = -39;
    }
    // 16.
    if (GameObject* p = root->FindChild("Pencil")) {
        pencil = p;
        _pencilPosition = p->transform()->localPosition();
    }
    // 17.
    if (authoring)
        if (UIInGame* hud = Hud()) hud->Open();
    // 18.
    hintLines.clear();
    ShowHint();
}

// Erases a destroyed candy and its position at the same index, then scans again from the start,
// because the later entries have moved down. With A, a dead entry and C, index 1 goes from both
// lists and C becomes entry 1 with its own position.
void GameSystem::PruneCandies() {
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = 0; i < candyList.size(); ++i)
            if (!candyList[i]) {
                candyList.erase(candyList.begin() + static_cast<long>(i));
                if (i < candyPostions.size())
                    candyPostions.erase(candyPostions.begin() + static_cast<long>(i));
                removed = true;
                break;
            }
    }
}

void GameSystem::PruneBars() {
    std::erase_if(bars, [](const engine::Ref<Bar>& b) { return !b; });
}

// Does nothing until a line exists. The lists are pruned before GameClearCount is set, so
// destroyed candies do not count towards it.
void GameSystem::GameStart() {
    if (lines.empty()) return;
    auto* gm = GameManager::Instance();
    if (gm) gm->IsTouchable = true;
    PruneCandies();
    PruneBars();
    if (gm) gm->GameClearCount = static_cast<int>(candyList.size());
    for (auto& ref : candyList) {
        if (auto* body = BodyOf(ref.Get())) {
            body->SetBodyType(RigidbodyType2D::Dynamic);
            body->SetMass(GameManager::candyMass);
            // Continuous detection tests the path between two physics steps, so a fast candy does
            // not slip through a thin line.
            body->SetCollisionDetectionMode(engine::CollisionDetectionMode2D::Continuous);
        }
    }
    if (Bar* hb = m_hemBar.Get()) hb->GameStart();
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) b->GameStart();
    for (size_t i = 0; i < lines.size(); ++i)
        if (GameObject* l = lines[i].Get())
            if (Line* line = l->GetComponent<Line>()) line->LineStart();
    isStart = true;
    if (StageType == STAGE_TYPE::RIGID)
        if (auto* body = BodyOf(HamOrigin.Get())) body->SetBodyType(RigidbodyType2D::Dynamic);
}

void GameSystem::GameReset() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    gm->SetGameState(GAMESTATE::WAIT);
    gm->CurrentClearCount = 0;
    if (const StageData* rec = CurrentRecord()) {
        // star3 serves as the ink limit and drawcount as the number of pencils.
        gm->SetStageMaxDistance(rec->star3);
        gm->LineCount = rec->drawcount;
    }
    for (size_t i = 0; i < candyList.size(); ++i) {
        GameObject* candy = candyList[i].Get();
        if (!candy) continue;
        if (auto* body = BodyOf(candy)) body->SetBodyType(RigidbodyType2D::Static);
        if (i < candyPostions.size()) candy->transform()->SetLocalPosition(candyPostions[i]);
        candy->transform()->SetLocalRotation(0);
        if (auto* c = candy->GetComponent<Candy>()) c->Init();
    }
    for (auto& l : lines)
        if (GameObject* go = l.Get()) engine::DestroyImmediate(go);
    lines.clear();
    activeLine = nullptr;
    colliderLine = nullptr;
    isCollision = false;
    totalDistance = 0;
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) b->ResetBar();
    if (Bar* hb = m_hemBar.Get()) hb->ResetBar();
    if (GameObject* p = pencil.Get()) p->transform()->SetLocalPosition(_pencilPosition);
    isStart = false;
    if (StageType == STAGE_TYPE::RIGID) {
        if (auto* body = BodyOf(HamOrigin.Get())) body->SetBodyType(RigidbodyType2D::Static);
        HamOriginData.SetObj(HamOrigin.Get());
    }
    if (UIInGame* hud = Hud()) hud->Open();
}

void GameSystem::AddCandy(GameObject* candy) {
    if (!candy) return;
    candyList.push_back(candy);
    if (auto* c = candy->GetComponent<Candy>()) c->Init();
    SetCandyMaterial(candy);
    candyPostions.push_back(candy->transform()->localPosition());
    if (auto* gm = GameManager::Instance()) gm->GameClearCount = static_cast<int>(candyList.size());
}

void GameSystem::AddBar(Bar* bar) {
    if (!bar) return;
    bars.push_back(bar);
    bar->Init();
    bar->SetBasic();
}

void GameSystem::RemoveBar(Bar* bar) {
    for (auto it = bars.begin(); it != bars.end(); ++it)
        if (it->Get() == bar) {
            // erase invalidates the iterator, so the loop must stop here. The bar object itself is
            // not destroyed.
            bars.erase(it);
            return;
        }
}

void GameSystem::SetBar() {
    PruneBars();
    auto* gm = GameManager::Instance();
    // Bars are told to move only in GAMEWAIT; in another state, or without a manager, BarMove gets
    // false.
    bool move = gm && gm->GameState() == GAMESTATE::GAMEWAIT;
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) {
            b->Init();
            b->BarMove(move);
        }
}

void GameSystem::SetMoveBar() {
    PruneBars();
    auto* gm = GameManager::Instance();
    bool move = gm && gm->GameState() == GAMESTATE::GAMEWAIT;
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) b->BarMove(move);
}

void GameSystem::ShowPencil(bool isShow) {
    if (GameObject* p = pencil.Get()) p->SetActive(isShow);
}

// Candies and bars stay as they are, unlike in GameReset. cb runs last, when the lines are gone,
// and also when there were none.
void GameSystem::ClearLines(std::function<void()> cb) {
    for (auto& l : lines)
        if (GameObject* go = l.Get()) engine::DestroyImmediate(go);
    lines.clear();
    activeLine = nullptr;
    colliderLine = nullptr;
    totalDistance = 0;
    if (cb) cb();
}

// The authoring scene shows the hints regardless; in play the record must have isHint 1 or the
// manager must have isHintShow set.
void GameSystem::ShowHint() {
    const StageData* rec = CurrentRecord();
    if (!rec) return;
    if (!IsAuthoringScene()) {
        auto* gm = GameManager::Instance();
        if (rec->isHint != 1 && !(gm && gm->isHintShow)) return;
    }
    for (const auto& poly : *rec->points) ShowHintLine(poly);
}

void GameSystem::ShowHintLine(const std::vector<Vec2>& points) {
    if (!lineHint) return;
    GameObject* go = engine::Instantiate(lineHint->root.get(), gameObject()->transform());
    if (HintLine* h = go->GetComponent<HintLine>()) h->SetRenderer(points);
    hintLines.push_back(go);
}

void GameSystem::ClearHintLIne(std::function<void()> cb) {
    for (auto& h : hintLines)
        if (GameObject* go = h.Get()) engine::DestroyImmediate(go);
    hintLines.clear();
    if (cb) cb();
}

void GameSystem::Die() {
    if (Bar* hb = m_hemBar.Get()) hb->StopBar();
    for (auto& ref : candyList) {
        GameObject* candy = ref.Get();
        // A candy that reached home is inactive, so it is skipped and does not break.
        if (!candy || !candy->activeSelf()) continue;
        if (auto* c = candy->GetComponent<Candy>()) c->DIe();
        if (auto* body = BodyOf(candy)) body->SetBodyType(RigidbodyType2D::Static);
    }
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) b->StopBar();
    for (size_t i = 0; i < lines.size(); ++i)
        if (GameObject* l = lines[i].Get())
            if (Line* line = l->GetComponent<Line>()) line->StopLine();
}

// The same stop as in Die, except that the candies are left alone: they neither break nor turn
// static.
void GameSystem::Clear() {
    if (Bar* hb = m_hemBar.Get()) hb->StopBar();
    for (size_t i = 0; i < bars.size(); ++i)
        if (Bar* b = bars[i].Get()) b->StopBar();
    for (size_t i = 0; i < lines.size(); ++i)
        if (GameObject* l = lines[i].Get())
            if (Line* line = l->GetComponent<Line>()) line->StopLine();
}

// ---------------------------------------------------------------------------------------
// Per frame: the pencil marker timer, the end wait, the fall checks, then drawing.

void GameSystem::Update() {
    PencilTimer();
    EndWait();
    // The authoring scene's tools run before the falls and drawing; they may end the frame.
    const bool authoring = IsAuthoringScene();
    if (authoring && !AuthoringTools()) return;
    FallChecks();
    if (authoring) PickAndDrag();
    Drawing();
}

void GameSystem::PencilTimer() {
    if (pencilTime == 0) return;
    pencilTime -= engine::Time::deltaTime;
    if (pencilTime <= 0) {
        pencilTime = 0;
        if (UIInGame* hud = Hud()) hud->SetEnablePencilObj(false);
    }
}

// Works in phases over many frames, and only in the GAME state: first kRestTime of rest, then
// kCountdownTime on the HUD, then the outcome. A frame without rest pauses the first timer but
// does not start it over, so the outcome comes 7 + 3 = 10 seconds after the last pencil at the
// earliest.
void GameSystem::EndWait() {
    auto* gm = GameManager::Instance();
    if (!isEndWait || !gm || gm->GameState() != GAMESTATE::GAME) return;
    const float dt = engine::Time::deltaTime;
    if (candyWaitTime > 0) {
        if (!candyList.empty()) {
            bool atRest = false;
            for (auto& ref : candyList) {
                // A candy that is home is hidden with the velocity it arrived with: it rests.
                GameObject* candy = ref.Get();
                auto* body = BodyOf(candy);
                atRest =
                    !body || !candy->activeInHierarchy() || body->velocity().Length() < kRestSpeed;
            }
            if (atRest) {
                candyWaitTime -= dt;
                if (candyWaitTime <= 0) {
                    endCountTime = kCountdownTime;
                    candyWaitTime = 0;
                }
            }
        }
        return;
    }
    UIInGame* hud = Hud();
    if (endCountTime > 0) {
        if (hud) hud->SetEndCountObj(true);
        endCountTime -= dt;
        if (endCountTime <= 0) {
            endCountTime = 0;
            if (hud) hud->SetEndCountObj(false);
        }
        // Whole seconds, rounded down: 2.98 shows 2 and 0.4 shows 0. The clamp above keeps the
        // last frame from showing -1.
        if (hud) hud->SetEndCount(static_cast<int>(std::floor(endCountTime)));
        return;
    }
    // Cleared before the branches, so the outcome is decided once. isBonus means the extra line
    // was already granted, so running out again leads to a retry without a new offer.
    isEndWait = false;
    if (IsAuthoringScene()) {
        GameReset();
    } else if (isBonus) {
        gm->GameRetry();
    } else {
        auto* ui = UIManager::Instance();
        UIBonus* bonus = ui ? ui->uiBonus.Get() : nullptr;
        if (bonus) {
            bonus->Open();
            // The callback holds a Ref instead of this, because the stage may be destroyed while
            // the popup is open; the answer is then dropped.
            bonus->endCallback = [self = engine::Ref<GameSystem>(this)](bool ok) {
                if (GameSystem* gs = self.Get()) gs->BonusResult(ok);
            };
        } else {
            // Without the offer there is nothing to wait for: the attempt has failed.
            gm->GameRetry();
        }
    }
}

void GameSystem::BonusResult(bool accepted) {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    if (!accepted) {
        gm->GameRetry();
        return;
    }
    isBonus = true;
    gm->LineCount += 1;
    // With the spent ink back at 0 the extra line has the full limit. When it is finished,
    // EndStroke arms the end wait again.
    totalDistance = 0;
    if (UIInGame* hud = Hud()) {
        hud->SetPencil(gm->LineCount);
        hud->SetGauge(1);
    }
}

void GameSystem::FallChecks() {
    auto* gm = GameManager::Instance();
    if (!gm || gm->GameState() > GAMESTATE::WAIT) return;
    const bool authoring = IsAuthoringScene();
    for (auto& ref : candyList) {
        GameObject* candy = ref.Get();
        if (!candy) continue;
        if (candy->transform()->localPosition().y < under) {
            if (authoring)
                GameReset();
            else if (gm->DrawMode)
                gm->GameRetryImediate();
            else
                gm->GameRetryNoDelay();
            // The restart may change candyList under the loop, and one lost candy is enough, so
            // the check ends here.
            return;
        }
    }
    if (StageType == STAGE_TYPE::RIGID)
        if (GameObject* ham = HamOrigin.Get())
            if (ham->transform()->localPosition().y < kRigidFallLimit) {
                if (authoring)
                    GameReset();
                else
                    gm->GameRetryNoDelay();
            }
}

using play::ReadPointer;
using play::ToWorld;

void GameSystem::UpdateFallLimit() {
    // One unit below the bottom edge of the view.
    if (auto* cam = engine::Camera::main()) {
        Vec3 w = cam->ScreenToWorldPoint(
            Vec3(0, -0.5f * static_cast<float>(engine::Screen::height()), 0));
        under = w.y * 0.5f - 1.0f;
    }
}

void GameSystem::Drawing() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    const bool authoring = IsAuthoringScene();
    GAMESTATE s = gm->GameState();
    if (s > GAMESTATE::WAIT || (authoring && s == GAMESTATE::WAIT)) return;
    if (!gm->IsTouchable || !gameObject()->activeInHierarchy()) return;

    play::Pointer p = ReadPointer();
    pointerId = p.id;
    Vec2 world = ToWorld(p.screen);
    if (p.down) StartStroke(world);
    if (!activeLine) return;
    // One frame can start, extend and end a stroke. Extending comes before ending, so the last
    // pointer position still counts.
    ContinueStroke(world);
    if (!activeLine) return;
    if (p.up || currentDistance >= gm->StageMaxDistance()) EndStroke(world);
}

void GameSystem::StartStroke(Vec2 world) {
    auto* gm = GameManager::Instance();
    const bool authoring = IsAuthoringScene();
    // A ray of length 0 asks for a collider at the point itself.
    engine::Collider2D* atPoint = engine::Physics2D::Raycast(world, Vec2(0, 0), 0).collider;
    if (engine::EventSystem::IsPointerOverGameObject(pointerId)) return;
    bool start = false;
    // A stroke needs a pencil and a free point. With a pencil but a blocked point the HUD shows a
    // popup; without a pencil the marker comes up for kPencilMarkerTime. The authoring scene skips
    // both notices.
    if (gm->LineCount > 0) {
        if (!atPoint || IsPencilCollider(atPoint)) {
            start = true;
        } else if (!authoring) {
            if (UIInGame* hud = Hud()) hud->SetPopup();
        }
    } else if (!authoring) {
        if (UIInGame* hud = Hud()) hud->SetEnablePencilObj(true);
        pencilTime = kPencilMarkerTime;
    }
    if (!start || !linePrefab) return;
    if (!authoring)
        if (UIInGame* hud = Hud()) hud->OnStrokeStarted();
    GameObject* go = engine::Instantiate(linePrefab->root.get(), lineParent.Get());
    go->name = "active";
    activeLine = go->GetComponent<Line>();
    lines.push_back(go);
    // Gives the line its first point, from which ContinueStroke, called right after in the same
    // frame, measures on.
    if (Line* l = activeLine.Get()) l->UpdateLIne(world);
}

void GameSystem::RemoveIndicator() {
    Line* ind = colliderLine.Get();
    isCollision = false;
    if (ind) {
        GameObject* go = ind->gameObject();
        // Taken out of lines first, so that GetLIneCount and GameStart no longer see the indicator
        // as a line.
        std::erase_if(lines, [go](const engine::Ref<GameObject>& r) { return r.Get() == go; });
        ind->EndColliderLine();
    }
    colliderLine = nullptr;
}

// Extends the line from its last point towards the pointer if the way is clear, or else leaves it
// alone and draws the indicator. Expects a live activeLine and a GameManager, both of which
// Drawing checks.
void GameSystem::ContinueStroke(Vec2 p) {
    auto* gm = GameManager::Instance();
    Line* line = activeLine.Get();
    Vec2 last = line->GetActiveLastPos();
    Vec2 delta = p - last;
    float len = delta.Length();
    Vec2 dir = delta.Normalized();
    // However far one move reaches, the line grows only as far as the ink goes.
    const float inkLeft = gm->StageMaxDistance() - totalDistance - line->distance;
    // With a limit of 20, 12 spent earlier and 5 in this line, 3 are left. A move of 4 is then cut
    // to 3, and currentDistance is set to exactly 20, which makes Drawing end the stroke.
    const bool inkEnds = len > inkLeft;
    if (inkEnds) len = std::max(0.0f, inkLeft);
    // Testing the whole segment, not just its end, catches a thin obstacle that a quick move jumps
    // over.
    engine::Collider2D* hit = engine::Physics2D::Raycast(last, dir, len).collider;
    bool clear = !hit || IsPencilCollider(hit);
    bool stillBlocked = false;
    if (clear && isCollision) {
        // hit may be the pencil marker, which counts as clear above. Once a stroke is blocked,
        // though, the ray must be free of the marker too before the indicator goes and the line
        // grows again.
        if (engine::Physics2D::Raycast(last, dir, len).collider)
            stillBlocked = true;
        else
            RemoveIndicator();
    }
    if (clear && !stillBlocked) {
        if (inkEnds) {
            line->EndAt(last + dir * len);
            currentDistance = gm->StageMaxDistance();
        } else {
            line->UpdateLIne(p);
            currentDistance = totalDistance + line->distance;
        }
    } else {
        isCollision = true;
        if (!colliderLine && lineCollider) {
            GameObject* go = engine::Instantiate(lineCollider->root.get(), lineParent.Get());
            go->name = "collider";
            colliderLine = go->GetComponent<Line>();
            // Kept in the list so that ClearLines and GameReset destroy it along with the drawn
            // lines.
            lines.push_back(go);
            if (Line* ind = colliderLine.Get()) ind->ColliderLine(last);
        }
        // The indicator runs from the point where the block began to the pointer; the active line
        // does not grow, so no ink is spent.
        if (Line* ind = colliderLine.Get()) ind->ColliderLine(p);
    }
    if (UIInGame* hud = Hud()) hud->SetGauge(1.0f - currentDistance / gm->StageMaxDistance());
}

void GameSystem::EndStroke(Vec2 p) {
    auto* gm = GameManager::Instance();
    Line* line = activeLine.Get();
    if (isCollision) {
        Vec2 last = line->GetActiveLastPos();
        Vec2 dir = (p - last).Normalized();
        if (engine::Physics2D::Raycast(last, dir, 1000).collider && colliderLine) RemoveIndicator();
    }
    line->EndLine();
    // A stroke that used the ink up leaves none, whatever the rounding of its length.
    totalDistance = currentDistance >= gm->StageMaxDistance() ? gm->StageMaxDistance()
                                                              : totalDistance + line->distance;
    activeLine = nullptr;
    // Kept in s because the checks below go by the state in which the stroke was drawn. A stroke
    // in LINE costs no pencil and does not start the game.
    GAMESTATE s = gm->GameState();
    if (s != GAMESTATE::LINE) gm->LineCount -= 1;
    if (IsAuthoringScene()) RememberLine(line, s != GAMESTATE::LINE);
    UIInGame* hud = Hud();
    if (gm->LineCount == 0) {
        ClearHintLIne(nullptr);
        ShowPencil(false);
        if (!IsAuthoringScene()) {
            if (hud) hud->HideHintText();
            isEndWait = true;
            endCountTime = kCountdownTime;
            candyWaitTime = kRestTime;
        }
    }
    if (hud) hud->SetPencil(gm->LineCount);
    // isStart, set by GameStart, keeps later strokes from starting the game again. The stroke is
    // already in lines, without which GameSystem::GameStart does nothing.
    if (!isStart && s != GAMESTATE::LINE) gm->GameStart();
}

}  // namespace Velmora
