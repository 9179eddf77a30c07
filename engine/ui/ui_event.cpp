/*
 * Runs a widget's callbacks and converts the named ones to and from JSON. Invoke resolves each
 * "Type.Method" name through the global ComponentRegistry, lets FindTarget choose the component to
 * call it on, and runs the code listeners last. Read checks names against the same registry, so
 * methods have to be registered before the data that names them is loaded.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Depth first: the object's own components, then each child's whole subtree in order. Activity is
// not tested, but components being destroyed are passed over.
Component* FindIn(const GameObject* o, const ComponentRegistry::Method& m) {
    for (auto& c : o->components())
        if (!c->IsDestroying() && m.isInstance(c.get())) return c.get();
    for (auto& child : o->children())
        if (Component* c = FindIn(child.get(), m)) return c;
    return nullptr;
}

// A null owner, or one without an object, skips the walk up the parents and goes straight to the
// loaded scenes.
Component* FindTarget(const Component* owner, const ComponentRegistry::Method& m) {
    if (owner && owner->gameObject())
        for (const GameObject* o = owner->gameObject(); o; o = o->parent())
            for (auto& c : o->components())
                if (!c->IsDestroying() && m.isInstance(c.get())) return c.get();
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto& root : s->roots())
            if (Component* c = FindIn(root.get(), m)) return c;
    return nullptr;
}

}  // namespace

void UIEvent::Invoke(const Component* owner) {
    // Copies: a handler may rebind this event or destroy its widget.
    std::vector<std::string> names = handlers;
    // Listeners added or removed by a handler take effect from the next Invoke, since this run
    // works from the copy.
    std::vector<std::function<void()>> listeners = m_listeners;
    for (const std::string& name : names) {
        // An unknown name or a missing target skips only that handler; the rest still run.
        const ComponentRegistry::Method* m = ComponentRegistry::Global().FindMethod(name);
        if (!m) {
            Log::Error("UI handler \"" + name + "\" is not registered");
            continue;
        }
        Component* target = FindTarget(owner, *m);
        if (!target) {
            Log::Error("UI handler \"" + name + "\": no component of its type in the scene");
            continue;
        }
        m->call(target);
    }
    for (auto& f : listeners) f();
}

// Replaces the previous handlers but leaves code listeners alone. Empty names are dropped, so a
// blank entry means no handler.
void FieldTraits<UIEvent>::Read(const json& j, UIEvent& v, LoadContext& c) {
    v.handlers.clear();
    if (j.is_null()) return;
    auto one = [&](const json& e) {
        if (!e.is_string()) c.Fail("expected a handler name \"Type.Method\", found " + JsonKind(e));
        std::string name = e.get<std::string>();
        if (name.empty()) return;
        if (name.find('.') == std::string::npos)
            c.Fail("handler \"" + name + "\" must be written as \"Type.Method\"");
        if (!ComponentRegistry::Global().FindMethod(name))
            c.Fail("no handler \"" + name + "\" is registered");
        v.handlers.push_back(std::move(name));
    };
    if (j.is_array())
        for (auto& e : j) one(e);
    else
        one(j);
}

// Picks the shortest form that Read accepts: null for none, a plain string for one, a list for
// more.
json FieldTraits<UIEvent>::Write(const UIEvent& v) {
    if (v.handlers.empty()) return nullptr;
    if (v.handlers.size() == 1) return v.handlers[0];
    return v.handlers;
}

}  // namespace engine
