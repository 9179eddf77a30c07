#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace Velmora::Library {

/// The unqualified class name of T ("UserManager"), as scene objects are named.
template <class T>
std::string ClassNameOf() {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(T).name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

/// Base of every manager that exists once per run. `Create` makes the instance on a new
/// object named after the class; `Instance` finds the registered one (or one already in
/// the scene) but never creates one. A second instance removes its own object, and the
/// instance survives scene loads. Derived classes override Initialize, not Awake.
template <class T>
class TMonoSingleton : public engine::Component {
public:
    static T* Instance() {
        if (!m_instance) m_instance = engine::FindObjectOfType<T>();
        return m_instance.Get();
    }

    static T* Create() {
        if (!m_instance) {
            engine::GameObject* go = engine::GameObject::Create(ClassNameOf<T>());
            go->AddComponent<T>();
        }
        return m_instance.Get();
    }

    /// The derived class's start-up: once per instance, after registration.
    virtual void Initialize() {}

    void Awake() override {
        T* self = static_cast<T*>(this);
        if (!m_instance) {
            m_instance = self;
        } else if (m_instance.Get() != self) {
            // Leave the scene at once (inactive, then gone at the end of the frame): removing
            // the object while its own hook runs would pull it from under the caller.
            gameObject()->SetActive(false);
            engine::Destroy(gameObject());
            return;
        }
        engine::DontDestroyOnLoad(gameObject());
        Initialize();
    }

protected:
    static inline engine::Ref<T> m_instance;
};

}  // namespace Velmora::Library
