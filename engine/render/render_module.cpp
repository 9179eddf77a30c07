/*
 * Owns the SDL window or off-screen surface and turns the loaded scenes into pictures on it. Each
 * frame, Render decides whether to draw, compares a digest with the last one to skip an unchanged
 * picture, then clears and draws the sorted world renderers and the overlays; EndFrame saves a due
 * screenshot and presents. m_redraw overrides the digest comparison, and m_drewThisFrame tells
 * EndFrame whether there is a picture to present. World renderers draw through a RenderContext,
 * which counts their calls and reports them to an optional recorder, while overlays get the SDL
 * renderer itself. OnStart has to run first, because drawing does nothing while m_renderer is
 * null.
 */
#include "engine/render/render_module.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/screen.h"

namespace engine {
namespace {

RenderModule* g_module = nullptr;

constexpr int kDefaultWindowWidth = 450, kDefaultWindowHeight = 800;  // points
constexpr int kHeadlessWidth = 750, kHeadlessHeight = 1334;           // pixels

SDL_Color ToSdl(Color c) {
    // Without the clamp, 1.2 would scale to 306 and wrap to 50 in a Uint8. Rounding makes 0.5 come
    // out as 128 rather than 127.
    auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

// Depth-first, parents before children: the hierarchy order of the draw.
void Collect(GameObject* o, std::vector<Renderer*>& out) {
    // Returning here drops the whole subtree, so children of an inactive object are not visited.
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components())
        if (auto* r = ComponentCast<Renderer>(c.get()); r && r->isActiveAndEnabled())
            out.push_back(r);
    for (auto& child : o->children()) Collect(child.get(), out);
}

}  // namespace

void RenderContext::DrawGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                                 const int* indices, int indexCount) {
    if (!renderer || vertexCount <= 0) return;
    SDL_RenderGeometry(renderer, texture, vertices, vertexCount, indices, indexCount);
    // Six indices count as 2 triangles; without indices, the vertices themselves are taken three
    // at a time.
    trianglesDrawn += (indices ? indexCount : vertexCount) / 3;
    // DrawWorld always passes a recorder, usually with empty functions, and calling an empty
    // std::function throws, so both tests are needed.
    if (recorder && recorder->geometry)
        recorder->geometry(texture, vertices, vertexCount, indices, indexCount);
}

void RenderContext::DrawTexture(SDL_Texture* texture, const SDL_Rect& source,
                                const SDL_FRect& target, SDL_Color color) {
    if (!renderer || !texture) return;
    // The texture is shared (the shadow draws it in another colour): tint for this copy only.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyF(renderer, texture, &source, &target);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    ++copiesDrawn;
    if (recorder && recorder->copy) recorder->copy(texture, source, target, color);
}

// Splits at the first x or X and checks both halves; `width` and `height` are written only on
// success, so a refused text leaves the caller's defaults in place.
bool ParseWindowSize(const std::string& text, int& width, int& height, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    size_t x = text.find_first_of("xX");
    // Refuses a missing separator and an empty half, such as "x800" or "450x".
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return fail("expected WIDTHxHEIGHT, such as 450x800, found \"" + text + "\"");
    auto number = [](const std::string& s, int& v) {
        // Six digits at most keep atoi from overflowing. Leading zeros count towards the limit:
        // "000450" reads as 450, "0000450" is refused.
        if (s.empty() || s.size() > 6) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        v = std::atoi(s.c_str());
        return v >= 1 && v <= 16384;
    };
    int w = 0, h = 0;
    // A second separator fails here: "450x800x2" leaves "800x2" as the height, which is not all
    // digits.
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h))
        return fail("expected WIDTHxHEIGHT with whole numbers from 1 to 16384, found \"" + text +
                    "\"");
    width = w;
    height = h;
    return true;
}

RenderModule::RenderModule(Options options) : m_options(std::move(options)) {
    g_module = this;
}

RenderModule::~RenderModule() {
    // A module constructed later may have taken over g_module; destroying the older one must not
    // clear it.
    if (g_module == this) g_module = nullptr;
}

RenderModule* RenderModule::Get() {
    return g_module;
}

void RenderModule::OnStart() {
    // Touch and mouse stay separate: the game prefers a touch and falls back to the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Android's back button then arrives as a key event instead of leaving the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Linear filtering; SDL reads this hint when a texture is created, so it has to be set before
    // the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Error(std::string("cannot start the video system: ") + SDL_GetError() +
                    (Engine::Get() && Engine::Get()->headless()
                         ? ""
                         : " (without a display, run with --headless)"));
    CreateOutput();
}

void RenderModule::CreateOutput() {
    bool headless = Engine::Get() && Engine::Get()->headless();
    if (headless) {
        // A size from SetOutputSize wins over --window, which wins over the default: with no fixed
        // size and --window 600x1000, the target is 600 x 1000.
        int w = m_fixedW > 0 ? m_fixedW : m_options.width > 0 ? m_options.width : kHeadlessWidth;
        int h = m_fixedH > 0 ? m_fixedH : m_options.height > 0 ? m_options.height : kHeadlessHeight;
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!m_surface)
            throw Error(std::string("cannot make the off-screen target: ") + SDL_GetError());
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
        if (!m_renderer)
            throw Error(std::string("cannot make the software renderer: ") + SDL_GetError());
    } else {
        // The fixed size does not shape the window; it is applied below as SDL's logical size.
        int w = m_options.width > 0 ? m_options.width : kDefaultWindowWidth;
        int h = m_options.height > 0 ? m_options.height : kDefaultWindowHeight;
        m_window = SDL_CreateWindow("Sweet Ink", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                    h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_window)
            throw Error(std::string("cannot open a window: ") + SDL_GetError() +
                        " (without a display, run with --headless)");
        m_renderer =
            SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // Falls back to software drawing when no accelerated renderer with vsync can be made.
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) throw Error(std::string("cannot make a renderer: ") + SDL_GetError());
    }
    // Geometry without a texture takes its blend mode from the renderer, so a translucent DrawQuad
    // with a null texture depends on this.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_skipUnchanged = m_window != nullptr;
    if (m_window && m_fixedW > 0) SDL_RenderSetLogicalSize(m_renderer, m_fixedW, m_fixedH);
    UpdateOutputSize();
}

void RenderModule::SetOutputSize(int width, int height) {
    // Both sides must be positive: 800 x 0 is stored as 0 x 0, which means no fixed size.
    bool fixed = width > 0 && height > 0;
    m_fixedW = fixed ? width : 0;
    m_fixedH = fixed ? height : 0;
    if (!m_renderer) return;  // CreateOutput applies it
    if (!m_window) {
        Log::Warning("render: a headless target keeps the size it was made with");
        return;
    }
    // A logical size of 0 x 0 turns SDL's scaling off again.
    SDL_RenderSetLogicalSize(m_renderer, m_fixedW, m_fixedH);
    UpdateOutputSize();
    m_redraw = true;
}

void RenderModule::UpdateOutputSize() {
    int w = 0, h = 0;
    if (m_surface) {
        w = m_surface->w;
        h = m_surface->h;
    } else if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    float ratio = 1.0f;
    if (m_window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(m_window, &ww, &wh);
        // A 450-point window with 900 pixels of output gives 2. The test avoids dividing by a zero
        // width.
        if (ww > 0) ratio = static_cast<float>(w) / ww;
    }
    if (m_window && m_fixedW > 0) {
        // SDL scales the fixed picture into the window and maps the pointer back onto it.
        w = m_fixedW;
        h = m_fixedH;
        ratio = 1;
    }
    // A window that reports no area still yields 1 x 1, so sizes passed on are never zero.
    m_outWidth = std::max(1, w);
    m_outHeight = std::max(1, h);
    m_pixelRatio = ratio;
    Screen::SetDrawableSize(m_outWidth, m_outHeight);
}

void RenderModule::OnShutdown() {
    // The order matters: textures belong to the renderer, and the renderer draws into the surface
    // or window, so each goes before what it depends on. The pointers are nulled so that later
    // draw calls return early.
    Sprite::ReleaseAllTextures();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_surface) SDL_FreeSurface(m_surface);
    m_surface = nullptr;
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void RenderModule::OnEvent(const SDL_Event& ev) {
    // The size is refreshed before the redraw is requested, so the next digest and picture use the
    // new dimensions.
    if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                       ev.window.event == SDL_WINDOWEVENT_RESIZED))
        UpdateOutputSize();
    if (ev.type == SDL_WINDOWEVENT) {
        switch (ev.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                m_redraw = true;  // the window's contents are stale or gone
                break;
            default:
                break;
        }
    }
    if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET) {
        // Texture contents are gone: sprites make theirs again on the next draw.
        Sprite::ReleaseAllTextures();
        m_redraw = true;
    }
}

// Ids only count up, so the id of a removed overlay is not handed out again.
int RenderModule::AddOverlay(int order, OverlayDrawer drawer, OverlayDigest digest) {
    int id = m_nextOverlay++;
    m_overlays.push_back({id, order, std::move(drawer), std::move(digest)});
    m_redraw = true;
    // The stable sort keeps overlays of equal order in the sequence they were added, the later one
    // on top.
    std::stable_sort(m_overlays.begin(), m_overlays.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return id;
}

// An unknown id removes nothing, though a redraw is still requested.
void RenderModule::RemoveOverlay(int id) {
    std::erase_if(m_overlays, [id](const Overlay& o) { return o.id == id; });
    m_redraw = true;
}

void RenderModule::DrawQuad(SDL_Texture* texture, const Vec2 corners[4], Rect uv, Color color) {
    SDL_Color c = ToSdl(color);
    // SDL refuses a whole call when one coordinate strays outside 0..1.
    float u0 = Clamp01(uv.x), v0 = Clamp01(uv.y), u1 = Clamp01(uv.x + uv.width),
          v1 = Clamp01(uv.y + uv.height);
    // The corners run clockwise from the top left, and the indices below cut the quad along the
    // diagonal from corner 0 to corner 2.
    SDL_Vertex v[4] = {{{corners[0].x, corners[0].y}, c, {u0, v0}},
                       {{corners[1].x, corners[1].y}, c, {u1, v0}},
                       {{corners[2].x, corners[2].y}, c, {u1, v1}},
                       {{corners[3].x, corners[3].y}, c, {u0, v1}}};
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    DrawGeometry(texture, v, 4, kIdx, 6);
}

// Unlike RenderContext::DrawGeometry, this neither counts triangles nor informs the recorder, so
// overlay calls stay out of the world's figures.
void RenderModule::DrawGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount) {
    if (!m_renderer || vertexCount <= 0) return;
    SDL_RenderGeometry(m_renderer, texture, vertices, vertexCount, indices, indexCount);
}

void RenderModule::DrawWorld(Camera* camera, int width, int height) {
    if (!camera || !m_renderer) return;
    RenderContext ctx;
    ctx.renderer = m_renderer;
    ctx.width = width;
    ctx.height = height;
    Vec3 c = camera->transform()->position();
    ctx.cameraCenter = c.xy();
    // orthographicSize is half the visible height in world units: size 5 on a 1334-pixel output
    // gives 133.4 pixels per unit. The lower bound prevents a division by zero.
    ctx.pixelsPerUnit = height / (2.0f * std::max(camera->orthographicSize, 1e-6f));
    if (!(ctx.cameraCenter == m_lastCenter) || ctx.pixelsPerUnit != m_lastPpu || width != m_lastW ||
        height != m_lastH) {
        // Only the last mapping is remembered, so a capture at another size bumps the stamp, and
        // so does the next draw at the window's size. Cached screen vertices are thus not reused
        // across the two.
        ++m_viewStamp;
        m_lastCenter = ctx.cameraCenter;
        m_lastPpu = ctx.pixelsPerUnit;
        m_lastW = width;
        m_lastH = height;
    }
    ctx.viewStamp = m_viewStamp;
    ctx.recorder = &m_recorder;
    for (const DrawItem& it : CollectDrawItems()) it.renderer->Draw(ctx);
    // Replaces the previous counts, so after several DrawWorld calls in one frame only the last
    // one's remain.
    m_lastTriangles = ctx.trianglesDrawn;
    m_lastCopies = ctx.copiesDrawn;
}

// Rebuilds the list on each call and returns a reference to m_items. The next call overwrites it,
// so a renderer's Draw or Digest must not lead back here while the caller is still looping.
const std::vector<RenderModule::DrawItem>& RenderModule::CollectDrawItems() {
    m_drawList.clear();
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto& root : s->roots()) Collect(root.get(), m_drawList);
    m_items.clear();
    m_items.reserve(m_drawList.size());
    for (Renderer* r : m_drawList)
        m_items.push_back({SortingLayers::IndexOf(r->sortingLayerName), r->sortingOrder, r});
    // Sorts by layer, then order. Ties keep the order of Collect, so a parent is drawn before, and
    // therefore beneath, its children.
    std::stable_sort(m_items.begin(), m_items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    return m_items;
}

// Gathers what decides the picture: output size, camera, sorted renderers and overlays. Anything
// new that affects the drawing has to be added here or in a Digest, or a window will skip frames
// that should change.
DrawDigest RenderModule::FrameDigest() {
    DrawDigest d;
    d.Add(m_outWidth), d.Add(m_outHeight);
    Camera* camera = Camera::main();
    d.Add(camera);
    if (camera) {
        d.Add(camera->backgroundColor);
        d.Add(camera->orthographicSize);
        d.Add(camera->transform()->position());
    }
    for (const DrawItem& it : CollectDrawItems()) {
        // Identity and sorting go in along with the content, so swapping two renderers' order
        // counts as a change.
        d.Add(it.renderer);
        d.Add(it.layer), d.Add(it.order);
        it.renderer->Digest(d);
    }
    for (const Overlay& o : m_overlays) {
        if (o.digest)
            o.digest(d);
        else
            d.MarkUnknown();
    }
    return d;
}

void RenderModule::DrawCameraPicture(Camera* camera, int width, int height, bool withOverlays) {
    if (!m_renderer) return;
    // A picture drawn for someone else (a capture) may have used the output.
    if (!m_inFrameDraw) m_redraw = true;
    SDL_Color bg = ToSdl(camera ? camera->backgroundColor : Color::Black());
    // The clear is opaque whatever the background colour's own alpha.
    SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(m_renderer);
    DrawWorld(camera, width, height);
    if (withOverlays)
        for (size_t i = 0; i < m_overlays.size(); ++i)
            m_overlays[i].draw(m_renderer, width, height);
}

void RenderModule::DrawFrame(bool withOverlays) {
    if (!m_renderer) return;
    // A null target selects the window or the headless surface, in case a texture was left as the
    // target.
    SDL_SetRenderTarget(m_renderer, nullptr);
    // Tells DrawCameraPicture that this is the regular frame; otherwise each frame would set
    // m_redraw and none could be skipped.
    m_inFrameDraw = true;
    DrawCameraPicture(Camera::main(), m_outWidth, m_outHeight, withOverlays);
    m_inFrameDraw = false;
    m_drewThisFrame = true;
    ++m_framesDrawn;
}

int RenderModule::CaptureFrame() const {
    Engine* e = Engine::Get();
    int frames = e ? e->options().frames : -1;
    // A headless run with only --screenshot gives 1, and --frames 10 gives 10. With --input and no
    // frame count the value stays at or below zero, which callers read as waiting for the quit
    // request.
    return frames <= 0 && m_options.screenshotEndsRun && e && e->headless() ? 1 : frames;
}

// Windows, and headless runs set to draw always, answer true; Render may still skip an unchanged
// frame. Otherwise only the frame to be captured is worth drawing.
bool RenderModule::drawsThisFrame() const {
    Engine* e = Engine::Get();
    if (!e || !e->headless() || m_alwaysDraw) return true;
    if (m_options.screenshot.empty() || m_screenshotDone) return false;
    int frames = CaptureFrame();
    return frames > 0 ? Time::frameCount >= frames : e->quitRequested();
}

bool RenderModule::MotionShown() {
    Engine* e = Engine::Get();
    RenderModule* m = Get();
    if (!e || !e->headless() || !m) return true;
    // Asks whether a picture is still wanted at some point in the run, not whether this frame is
    // drawn, so motion plays normally in the frames leading up to a screenshot.
    return m->m_alwaysDraw || (!m->m_options.screenshot.empty() && !m->m_screenshotDone);
}

bool RenderModule::drawsNextRender() const {
    Engine* e = Engine::Get();
    if (e && !e->headless()) return e->drawsThisSimulationFrame();
    if (!e || m_alwaysDraw) return true;
    if (m_options.screenshot.empty() || m_screenshotDone) return false;
    int frames = CaptureFrame();
    // Called before the frame's clock advances.
    return frames > 0 && Time::frameCount + 1 >= frames;
}

void RenderModule::BeginFrame() {
    // A simulation frame that is not drawn presents nothing.
    m_drewThisFrame = false;
}

void RenderModule::Render() {
    m_drewThisFrame = false;
    if (!drawsThisFrame()) return;
    if (m_skipUnchanged) {
        DrawDigest now = FrameDigest();
        bool same = !m_redraw && now.SameAs(m_lastDigest);
        // Stored even when a redraw is forced, so the next frame is compared with the picture
        // about to be drawn.
        m_lastDigest = now;
        if (same) {
            ++m_framesSkipped;
            return;
        }
    }
    // Cleared before drawing, so that a RequestRedraw made while drawing survives for the next
    // frame.
    m_redraw = false;
    DrawFrame(true);
}

void RenderModule::EndFrame() {
    // The capture waits until here so that whatever other modules drew in their Render
    // hooks is in the picture too.
    Engine* e = Engine::Get();
    if (!m_options.screenshot.empty() && !m_screenshotDone && e) {
        int frames = CaptureFrame();
        bool last = frames > 0 ? Time::frameCount >= frames : e->quitRequested();
        if (last) {
            // Set before saving, so a failed write throws once and is not tried again.
            m_screenshotDone = true;
            if (!SaveScreenshot(m_options.screenshot))
                throw Error("--screenshot: cannot write \"" + m_options.screenshot + "\"");
            Log::Info("screenshot written to " + m_options.screenshot);
            // The two differ only when CaptureFrame put 1 in place of an unset count, the case
            // where the screenshot itself has to end the run.
            if (frames != e->options().frames) e->RequestQuit(0);
        }
    }
    // SDL leaves the back buffer undefined after a present, so a skipped frame must not be
    // presented; the window keeps its last picture.
    if (m_window && m_renderer && m_drewThisFrame) SDL_RenderPresent(m_renderer);
}

SDL_Surface* RenderModule::ReadOutput() {
    if (!m_renderer) return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, m_outWidth, m_outHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, nullptr);
    int rc =
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch);
    // Restored before the result is checked, so a caller drawing into a texture gets its target
    // back on failure too.
    SDL_SetRenderTarget(m_renderer, previous);
    if (rc != 0) {
        Log::Error(std::string("cannot read the frame's pixels: ") + SDL_GetError());
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

bool RenderModule::SaveScreenshot(const std::string& file) {
    // Reuses the picture already drawn this frame; after a skipped or undrawn frame it draws one
    // first, which also makes EndFrame present it in a window.
    if (!m_drewThisFrame) DrawFrame(true);
    SDL_Surface* s = ReadOutput();
    if (!s) return false;
    std::vector<uint8_t> png = EncodePNG(s);
    // The encoded bytes stand on their own, so the surface is freed before either check can
    // return.
    SDL_FreeSurface(s);
    if (png.empty()) return false;
    return WriteFileBytes(file, png);
}

}  // namespace engine
