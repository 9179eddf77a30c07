/*
 * Turns a component's enabled flag and its object's active state into Awake, OnEnable and
 * OnDisable calls, and hands routine requests to the running engine. SetEnabled goes through
 * RefreshActive, which does nothing until m_live is set.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

Component::~Component() {
    if (Engine* e = Engine::Get(); e && m_live) e->UnregisterLive(this);
}

Transform* Component::transform() const {
    return m_gameObject ? m_gameObject->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (m_gameObject) RefreshActive(m_gameObject->activeInHierarchy());
}

void Component::RefreshActive(bool objectActive) {
    if (!m_live) return;
    // m_awoken is set before the call, so a refresh triggered from inside Awake cannot run Awake a
    // second time.
    if (objectActive && !m_awoken) {
        m_awoken = true;
        Awake();
        // Awake may have deactivated its own object.
        objectActive = m_gameObject->activeInHierarchy();
    }
    bool now = objectActive && m_enabled;
    if (now != m_activeAndEnabled) {
        m_activeAndEnabled = now;
        if (now)
            OnEnable();
        else
            OnDisable();
    }
    // Tests the object's state rather than m_activeAndEnabled: disabling just the component leaves
    // its routines running, while deactivating the object stops them.
    if (!objectActive && m_awoken) {
        if (Engine* e = Engine::Get()) e->StopRoutinesOf(this);
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    Engine* e = Engine::Get();
    if (!e) return 0;
    if (!m_gameObject || !m_gameObject->activeInHierarchy() || !m_live) {
        Log::Warning(Log::Format("routine not started: \"", m_gameObject ? m_gameObject->name : "",
                                 "\" is inactive"));
        return 0;
    }
    return e->StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (Engine* e = Engine::Get()) e->StopRoutine(id);
}

void Component::StopAllRoutines() {
    if (Engine* e = Engine::Get()) e->StopRoutinesOf(this);
}

}  // namespace engine
