/*
 * Turns the canvas hierarchies into a flat list in paint order, and uses that list for drawing,
 * hit testing, change digests and picture rasterising. BeginFrame handles pointers first, then
 * typed text, then starts rasterising pictures before the scripts run; drawing comes later through
 * an overlay that OnStart registers with the render module. Presses are remembered per pointer id
 * from press to release, which is how a click is told from a drag off the button. The list holds
 * raw pointers and is rebuilt for each use rather than kept between frames.
 */
#include "engine/ui/ui_system.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text_libraries.h"
#include "engine/ui/ui_draw.h"

namespace engine {
namespace {

// Set by the constructor and cleared by the destructor; not owning.
UISystem* g_ui = nullptr;

// One enabled graphic with everything inherited from its ancestors already worked out: its matrix
// to canvas space, its layout rectangle, the product of group alphas and whether it takes
// raycasts.
struct Element {
    Graphic* graphic;
    const Canvas* canvas;
    Affine2D toCanvas;
    Rect rect;
    float alpha;
    bool blocks;
};

// `parentRect`: the parent's layout rectangle (for the root, unused). One pass over each
// object's components finds its layout, groups and graphics.
void Collect(GameObject* o, const Affine2D& parent, const Rect& parentRect, float alpha,
             bool blocks, const Canvas* canvas, bool isRoot, std::vector<Element>& out) {
    // An inactive object hides its whole subtree, since the recursion stops here.
    if (!o->activeSelf()) return;
    RectTransform* rt = nullptr;
    // Remembers where this object's graphics begin in the list, so they can be completed once all
    // its components have been seen.
    size_t firstGraphic = out.size();
    for (auto& c : o->components()) {
        Component* comp = c.get();
        if (auto* g = ComponentCast<Graphic>(comp)) {
            // Added with placeholders because a RectTransform or CanvasGroup may come later among
            // the components; the loop further down fills them in.
            if (g->enabled() && !g->IsDestroying())
                out.push_back(Element{g, canvas, {}, {}, 0, false});
        } else if (auto* r = ComponentCast<RectTransform>(comp)) {
            if (!rt) rt = r;
        } else if (auto* group = ComponentCast<CanvasGroup>(comp)) {
            if (group->enabled()) {
                // Nested groups multiply, so 0.5 inside 0.5 gives 0.25, and once a group turns
                // raycasts off no group below can turn them on again. Both values are by-value
                // parameters, so siblings of this object are not affected.
                alpha *= Clamp01(group->alpha);
                blocks = blocks && group->blocksRaycasts;
            }
        }
    }
    Affine2D m = parent;
    Rect rect = parentRect;  // an object without a layout has its parent's
    // The root's own transform is left out: its matrix stays the identity passed by BuildList,
    // which makes the root canvas the origin of canvas space.
    if (isRoot) {
        rect = LayoutRectOf(o);
    } else {
        if (rt) {
            // The sync has to come before the transform is read, because the matrix below is built
            // from its local position, rotation and scale.
            rt->SyncTransformIn(parentRect);
            rect = rt->RectIn(parentRect);
        }
        Transform* t = o->transform();
        m = parent *
            Affine2D::TRS(t->localPosition().xy(), t->localRotation(), t->localScale().xy());
    }
    // Runs before the children are collected, so the range holds only this object's own graphics.
    for (size_t i = firstGraphic; i < out.size(); ++i) {
        out[i].toCanvas = m;
        out[i].rect = rect;
        out[i].alpha = alpha;
        out[i].blocks = blocks;
    }
    // Children follow their parent and later siblings follow earlier ones, so they paint on top;
    // RaycastAll depends on this order.
    for (auto& child : o->children())
        Collect(child.get(), m, rect, alpha, blocks, canvas, false, out);
}

UIDrawContext ContextOf(const Element& e, SDL_Renderer* renderer, int tw, int th) {
    UIDrawContext ctx;
    ctx.renderer = renderer;
    ctx.canvas = e.canvas;
    ctx.toCanvas = e.toCanvas;
    ctx.rect = e.rect;
    ctx.alpha = e.alpha;
    Vec2 size = e.canvas->size();
    // The scale comes from the widths alone: a target 1080 pixels wide and a canvas 540 units wide
    // give 2. A canvas without width falls back to 1 instead of dividing by zero.
    ctx.scale = size.x > 0 ? float(tw) / size.x : 1.0f;
    // Canvas space has its origin in the middle of the target.
    ctx.origin = {float(tw) * 0.5f, float(th) * 0.5f};
    return ctx;
}

// Contexts match the list by index; callers walk both together.
std::vector<UIDrawContext> ContextsOf(const std::vector<Element>& list, SDL_Renderer* renderer,
                                      int tw, int th) {
    std::vector<UIDrawContext> out;
    out.reserve(list.size());
    for (const Element& e : list) out.push_back(ContextOf(e, renderer, tw, th));
    return out;
}

// The pictures drawing `list` (in `contexts`) rasterises, with their densities (`ahead`:
// before the frame's scripts ran, so gauges still empty may fill before the draw).
std::vector<std::pair<Sprite*, float>> Pictures(const std::vector<Element>& list,
                                                const std::vector<UIDrawContext>& contexts,
                                                bool ahead = false) {
    std::vector<std::pair<Sprite*, float>> pictures;
    for (size_t i = 0; i < list.size(); ++i)
        if (auto* image = dynamic_cast<Image*>(list[i].graphic))
            if (float density = image->RasterDensity(contexts[i], ahead); density > 0)
                pictures.emplace_back(image->sprite.get(), density);
    return pictures;
}

// Root canvases are appended in the order RootCanvases() gives them, so later ones paint over
// earlier ones. Use the result before running code that may destroy objects, because it keeps none
// of them alive.
std::vector<Element> BuildList() {
    std::vector<Element> out;
    for (Canvas* c : Canvas::RootCanvases())
        Collect(c->gameObject(), Affine2D{}, Rect{}, 1, true, c, true, out);
    return out;
}

// The screen point (pixels, origin bottom-left) a scripted press on `handler` clicks: the
// centre of the first active button, in creation order, whose click names it.
std::optional<Vec2> PressPoint(const std::string& handler) {
    Engine* engine = Engine::Get();
    if (!engine) return std::nullopt;
    for (Component* c : engine->liveComponents()) {
        auto* b = dynamic_cast<Button*>(c);
        if (!b || !b->isActiveAndEnabled()) continue;
        const auto& names = b->onClick.handlers;
        // The name must match a handler exactly; listeners added in code have no name and cannot
        // be found this way.
        if (std::find(names.begin(), names.end(), handler) == names.end()) continue;
        auto* rt = b->gameObject()->GetComponent<RectTransform>();
        Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
        if (!canvas) continue;
        Rect r = rt->rect();
        Vec2 centre = rt->localToCanvas().Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        float s = canvas->scaleFactor();
        // Canvas units around the screen's middle become pixels from its bottom-left corner. A
        // centre of (100, -50) with factor 2 on an 800 by 600 screen gives (600, 200).
        return Vec2(centre.x * s + float(Screen::width()) * 0.5f,
                    centre.y * s + float(Screen::height()) * 0.5f);
    }
    return std::nullopt;
}

template <class T>
T* InParents(GameObject* o) {
    // The search starts at the object itself, so a press on a button's label reaches the button
    // above it. A disabled component is passed over and the walk goes on to its ancestors.
    for (; o; o = o->parent())
        if (T* t = o->GetComponent<T>(); t && t->isActiveAndEnabled()) return t;
    return nullptr;
}

}  // namespace

UISystem::UISystem() {
    g_ui = this;
}

UISystem::~UISystem() {
    // Clears the pointer only if it is still this instance, so destroying an old system does not
    // unregister a newer one.
    if (g_ui == this) g_ui = nullptr;
}

UISystem* UISystem::Get() {
    return g_ui;
}

void UISystem::SetPointerSource(std::function<std::vector<UIPointer>()> source) {
    m_source = std::move(source);
}

void UISystem::OnStart() {
    // The earlier resolver is kept so that OnShutdown can put it back.
    m_previousResolver = ScriptedInput::SetPressResolver(PressPoint);
    // Without a render module there is no overlay and m_overlay stays 0, which OnShutdown takes as
    // nothing to remove.
    if (RenderModule* r = RenderModule::Get())
        m_overlay = r->AddOverlay(
            100, [this](SDL_Renderer* target, int w, int h) { DrawAll(target, w, h); },
            [this](DrawDigest& d) { Digest(d); });
}

void UISystem::OnShutdown() {
    ScriptedInput::SetPressResolver(std::move(m_previousResolver));
    // Before the render layer destroys its renderer (modules shut down in reverse order).
    ui_textures::ReleaseAll();
    if (RenderModule* r = RenderModule::Get(); r && m_overlay) r->RemoveOverlay(m_overlay);
    m_overlay = 0;
    Font::ReleaseAll();
    // loaded() has to be asked first, because Get() would load the libraries just to shut them
    // down. Fonts are released above, while SDL_ttf is still initialised.
    if (TextLibraries::loaded() && TextLibraries::Get().TTF_WasInit())
        TextLibraries::Get().TTF_Quit();
}

void UISystem::DrawAll(SDL_Renderer* renderer, int tw, int th) {
    if (!renderer) return;
    // Missing dimensions are taken from the current target texture, or from the renderer's output
    // when no target is set. If either one is missing, both are replaced.
    if (tw <= 0 || th <= 0) {
        if (SDL_Texture* target = SDL_GetRenderTarget(renderer))
            SDL_QueryTexture(target, nullptr, nullptr, &tw, &th);
        else
            SDL_GetRendererOutputSize(renderer, &tw, &th);
    }
    if (tw <= 0 || th <= 0) return;
    std::vector<Element> list = BuildList();
    std::vector<UIDrawContext> contexts = ContextsOf(list, renderer, tw, th);
    // The pictures started at the frame's beginning may still be rasterising: do the rest
    // of the drawing's preparation meanwhile.
    for (size_t i = 0; i < list.size(); ++i) list[i].graphic->Prepare(contexts[i]);
    // A new screen (the first frame of a scene) needs many pictures rasterised at once:
    // make them side by side before drawing one after another.
    Sprite::RasteriseAhead(renderer, Pictures(list, contexts));
    // Drawing follows the list's order, which decides what covers what; preparation and
    // rasterising above do not depend on it.
    for (size_t i = 0; i < list.size(); ++i) list[i].graphic->Draw(contexts[i]);
}

// Walks the same list as DrawAll, so reordering, moving, fading or hiding a graphic changes the
// digest, and each graphic then adds its own state.
void UISystem::Digest(DrawDigest& d) const {
    for (const Element& e : BuildList()) {
        d.Add(e.graphic);
        d.Add(e.canvas);
        d.Add(e.canvas->size());
        const Affine2D& m = e.toCanvas;
        d.Add(m.a), d.Add(m.b), d.Add(m.c), d.Add(m.d), d.Add(m.tx), d.Add(m.ty);
        d.Add(e.rect);
        d.Add(e.alpha);
        e.graphic->Digest(d);
    }
}

// Walks the paint order backwards, so the first hit is the top-most graphic.
std::vector<Graphic*> UISystem::RaycastAll(Vec2 screen) const {
    std::vector<Graphic*> hits;
    std::vector<Element> list = BuildList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = it->graphic;
        // Graphics that are skipped let the pointer through to whatever lies beneath them.
        if (!g->raycastTarget || !it->blocks || !g->isActiveAndEnabled()) continue;
        // HitTest works in the graphic's own space, so the screen point goes to canvas space first
        // and then back through the inverse matrix.
        Vec2 local = it->toCanvas.Inverse().Apply(it->canvas->ScreenToCanvas(screen));
        if (g->HitTest(local)) hits.push_back(g);
    }
    return hits;
}

// Looks the id up among the pointers of the last ProcessPointers call; an id not found there is
// over nothing.
bool UISystem::IsPointerOver(int pointerId) const {
    for (const UIPointer& p : m_pointers)
        if (p.id == pointerId) return !RaycastAll(p.position).empty();
    return false;
}

// Returns the object under the pointer when it went down, even if the pointer has moved since;
// nullptr once the press has ended or if it began over nothing.
GameObject* UISystem::PressedObject(int pointerId) const {
    auto it = m_presses.find(pointerId);
    return it == m_presses.end() ? nullptr : it->second.object.Get();
}

InputField* UISystem::focusedField() const {
    return m_focused.Get();
}

void UISystem::Focus(InputField* field) {
    InputField* old = m_focused.Get();
    // The new field is stored before the old one is deactivated, so code run by the deactivation
    // already sees the new focus.
    m_focused = field;
    if (old && old != field) old->DeactivateInputField();
}

void UISystem::ProcessPointers(const std::vector<UIPointer>& pointers) {
    m_pointers = pointers;
    auto topObject = [this](Vec2 pos) -> GameObject* {
        auto hits = RaycastAll(pos);
        return hits.empty() ? nullptr : hits.front()->gameObject();
    };
    // Presses whose pointer vanished (a cancelled touch) end without a click.
    for (auto it = m_presses.begin(); it != m_presses.end();) {
        bool alive = std::any_of(pointers.begin(), pointers.end(),
                                 [&](const UIPointer& p) { return p.id == it->first; });
        if (!alive) {
            if (Button* b = it->second.button.Get()) b->OnPointerUp();
            it = m_presses.erase(it);
        } else {
            ++it;
        }
    }
    for (const UIPointer& p : pointers) {
        if (p.pressed) {
            GameObject* top = topObject(p.position);
            Button* b = top ? InParents<Button>(top) : nullptr;
            InputField* f = top ? InParents<InputField>(top) : nullptr;
            // A press anywhere outside the focused field ends its editing, while one on the field
            // itself leaves it active.
            if (InputField* focused = m_focused.Get(); focused && focused != f)
                focused->DeactivateInputField();
            // Recorded even when nothing was hit or the button is not interactable. A later
            // release then finds an entry, and interactability is tested again before the click.
            m_presses[p.id] = Press{top, b};
            if (b && b->IsInteractable()) b->OnPointerDown();
            if (f && f->interactable) f->ActivateInputField();
        } else if (p.down) {
            // While held, the button hears whether the pointer is still over it, so dragging off
            // and back again restores its pressed state. Only the button pressed first is told;
            // others passed on the way are not.
            auto it = m_presses.find(p.id);
            if (it != m_presses.end())
                if (Button* b = it->second.button.Get()) {
                    GameObject* top = topObject(p.position);
                    bool inside = top && InParents<Button>(top) == b;
                    if (inside)
                        b->OnPointerEnter();
                    else
                        b->OnPointerExit();
                }
        }
        // Tested apart from the branches above, so a pointer that goes down and up within one
        // frame gets both its press and its click.
        if (p.released) {
            auto it = m_presses.find(p.id);
            if (it == m_presses.end()) continue;
            // The button is copied out and the press erased before any callback runs, so a click
            // handler that asks for PressedObject finds the press already over.
            Ref<Button> button = it->second.button;
            m_presses.erase(it);
            Button* b = button.Get();
            if (!b) continue;
            GameObject* top = topObject(p.position);
            bool inside = top && InParents<Button>(top) == b;
            b->OnPointerUp();
            // A click needs the release over the same button that was pressed; the release notice
            // above is sent either way.
            if (inside && b->IsInteractable()) b->Press();
        }
    }
}

std::vector<UIPointer> UISystem::InputPointers() {
    std::vector<UIPointer> list;
    if (Input::mousePresent()) {
        // The mouse uses id -1, so it cannot collide with finger ids, which count from 0.
        list.push_back(UIPointer{-1, Input::mousePosition().xy(), Input::GetMouseButton(0),
                                 Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)});
    }
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Canceled) continue;  // its press ends without a click
        // A finger that has just lifted is listed once more as released and not down, which gives
        // ProcessPointers the chance to click.
        bool ended = t.phase == TouchPhase::Ended;
        list.push_back(
            UIPointer{t.fingerId, t.position, !ended, t.phase == TouchPhase::Began, ended});
    }
    return list;
}

void UISystem::BeginFrame() {
    // Pointers go first, so the focus read below is the one this frame's presses left behind.
    ProcessPointers(m_source ? m_source() : InputPointers());
    if (InputField* f = m_focused.Get()) {
        // Text is appended before Backspace and Return are looked at, so characters typed in the
        // same frame as Return still reach the field.
        for (const TextEvent& e : Input::textEvents())
            if (e.kind == TextEvent::Kind::Typed) f->AppendText(e.text);
        if (Input::GetKeyDown(KeyCode::Backspace)) f->Backspace();
        if (Input::GetKeyDown(KeyCode::Return)) f->DeactivateInputField();
    }
    // The pictures of a new screen are rasterised on workers while the frame's scripts run
    // (the first frame of a scene spends most of its time in both); the draw collects them.
    RenderModule* render = RenderModule::Get();
    // Skipped when the coming render will not draw, since the pictures would not be needed yet.
    if (render && render->renderer() && render->drawsNextRender()) {
        SDL_Renderer* r = render->renderer();
        std::vector<Element> list = BuildList();
        Sprite::StartRasterisingAhead(
            r, Pictures(list, ContextsOf(list, r, render->outputWidth(), render->outputHeight()),
                        true));
    }
}

// Empty because drawing goes through the overlay callback, which calls DrawAll.
void UISystem::Render() {}

}  // namespace engine
