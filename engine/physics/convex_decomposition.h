#pragma once
#include <vector>

#include "engine/core/math.h"

namespace engine {

/// A convex polygon of 3 to 8 vertices, counter-clockwise.
struct ConvexPiece {
    int count = 0;
    Vec2 v[8];
};

/// Splits the closed outline `path` (either winding; concave or touching itself, such as
/// the two sides of a thick line with a sharp turn) into convex pieces of at most 8
/// vertices that cover its area. Pieces Box2D would reject are dropped. Appends to `out`.
void DecomposeOutline(const std::vector<Vec2>& path, std::vector<ConvexPiece>& out);

/// Whether Box2D accepts these points as a polygon as given: 3..8 vertices, convex and
/// counter-clockwise, no two closer than Box2D's weld distance, a positive area.
bool IsValidConvexPiece(const Vec2* v, int count);

/// Signed area (positive counter-clockwise).
float SignedArea(const Vec2* v, int count);

}  // namespace engine
