#pragma once
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collision2D;
class Collider2D;
class Scene;

/// A behaviour attached to a GameObject. Hooks run on the main thread only.
/// The engine delivers contacts after the physics step, so a hook may destroy
/// objects or change bodies; the frame loop defers the destruction itself.
/// A subclass must not keep raw pointers to other objects across frames: hold Ref<T>.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return m_activeAndEnabled; }

    /// Starts a routine bound to this component; its first step runs inside this call.
    /// The routine stops when this component's object is destroyed or deactivated.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Lifecycle hooks, in the order the engine calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D*) {}
    virtual void OnTriggerExit2D(Collider2D*) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
    /// The object (or one above it) moved to another parent.
    virtual void OnTransformParentChanged() {}

    /// Which per-frame hooks a type overrides, so the frame only calls those.
    enum Hook : uint8_t { kStart = 1, kUpdate = 2, kLateUpdate = 4, kFixedUpdate = 8, kAll = 15 };
    template <class T>
    static constexpr uint8_t HookMaskOf() {
        return HookBit<T>(kStart,
                          [](auto* t) -> decltype(&std::remove_pointer_t<decltype(t)>::Start) {
                              return nullptr;
                          }) |
               HookBit<T>(kUpdate,
                          [](auto* t) -> decltype(&std::remove_pointer_t<decltype(t)>::Update) {
                              return nullptr;
                          }) |
               HookBit<T>(kLateUpdate,
                          [](auto* t) -> decltype(&std::remove_pointer_t<decltype(t)>::LateUpdate) {
                              return nullptr;
                          }) |
               HookBit<T>(
                   kFixedUpdate,
                   [](auto* t) -> decltype(&std::remove_pointer_t<decltype(t)>::FixedUpdate) {
                       return nullptr;
                   });
    }
    void SetHookMask(uint8_t mask) { m_hooks = mask; }

private:
    // A hook counts as overridden unless &T::Hook is visibly Component's own; a private or
    // protected override cannot be inspected, so it is assumed overridden (always called).
    template <class T, class Probe>
    static constexpr uint8_t HookBit(uint8_t bit, Probe probe) {
        if constexpr (requires { probe(static_cast<T*>(nullptr)); }) {
            using P = decltype(probe(static_cast<T*>(nullptr)));
            return std::is_same_v<P, void (Component::*)()> ? 0 : bit;
        } else {
            return bit;
        }
    }

    friend class GameObject;
    friend class Engine;
    friend void DestroyImmediate(Object*);
    friend GameObject* CloneTree(const GameObject&, GameObject*, Scene*, bool, struct RemapTable&);
    void RefreshActive(bool objectActive);

    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_activeAndEnabled = false;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;  // belongs to a scene (not a template) and receives hooks
    uint8_t m_hooks = kAll;
    uint32_t m_dispatchIndex = 0;
    uint32_t m_updateIndex = UINT32_MAX, m_lateIndex = UINT32_MAX, m_fixedIndex = UINT32_MAX;
};

/// dynamic_cast<T*>(component), answered from a per-thread table of the dynamic types
/// already asked about: in a failed dynamic_cast libstdc++ compares type names as strings,
/// which made component lookups a large share of every frame.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    if constexpr (std::is_base_of_v<Component, T> && !std::is_const_v<T>) {
        thread_local std::vector<std::pair<const std::type_info*, bool>> seen;
        const std::type_info* type = &typeid(*c);
        for (const auto& [t, is] : seen)
            if (t == type) return is ? static_cast<T*>(c) : nullptr;
        T* result = dynamic_cast<T*>(c);
        seen.emplace_back(type, result != nullptr);
        return result;
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace engine
