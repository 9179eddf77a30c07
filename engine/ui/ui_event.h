#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/object.h"

namespace engine {

class Component;

/// A UI callback list: handlers named in scene files ("UIClear.OnClickNextBt", a method
/// registered with ComponentRegistry::AddMethod) and listeners added in code.
/// A named handler runs on the nearest component of its type on the widget's object or
/// above it, else on the first one in the loaded scenes (inactive ones included).
/// Copying (Instantiate) keeps the named handlers, not the code listeners.
class UIEvent {
public:
    UIEvent() = default;
    UIEvent(const UIEvent& o) : handlers(o.handlers) {}
    UIEvent& operator=(const UIEvent& o) {
        handlers = o.handlers;
        return *this;
    }

    /// "Type.Method" names, run in order before the listeners.
    std::vector<std::string> handlers;

    void AddListener(std::function<void()> f) { m_listeners.push_back(std::move(f)); }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t listenerCount() const { return m_listeners.size(); }

    /// Runs every handler and listener; `owner` is the widget whose object the search for
    /// handler targets starts at. A name with no registered method or no target is logged.
    void Invoke(const Component* owner);

private:
    std::vector<std::function<void()>> m_listeners;
};

/// In templates: a handler name, a list of names, or null.
template <>
struct FieldTraits<UIEvent> {
    static void Read(const json& j, UIEvent& v, LoadContext& c);
    static json Write(const UIEvent& v);
};

}  // namespace engine
