#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/draw_digest.h"

namespace engine {

class DrawDigest;
class RenderContext;

/// Names of the sorting layers, back to front. A renderer on a name that is not in the
/// list draws on "Default" (and the name is logged once).
class SortingLayers {
public:
    /// Back to front; "Default" is added at the front when missing.
    static void Set(std::vector<std::string> names);
    static const std::vector<std::string>& names();
    /// Position of `name` back to front (Default's position when unknown).
    static int IndexOf(const std::string& name);
};

/// Base of everything the world camera draws (sprites, lines, particles). Renderers draw
/// back to front by (sorting layer, sorting order, hierarchy order: parents before
/// children, earlier siblings first). Only enabled renderers of active objects draw.
/// A subclass builds its triangles in Draw and must not create or destroy objects there.
class Renderer : public Component {
public:
    /// Sorting layer by name ("Default" unless set).
    std::string sortingLayerName = "Default";
    /// Order within the layer; higher draws on top.
    int sortingOrder = 0;

    /// Adds this renderer's triangles to the frame.
    virtual void Draw(RenderContext& context) = 0;
    /// Adds everything Draw reads to `digest` (a frame whose digest did not change is not
    /// drawn again). A renderer that cannot tell marks it unknown, as this default does.
    virtual void Digest(DrawDigest& digest) const { digest.MarkUnknown(); }
};

}  // namespace engine
