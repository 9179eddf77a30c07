// GameSystem's authoring tools: the per-frame tools of the authoring scene (point, box,
// picking and dragging), undo, the stage-table export, the capture switch and the layout
// save.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "game/flow/game_manager.h"
#include "game/objects/bar.h"
#include "game/play/game_system.h"
#include "game/play/line.h"
#include "game/play/pointer.h"
#include "game/play/stage_layout.h"
#include "library/resource_manager.h"
#include "ui/ui_in_game.h"

namespace Velmora {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Collider objects the picker hands over to their parent: parts of an obstacle or of the
// hamster group.
constexpr std::string_view kPickParent[] = {"Hem01(Clone)", "Hem_N01(Clone)", "Bar",
                                            "B6",           "wall",           "Cross_Static",
                                            "block_spring_b0", "CannonAnchor"};

// Climbs the parent chain from go, so an object counts as within itself, and a null go gives
// false.
bool Within(const GameObject* go, const GameObject* root) {
    for (; go; go = go->parent())
        if (go == root) return true;
    return false;
}

// The whole name has to match, case included: "Bar" hands over to its parent, "Bar(Clone)" does
// not.
bool PicksParent(std::string_view name) {
    return std::find(std::begin(kPickParent), std::end(kPickParent), name) !=
           std::end(kPickParent);
}

// A rectangle smaller than this across (a click without a drag) is no rectangle.
constexpr float kMinRect = 0.1f;

float Hundredths(float v) {
    return static_cast<float>(std::round(static_cast<double>(v) * 100.0) / 100.0);
}

// Null when either manager is missing or the table has no record for the current stage number, so
// callers have to check.
const StageData* CurrentRecord() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    if (!gm || !dm) return nullptr;
    return dm->StageDataStorage()->GetStageData(gm->StageNum());
}

// Sizes the rectangle's sprite, collider and frame.
void SizeRect(GameObject* rect, Vec2 size) {
    if (auto* sr = rect->GetComponent<engine::SpriteRenderer>()) sr->SetSize(size);
    // A box of no size has no outline the physics accepts.
    Vec2 solid(std::max(size.x, 0.01f), std::max(size.y, 0.01f));
    if (auto* box = rect->GetComponent<engine::BoxCollider2D>()) box->SetSize(solid);
    // Only the first child is treated as the frame; further children keep their size.
    if (!rect->children().empty())
        if (auto* sr = rect->children()[0]->GetComponent<engine::SpriteRenderer>())
            sr->SetSize(size);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Per-frame tools.

bool GameSystem::AuthoringTools() {
    auto* gm = GameManager::Instance();
    if (!gm) return false;
    // Checked before the state is read, so the shortcut reaches the HUD's undo in whatever state
    // the scene is.
    if (engine::Input::GetKeyDown(engine::KeyCode::Z) &&
        (engine::Input::GetKey(engine::KeyCode::LeftControl) ||
         engine::Input::GetKey(engine::KeyCode::RightControl)))
        if (UIInGame* hud = Hud()) hud->OnClickUndo();
    play::Pointer p = play::ReadPointer();
    pointerId = p.id;
    const Vec2 world = play::ToWorld(p.screen);
    GAMESTATE s = gm->GameState();
    if (s == GAMESTATE::POINT) {
        if (p.down) {
            engine::Log::Info("X : " + std::to_string(world.x) + " , Y : " + std::to_string(world.y));
            if (UIInGame* hud = Hud()) hud->ShowPoint(world);
            gm->SetGameState(GAMESTATE::WAIT);
        }
        // The click that read a point picks nothing.
        return false;
    }
    if (s == GAMESTATE::BOX) {
        BoxTool(p, world);
        return false;
    }
    // Leans on the declaration order of GAMESTATE: states declared after WAIT stop here, so a new
    // enumerator's place decides whether candies are pruned and true is returned in it.
    if (s > GAMESTATE::WAIT) return false;
    PruneCandies();
    return true;
}

void GameSystem::BoxTool(const play::Pointer& p, Vec2 world) {
    auto* gm = GameManager::Instance();
    if (p.down && !engine::EventSystem::IsPointerOverGameObject(p.id)) {
        // The finished rectangle goes as soon as a new press begins, so at most one is kept. A
        // plain click therefore removes the old one and leaves none.
        if (GameObject* old = boxObject.Get()) engine::DestroyImmediate(old);
        boxObject = nullptr;
        // A press that arrives while a rectangle is still being dragged keeps that rectangle and
        // its first corner.
        if (!curBoxObject) {
            boxFirstPos = world;
            auto rect = engine::Resources::Load<engine::Prefab>("Prefab/DrawRect");
            if (rect) {
                GameObject* go = engine::Instantiate(rect->root.get(), gameObject()->transform());
                go->name = "DrawRect";
                curBoxObject = go;
            }
        }
    }
    GameObject* cur = curBoxObject.Get();
    // Without a rectangle in progress the state stays BOX, so the tool goes on waiting for a press
    // outside the UI.
    if (!cur) return;
    // The release frame is included so that the rectangle ends at the pointer's last position, not
    // at that of the frame before.
    if (p.held || p.up) {
        // The two corners may come in either order. From (1, 2) to (4, 0) the centre is (2.5, 1)
        // and the size 3 by 2.
        Vec2 mid = (boxFirstPos + world) * 0.5f;
        cur->transform()->SetPosition(Vec3(mid.x, mid.y, 0));
        SizeRect(cur, Vec2(std::fabs(world.x - boxFirstPos.x), std::fabs(world.y - boxFirstPos.y)));
    }
    if (p.up) {
        Vec2 size(std::fabs(world.x - boxFirstPos.x), std::fabs(world.y - boxFirstPos.y));
        // One short side is enough to drop the rectangle: 3 by 0.05 is destroyed, 0.1 by 0.1 is
        // kept.
        if (size.x < kMinRect || size.y < kMinRect) {
            engine::DestroyImmediate(cur);
        } else {
            // Placed on hundredths, as the saved layout writes it.
            Vec3 at = cur->transform()->localPosition();
            cur->transform()->SetLocalPosition(Vec3(Hundredths(at.x), Hundredths(at.y), 0));
            SizeRect(cur, Vec2(Hundredths(size.x), Hundredths(size.y)));
            // From here on the rectangle is the one SaveLayout writes out.
            boxObject = cur;
        }
        // Runs for a kept and for a dropped rectangle alike, so each use of the tool ends after
        // one drag and the next press starts afresh.
        curBoxObject = nullptr;
        gm->SetGameState(GAMESTATE::WAIT);
    }
}

// Returns the first hit, in the order the physics query lists them, that passes the filters and
// resolves to something below the stage root; null when none does.
GameObject* GameSystem::PickAt(Vec2 world) const {
    std::vector<engine::Collider2D*> hits;
    engine::Physics2D::OverlapPointAll(world, hits);
    for (engine::Collider2D* c : hits) {
        if (!c) continue;
        GameObject* go = c->gameObject();
        // The rectangle would otherwise cover whatever lies under it, and colliders outside this
        // object's tree do not belong to the stage.
        if (go->name == "DrawRect" || !Within(go, gameObject())) continue;
        // Drawn lines are the author's strokes, not part of the stage.
        if (go->GetComponent<Line>()) continue;
        GameObject* picked = PicksParent(go->name) && go->parent() ? go->parent() : go;
        // A second step up for nested parts: a "wall" below "Cross_Static" first becomes
        // "Cross_Static" and then that object's parent, so the obstacle moves as a whole.
        if (picked->name == "Cross_Static" && picked->parent()) picked = picked->parent();
        // The barrel stands two levels below the object to move. This also catches a
        // "CannonAnchor" whose parent, taken above, is the barrel.
        if (picked->name == "CannonBarrel" && picked->parent() && picked->parent()->parent())
            picked = picked->parent()->parent();
        // A part directly under the root resolves to the root itself, and dragging that would move
        // the entire stage.
        if (picked == gameObject()) continue;
        return picked;
    }
    return nullptr;
}

void GameSystem::PickAndDrag() {
    // One call per frame covers the whole drag: a press grabs an object, the frames in between
    // move it, and the release snaps it, stores it and records an undo step. pickObject carries
    // the drag from frame to frame.
    auto* gm = GameManager::Instance();
    if (!gm) return;
    play::Pointer p = play::ReadPointer();
    const Vec2 world = play::ToWorld(p.screen);
    if (p.down && gm->GameState() != GAMESTATE::GAMEWAIT &&
        !engine::EventSystem::IsPointerOverGameObject(p.id)) {
        if (GameObject* picked = PickAt(world)) {
            pickObject = picked;
            Vec3 at = picked->transform()->position();
            // Held where it was grabbed, so it does not jump to the pointer.
            m_dragOffset = Vec2(at.x, at.y) - world;
            // Kept in local space because Undo writes it back with SetLocalPosition, while the
            // drag itself works in world space.
            m_dragFrom = picked->transform()->localPosition();
        }
    }
    GameObject* picked = pickObject.Get();
    if (!picked) return;
    Vec2 to = world + m_dragOffset;
    picked->transform()->SetPosition(Vec3(to.x, to.y, 0));
    // The drag goes on only while the pointer is held. A frame that shows neither held nor up also
    // finishes it, so a missed release cannot leave the object stuck to the pointer.
    if (!p.up && p.held) return;
    Vec3 local = picked->transform()->localPosition();
    picked->transform()->SetLocalPosition(Vec3(Hundredths(local.x), Hundredths(local.y), local.z));
    // Has to follow the rounding, since the stored placement is what SaveLayout writes.
    StorePlacement(picked);
    // Compared after snapping, so a click on an object already on hundredths adds no step, while
    // one starting at x 1.237 lands on 1.24 and does.
    if (picked->transform()->localPosition() != m_dragFrom)
        m_undo.push_back({picked, false, 0, false, m_dragFrom});
    pickObject = nullptr;
}

void GameSystem::StorePlacement(GameObject* object) {
    // Brings the remembered placements in line with the object's transform. SaveLayout reads these
    // copies and not the transforms, so any tool that moves a stage object has to call this
    // afterwards.
    for (Bar* b : object->GetComponentsInChildren<Bar>(true)) b->SetBasic();
    // candyPostions runs parallel to candyList by index; the double bound covers lists of
    // different length.
    if (object->CompareTag("Candy") || object->CompareTag("Candy_G"))
        for (size_t i = 0; i < candyList.size() && i < candyPostions.size(); ++i)
            if (candyList[i].Get() == object) candyPostions[i] = object->transform()->localPosition();
    if (object->name == "Pencil") _pencilPosition = object->transform()->localPosition();
    if (object->name == "HAMSTER") HamOriginData.SetData(object);
}

// ---------------------------------------------------------------------------------------
// Undo.

void GameSystem::RememberLine(Line* line, bool usedPencil) {
    // The length is copied now, so call this once the stroke has its final distance. The last
    // field, a start position, has no meaning for a line.
    m_undo.push_back({line->gameObject(), true, line->distance, usedPencil, {}});
}

bool GameSystem::Undo() {
    // No undo while a stroke is being drawn, as its length is not settled yet.
    if (!IsAuthoringScene() || activeLine) return false;
    auto* gm = GameManager::Instance();
    // Undoes one live step per call; the loop only passes over steps whose object no longer
    // exists.
    while (!m_undo.empty()) {
        UndoStep step = m_undo.back();
        m_undo.pop_back();
        GameObject* go = step.object.Get();
        if (!go) continue;  // gone already (a reset cleared the lines)
        if (step.isLine) {
            // Taken out of the list while go is still alive, so that no reference to a destroyed
            // line remains in it.
            std::erase_if(lines, [go](const engine::Ref<GameObject>& r) { return r.Get() == go; });
            engine::DestroyImmediate(go);
            // Gives the ink back, never below zero. With 7.5 drawn and a step of 3, 4.5 remains;
            // at a stage maximum of 10 the gauge then shows 0.55.
            totalDistance = std::max(0.0f, totalDistance - step.distance);
            currentDistance = totalDistance;
            // A pencil returns only if the stroke had used one up.
            if (gm && step.usedPencil) gm->LineCount += 1;
            if (UIInGame* hud = Hud(); hud && gm) {
                hud->SetPencil(gm->LineCount);
                hud->SetGauge(1.0f - currentDistance / gm->StageMaxDistance());
            }
        } else {
            // Moving back adds no step of its own, so an undo cannot itself be undone.
            go->transform()->SetLocalPosition(step.from);
            StorePlacement(go);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Export.

void GameSystem::SaveLine() {
    SaveXMLDevice();
}

StageData GameSystem::ExportRecord() const {
    // Starts from the existing record, so fields not measured here keep their values. The table
    // itself is not changed.
    auto* gm = GameManager::Instance();
    const StageData* current = CurrentRecord();
    StageData copy = current ? StageData(*current) : StageData();
    // Only the indicator of a blocked stroke is not a drawn line.
    std::vector<const Line*> drawn;
    for (const auto& ref : lines)
        if (const GameObject* go = ref.Get())
            if (const Line* l = go->GetComponent<Line>(); l && l != colliderLine.Get())
                drawn.push_back(l);
    if (!current) {
        // A stage the table does not know yet: what the drawn solution needs, no more.
        copy.star3 = currentDistance;
        copy.hintlength = currentDistance;
        // At least one stroke is allowed even when nothing is drawn: 0 lines give 1, 3 lines give
        // 3.
        copy.drawcount = std::max<int>(1, static_cast<int>(drawn.size()));
    }
    // Outside the LINE state, or with no lines, the record keeps the hints it already had.
    if (gm && gm->GameState() == GAMESTATE::LINE && !drawn.empty()) {
        copy.hintlength = currentDistance;
        // New lists: the copy shares the table's until now.
        copy.hintpoints = std::make_shared<StageData::TextLists>();
        copy.points = std::make_shared<StageData::PointLists>();
        for (const Line* l : drawn) {
            auto& texts = copy.hintpoints->emplace_back();
            auto& points = copy.points->emplace_back();
            for (Vec2 p : l->GetPoint()) {
                // Rounded once and used for both lists, so number and text agree and share the
                // same indices.
                Vec2 r = StageData::RoundPoint(p);
                points.push_back(r);
                texts.push_back(StageData::WritePoint(r));
            }
        }
    }
    return copy;
}

void GameSystem::SaveXMLDevice() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    UIInGame* hud = Hud();
    if (!gm || !dm) return;
    if (hud) hud->SetPrefabIndicator(true);
    StageData record = ExportRecord();
    StageDataStorage* table = dm->StageDataStorage();
    // The table is updated before the file is written, so after a failed write the new record
    // still applies in memory.
    table->SetStageData(gm->StageNum(), record);
    // Fetched again after the store, so the manager holds the record the table now returns.
    gm->stageData = table->GetStageData(gm->StageNum());
    gm->SetStageMaxDistance(record.star3);
    gm->LineCount = record.drawcount;
    const std::string path = engine::Application::PersistentDataPath() + "/StageSpec.xml";
    try {
        gm->WriteToFileThreadSafe(table->WriteDocument(), path);
        engine::Log::Info("export: stage " + std::to_string(gm->StageNum()) + " with " +
                          std::to_string(record.points->size()) + " hint line(s) written to " +
                          path);
        if (hud) hud->ShowStatus("Exported " + path);
    } catch (const engine::Error& e) {
        engine::Log::Error(std::string("export failed: ") + e.what());
        if (hud) {
            // Only a failure switches the indicator off again here; after a success it stays on.
            hud->SetPrefabIndicator(false);
            hud->ShowStatus(std::string("Export failed: ") + e.what());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Capture switch.

void GameSystem::SetScreenShot(bool isScrrenShot) {
    if (isScrrenShot) {
        // Filled anew for each capture, so restoring touches only the children hidden by the
        // latest one.
        stageList.clear();
        for (auto& child : gameObject()->children()) {
            if (child->name == "active") continue;
            stageList.push_back(child.get());
            child->SetActive(false);
        }
    } else {
        for (auto& ref : stageList)
            if (GameObject* go = ref.Get()) go->SetActive(true);
    }
    // The snow hangs under the camera, outside the stage's children, and so needs its own switch.
    if (auto* cam = engine::Camera::main())
        if (GameObject* snow = cam->gameObject()->FindChild("Snow")) snow->SetActive(!isScrrenShot);
}

// ---------------------------------------------------------------------------------------
// Layout save.

void GameSystem::TrackLayout(std::shared_ptr<StageLayout> layout) {
    // Call this once the stage's objects exist below this one, because Map receives that tree. A
    // null layout ends tracking, and SaveLayout then throws.
    m_layout = std::move(layout);
    if (m_layout) m_layout->Map(gameObject());
}

std::string GameSystem::SaveLayout(const std::string& folder) {
    auto* gm = GameManager::Instance();
    if (!m_layout || !gm)
        throw engine::Error("layout: this stage was not loaded from a template file");
    m_layout->Begin();
    // Bars, candies, pencil and hamster are saved from their remembered placements, so movement
    // during play does not leak into the layout.
    for (size_t i = 0; i < bars.size(); ++i)
        if (const Bar* b = bars[i].Get()) m_layout->SetPosition(b->gameObject(), b->position);
    for (size_t i = 0; i < candyList.size() && i < candyPostions.size(); ++i)
        m_layout->SetPosition(candyList[i].Get(), candyPostions[i]);
    if (GameObject* p = pencil.Get()) m_layout->SetPosition(p, _pencilPosition);
    if (GameObject* ham = HamOrigin.Get()) m_layout->SetPosition(ham, HamOriginData.pos);
    if (GameObject* rect = boxObject.Get()) {
        Vec3 at = rect->transform()->localPosition();
        Vec2 size;
        if (auto* sr = rect->GetComponent<engine::SpriteRenderer>()) size = sr->size();
        m_layout->SetDrawRect(rect, Vec2(at.x, at.y), size);
    } else {
        // Without a rectangle in the scene, one from an earlier save must not survive in the text.
        m_layout->RemoveDrawRect();
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(folder) / "Prefab" / "Stage";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Stage 12 with folder "out" gives out/Prefab/Stage/Stage12.json.
    const std::string file = (dir / ("Stage" + std::to_string(gm->StageNum()) + ".json")).string();
    // The directory error is tested first, so no write is tried when the folder could not be made.
    if (ec || !engine::files::WriteWhole(file, {m_layout->Text()}))
        throw engine::Error("layout: cannot write \"" + file + "\"");
    return file;
}

}  // namespace Velmora
