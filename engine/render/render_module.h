#pragma once
#include <SDL_render.h>
#include <SDL_video.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/draw_digest.h"

namespace engine {

class Camera;
class Renderer;
class Sprite;

/// What a renderer's Draw gets: the SDL renderer, the world-to-screen mapping of the
/// camera being drawn, and helpers that issue triangles.
class RenderContext {
public:
    SDL_Renderer* renderer = nullptr;
    /// Output size in pixels.
    int width = 0, height = 0;
    /// Camera centre (world units) and output pixels per world unit.
    Vec2 cameraCenter;
    float pixelsPerUnit = 100;
    /// Changes whenever the mapping above changes (renderers cache screen vertices on it).
    uint64_t viewStamp = 0;

    /// Screen pixel (SDL's top-left origin) of a world point.
    Vec2 WorldToPixel(Vec2 world) const {
        return {(world.x - cameraCenter.x) * pixelsPerUnit + width * 0.5f,
                height * 0.5f - (world.y - cameraCenter.y) * pixelsPerUnit};
    }
    /// Issues triangles (`indices` may be null for a plain triangle list).
    void DrawGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                      const int* indices, int indexCount);
    /// Copies `source` (texels) of `texture` into `target` (output pixels, whole numbers),
    /// tinted by `color`: how upright pictures are drawn, a fraction of the cost of the
    /// same picture as triangles in the software renderer.
    void DrawTexture(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& target,
                     SDL_Color color);
    /// Triangles and picture copies issued so far this frame (benchmarks, tests).
    int trianglesDrawn = 0;
    int copiesDrawn = 0;
    /// When set, sees every call after it is issued (the benchmark replays them raw).
    const struct DrawRecorder* recorder = nullptr;
};

/// Sees every call the world's renderers issue (benchmarks).
struct DrawRecorder {
    std::function<void(SDL_Texture*, const SDL_Vertex*, int, const int*, int)> geometry;
    std::function<void(SDL_Texture*, const SDL_Rect&, const SDL_FRect&, SDL_Color)> copy;
};

/// Draws something over the world each frame (the interface layer): called after every
/// world renderer, before the frame is presented or captured, in ascending `order`.
/// `target` is the SDL renderer with the output as its target; width/height in pixels.
using OverlayDrawer = std::function<void(SDL_Renderer* target, int width, int height)>;
/// Adds what an overlay would draw to a frame's digest (see DrawDigest).
using OverlayDigest = std::function<void(DrawDigest& digest)>;

/// The window (or headless off-screen target), the SDL renderer, the frame's drawing,
/// the interface overlay hook, presentation and --screenshot.
///
/// Frame: Render() clears to the main camera's background, draws the world's renderers
/// back to front, then every overlay (AddOverlay: the interface layer draws there, so it
/// is also in captures and in pictures drawn on demand); the end-of-frame routines may read
/// the pixels (captures); EndFrame() writes --screenshot on the last frame and presents.
/// Headless runs skip drawing unless a screenshot, a capture or SetAlwaysDraw asks for it,
/// so simulations run at physics speed. A window is drawn only when the frame would differ
/// from the last one drawn (the digest of the camera, the world's renderers and the
/// overlays changed, or the window was resized, exposed or lost its textures): a stage at
/// rest costs next to nothing. Sprite::GetTexture is the texture cache overlays
/// share; Screen (engine/ui/screen.h) receives the output size.
class RenderModule : public EngineModule {
public:
    /// Window size in points (windowed) or target size in pixels (headless).
    struct Options {
        int width = 0, height = 0;  // 0: the default for the mode
        std::string screenshot;     // --screenshot FILE
        // Headless with a screenshot and neither --frames nor --input: nothing else would
        // end the run, so the first frame is captured and the run ends.
        bool screenshotEndsRun = false;
    };
    explicit RenderModule(Options options);
    ~RenderModule() override;

    /// The module of the running engine, or nullptr.
    static RenderModule* Get();

    SDL_Renderer* renderer() const { return m_renderer; }
    /// Nullptr in headless runs.
    SDL_Window* window() const { return m_window; }
    /// Output size in pixels.
    int outputWidth() const { return m_outWidth; }
    int outputHeight() const { return m_outHeight; }
    /// Output pixels per window point (1 headless and on ordinary screens).
    float pixelRatio() const { return m_pixelRatio; }
    /// Makes the picture the game draws `width` x `height` pixels (a replay draws on the
    /// recorded screen): a window shows it scaled to fit, a headless target is made that
    /// size (before the engine starts only). 0 x 0: the output's own size again.
    void SetOutputSize(int width, int height);

    /// Adds an overlay drawer and what tells whether its picture changed (without it, the
    /// overlay counts as changed every frame); returns its id for RemoveOverlay.
    int AddOverlay(int order, OverlayDrawer drawer, OverlayDigest digest = {});
    void RemoveOverlay(int id);

    /// Draws a textured quad: `corners` in output pixels (SDL's top-left origin), in the
    /// order top-left, top-right, bottom-right, bottom-left; uv rectangle in 0..1 (u0, v0
    /// top-left, u1, v1 bottom-right); the colour tints (alpha included). A null texture
    /// fills the quad with the colour.
    void DrawQuad(SDL_Texture* texture, const Vec2 corners[4], Rect uv, Color color);
    /// Triangles straight to SDL (for overlays that build their own vertices).
    void DrawGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                      const int* indices, int indexCount);

    /// Draws the whole frame now into the current output: world, then overlays when asked.
    void DrawFrame(bool withOverlays = true);
    /// Clears the current target to the camera's background (black without a camera), draws
    /// the world as `camera` sees it and, when asked, the overlays; sizes in pixels.
    void DrawCameraPicture(Camera* camera, int width, int height, bool withOverlays);
    /// Draws the world's renderers as `camera` sees it into the current target (no clear).
    void DrawWorld(Camera* camera, int width, int height);
    /// Whether the output holds this frame's picture (drawn since this frame's Render began).
    bool drewThisFrame() const { return m_drewThisFrame; }
    /// Whether this frame's Render() draws (false in headless runs without a capture).
    bool drawsThisFrame() const;
    /// Before this frame's Render: whether it will draw (a headless run that stops on a
    /// quit request rather than after --frames is not foreseen).
    bool drawsNextRender() const;
    /// Whether motion that only changes the picture (a popup's fade, stars filling one by
    /// one) is worth its time: false in headless runs that draw nothing (tests, the stage
    /// verifier), which then show such motion at its end at once.
    static bool MotionShown();
    /// Headless: draw every frame (pixel tests, benchmarks).
    void SetAlwaysDraw(bool always) { m_alwaysDraw = always; }
    /// Whether a frame that would show what the last drawn one shows is skipped (on by
    /// default in a window, off headless).
    void SetSkipUnchangedFrames(bool skip) { m_skipUnchanged = skip; }
    /// Draws the next frame even when nothing changed.
    void RequestRedraw() { m_redraw = true; }
    /// Frames drawn so far, and frames not drawn because nothing changed.
    int framesDrawn() const { return m_framesDrawn; }
    int framesSkipped() const { return m_framesSkipped; }
    /// What this frame would show (the camera, the world's renderers, the overlays).
    DrawDigest FrameDigest();
    /// Triangles and picture copies issued by the last DrawWorld.
    int lastTriangleCount() const { return m_lastTriangles; }
    int lastCopyCount() const { return m_lastCopies; }
    /// Sees every call of the world's renderers (benchmarks); an empty recorder to stop.
    void SetDrawRecorder(DrawRecorder recorder) { m_recorder = std::move(recorder); }

    /// Reads the current output (what was drawn this frame, before present) as an RGBA32
    /// surface; the caller frees it. Nullptr (logged) on failure.
    SDL_Surface* ReadOutput();
    /// Draws the frame now (world and overlays) and writes it as PNG to `file`; false
    /// (logged) when it cannot be written.
    bool SaveScreenshot(const std::string& file);

    void OnStart() override;
    void OnShutdown() override;
    void OnEvent(const SDL_Event& event) override;
    void BeginFrame() override;
    void Render() override;
    void EndFrame() override;

private:
    // The frame whose picture the screenshot keeps (negative: the last, at quit).
    int CaptureFrame() const;
    void CreateOutput();
    void UpdateOutputSize();
    Camera* FindCamera() const;
    struct DrawItem {
        int layer, order;
        Renderer* renderer;
    };
    // The world's renderers, back to front.
    const std::vector<DrawItem>& CollectDrawItems();

    Options m_options;
    int m_fixedW = 0, m_fixedH = 0;  // SetOutputSize
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_surface = nullptr;  // headless target
    int m_outWidth = 0, m_outHeight = 0;
    float m_pixelRatio = 1;
    struct Overlay {
        int id, order;
        OverlayDrawer draw;
        OverlayDigest digest;
    };
    std::vector<Overlay> m_overlays;
    int m_nextOverlay = 1;
    bool m_alwaysDraw = false;
    bool m_skipUnchanged = false;
    bool m_redraw = true;
    bool m_inFrameDraw = false;
    DrawDigest m_lastDigest;
    int m_framesSkipped = 0;
    std::vector<DrawItem> m_items;
    bool m_drewThisFrame = false;
    bool m_screenshotDone = false;
    int m_framesDrawn = 0;
    int m_lastTriangles = 0;
    int m_lastCopies = 0;
    uint64_t m_viewStamp = 1;
    Vec2 m_lastCenter{1e30f, 1e30f};
    float m_lastPpu = -1;
    int m_lastW = -1, m_lastH = -1;
    std::vector<Renderer*> m_drawList;
    DrawRecorder m_recorder;
};

/// Reads a --window value "WxH" (two whole numbers from 1 to 16384); false with a reason
/// in `error` when the text is not one.
bool ParseWindowSize(const std::string& text, int& width, int& height, std::string* error);

}  // namespace engine
