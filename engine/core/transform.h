#pragma once
#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Scene;

/// Placement of an object: local position (world units), rotation about z (degrees),
/// scale, and the parent chain. Every GameObject has exactly one, created with it.
class Transform : public Component {
public:
    Vec3 localPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p);
    float localRotation() const { return m_localRotation; }
    void SetLocalRotation(float degrees);
    Vec3 localScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s);

    /// World position (z is carried through unchanged by parents' rotation).
    Vec3 position() const;
    void SetPosition(Vec3 p);
    /// World rotation about z, degrees.
    float rotation() const;
    void SetRotation(float degrees);
    /// World scale, ignoring shear.
    Vec3 lossyScale() const;
    void SetPositionAndRotation(Vec3 p, float degrees);
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    void Rotate(float degrees) { SetLocalRotation(m_localRotation + degrees); }

    /// The object's local x axis in world space (normalised).
    Vec2 right() const;
    Vec2 up() const;

    const Affine2D& localToWorld() const;
    Affine2D worldToLocal() const { return localToWorld().Inverse(); }
    Vec2 TransformPoint(Vec2 p) const { return localToWorld().Apply(p); }
    Vec2 InverseTransformPoint(Vec2 p) const { return worldToLocal().Apply(p); }
    Vec2 TransformDirection(Vec2 v) const { return localToWorld().ApplyVector(v); }

    Transform* parent() const;
    /// Re-parents; with worldPositionStays the world placement is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    /// Descendant by path of exact names ("Body/Shadow"), or nullptr.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    /// Changes whenever this transform or one above it moves; cheap to compare.
    uint64_t changeStamp() const;
    /// The newest changeStamp of any transform: unchanged means nothing moved anywhere.
    static uint64_t latestChangeStamp();

private:
    friend class GameObject;
    friend GameObject* CloneTree(const GameObject&, GameObject*, Scene*, bool, struct RemapTable&);
    void MarkDirty();

    Vec3 m_localPosition;
    float m_localRotation = 0;
    Vec3 m_localScale{1, 1, 1};
    mutable Affine2D m_world;
    mutable bool m_dirty = true;
    uint64_t m_stamp = 1;
};

}  // namespace engine
