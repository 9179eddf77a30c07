/*
 * Keeps each object's local placement and derives its world placement from the chain of parents.
 * Setters store local values and mark the subtree dirty; localToWorld rebuilds a cached matrix
 * only when next asked. World setters convert their argument into the parent's space and go
 * through the local ones. The hierarchy itself lives in the GameObjects and the scene's root list,
 * so sibling and parent changes move owning pointers within or between those lists.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {
namespace {
uint64_t g_stampCounter = 1;
}

// Runs through the whole subtree, even below a child that is already dirty, because each
// descendant's stamp must change too. The stamps come from one global counter, so a later change
// anywhere has a higher number.
void Transform::MarkDirty() {
    m_dirty = true;
    m_stamp = ++g_stampCounter;
    if (!gameObject()) return;
    for (auto& child : gameObject()->m_children) child->m_transform->MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
    m_localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(float degrees) {
    m_localRotation = degrees;
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    m_localScale = s;
    MarkDirty();
}

const Affine2D& Transform::localToWorld() const {
    if (m_dirty) {
        Affine2D local =
            Affine2D::TRS(m_localPosition.xy(), m_localRotation, {m_localScale.x, m_localScale.y});
        Transform* p = parent();
        // The recursion refreshes dirty ancestors first, so the product uses an up-to-date parent
        // matrix.
        m_world = p ? p->localToWorld() * local : local;
        m_dirty = false;
    }
    return m_world;
}

Vec3 Transform::position() const {
    const Affine2D& m = localToWorld();
    float z = m_localPosition.z;
    // Depth is a plain sum of local z values, untouched by the parents' scale.
    for (Transform* p = parent(); p; p = p->parent()) z += p->m_localPosition.z;
    return {m.tx, m.ty, z};
}

void Transform::SetPosition(Vec3 p) {
    Transform* par = parent();
    if (!par) {
        SetLocalPosition(p);
        return;
    }
    Vec2 local = par->InverseTransformPoint(p.xy());
    float z = p.z;
    // Reverses the sum in position(): world z 10 under parents at 2 and 3 stores 5.
    for (Transform* q = par; q; q = q->parent()) z -= q->m_localPosition.z;
    SetLocalPosition({local.x, local.y, z});
}

float Transform::rotation() const {
    float r = m_localRotation;
    for (Transform* p = parent(); p; p = p->parent()) {
        // A mirrored parent turns its children the other way.
        Vec3 s = p->m_localScale;
        // With local rotation 30 under a parent scaled (-1, 1) and rotated by 10, the result is
        // -30 + 10 = -20.
        if ((s.x < 0) != (s.y < 0)) r = -r;
        r += p->m_localRotation;
    }
    return r;
}

void Transform::SetRotation(float degrees) {
    Transform* p = parent();
    SetLocalRotation(p ? degrees - p->rotation() : degrees);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = m_localScale;
    for (Transform* p = parent(); p; p = p->parent()) {
        s.x *= p->m_localScale.x;
        s.y *= p->m_localScale.y;
        s.z *= p->m_localScale.z;
    }
    return s;
}

void Transform::SetPositionAndRotation(Vec3 p, float degrees) {
    SetRotation(degrees);
    SetPosition(p);
}

Vec2 Transform::right() const {
    return TransformDirection({1, 0}).Normalized();
}
Vec2 Transform::up() const {
    return TransformDirection({0, 1}).Normalized();
}

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

int Transform::childCount() const {
    return gameObject() ? static_cast<int>(gameObject()->m_children.size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    if (!gameObject() || index < 0 || index >= childCount()) return nullptr;
    return gameObject()->m_children[index]->transform();
}

Transform* Transform::Find(std::string_view path) const {
    if (path.empty() || !gameObject()) return nullptr;
    GameObject* g = gameObject()->FindPath(path);
    return g && g != gameObject() ? g->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    const auto& list = go->parent() ? go->parent()->m_children : go->scene()->m_roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == go) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (!go->parent() && !go->scene()) return;
    auto& list = go->parent() ? go->parent()->m_children : go->scene()->m_roots;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it == list.end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    // The range is taken after the removal, so the index counts the other siblings: moving A in
    // [A, B, C] to 5 clamps to 2 and gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to bring the large index down to the end.
    SetSiblingIndex(1 << 30);
}

uint64_t Transform::changeStamp() const {
    return m_stamp;
}

uint64_t Transform::latestChangeStamp() {
    return g_stampCounter;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    GameObject* target = newParent ? newParent->gameObject() : nullptr;
    if (target == go->parent()) return;
    if (target && target->IsDescendantOf(go))
        throw Error("SetParent: \"" + go->name + "\" cannot go under its own descendant");
    if (go->isTemplate() && !target)
        throw Error("SetParent: a template child cannot become a root");

    // World values must be read before Detach, while the old parent chain still defines them.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();

    Scene* scene = go->scene();
    std::unique_ptr<GameObject> self = go->Detach();
    if (!self) return;
    if (target) {
        go->AttachTo(target, nullptr);
        target->m_children.push_back(std::move(self));
    } else {
        go->AttachTo(nullptr, scene);
        AttachRoot(std::move(self), scene);
    }
    MarkDirty();
    if (worldPositionStays) {
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 becomes 3; a zero parent scale cannot be
        // divided by, so the world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        m_localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        MarkDirty();
        SetRotation(worldRot);
        SetPosition(worldPos);
    }
    go->RefreshActive();
    go->ForEachInTree([](GameObject* o) {
        // The size is read again on each pass, so the index stays in range if a hook adds or
        // removes components.
        for (size_t i = 0; i < o->components().size(); ++i)
            o->components()[i]->OnTransformParentChanged();
    });
}

}  // namespace engine
