#pragma once
#include <SDL_render.h>
#include <SDL_surface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

/// An off-screen colour target (32-bit ARGB, no depth buffer, no mipmaps) the camera can
/// draw into. Needs the render module's renderer.
class RenderTexture {
public:
    /// Width and height in pixels.
    RenderTexture(int width, int height);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    SDL_Texture* texture() const { return m_texture; }
    bool valid() const { return m_texture != nullptr; }

    /// The target ReadPixels reads from (nullptr: the screen).
    static RenderTexture* active;

private:
    int m_width, m_height;
    SDL_Texture* m_texture = nullptr;
};

/// Pixels read back from a target, and PNG encoding.
class Texture2D {
public:
    /// Width and height in pixels; starts transparent black.
    Texture2D(int width, int height);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int width() const;
    int height() const;
    /// Copies `source` (pixels, top-left origin) of the active target (RenderTexture::active
    /// or the screen's current output) to (destX, destY). False when nothing could be read.
    bool ReadPixels(Rect source, int destX, int destY);
    /// Kept for the familiar call sequence; pixels are already in place.
    void Apply() {}
    /// RGBA of pixel (x, y), top-left origin.
    Color GetPixel(int x, int y) const;
    /// The image as PNG bytes (empty on failure, logged).
    std::vector<uint8_t> EncodeToPNG() const;
    SDL_Surface* surface() const { return m_surface; }

private:
    SDL_Surface* m_surface = nullptr;
};

/// PNG bytes of a surface (empty on failure).
std::vector<uint8_t> EncodePNG(SDL_Surface* surface);
/// Writes bytes to a file; false (logged with the file name) on failure.
bool WriteFileBytes(const std::string& file, const std::vector<uint8_t>& bytes);

}  // namespace engine
