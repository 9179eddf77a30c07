/*
 * Keeps one shared list of enabled cameras, from which main() picks, and converts between world
 * units and output pixels. OnEnable adds a camera; OnDisable and the destructor both take it out,
 * so a destroyed camera leaves no pointer behind. The conversions rest on pixelsPerUnit() and the
 * output size, so they follow the target texture when one is set and the screen otherwise.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"
#include "engine/render/render_texture.h"
#include "engine/ui/screen.h"

namespace engine {

namespace {
// Enabled cameras of the loaded scenes, in the order they were enabled.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
    std::erase(Enabled(), this);
}

Camera::~Camera() {
    std::erase(Enabled(), this);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const {
    return targetTexture ? targetTexture->width() : Screen::width();
}
int Camera::pixelHeight() const {
    return targetTexture ? targetTexture->height() : Screen::height();
}

float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / h : 1.0f;
}

float Camera::pixelsPerUnit() const {
    // The floor keeps the division defined for a zero or negative size. With a height of 1340 and
    // a size of 6.7 the result is 1340 / 13.4 = 100 pixels per unit.
    float size = std::max(orthographicSize, 1e-6f);
    return pixelHeight() / (2.0f * size);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec3 c = transform()->position();
    float ppu = pixelsPerUnit();
    // Offsets count from the middle of the output: at 800 pixels wide and 100 per unit, x = 500
    // lies one unit right of the camera.
    return {c.x + (screen.x - pixelWidth() * 0.5f) / ppu,
            c.y + (screen.y - pixelHeight() * 0.5f) / ppu, c.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 c = transform()->position();
    float ppu = pixelsPerUnit();
    return {(world.x - c.x) * ppu + pixelWidth() * 0.5f,
            (world.y - c.y) * ppu + pixelHeight() * 0.5f, world.z - c.z};
}

void Camera::Render() {
    RenderModule* m = RenderModule::Get();
    if (!m || !m->renderer() || !targetTexture || !targetTexture->valid()) return;
    SDL_Renderer* r = m->renderer();
    // Put back afterwards, so a call in the middle of other drawing does not redirect what
    // follows.
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, targetTexture->texture());
    m->DrawCameraPicture(this, targetTexture->width(), targetTexture->height(), includeOverlays);
    SDL_SetRenderTarget(r, previous);
}

void Camera::Describe(Fields<Camera>& f) {
    f("orthographicSize", &Camera::orthographicSize)("backgroundColor", &Camera::backgroundColor)(
        "includeOverlays", &Camera::includeOverlays);
}

}  // namespace engine
