// Small helpers for pixel tests of the graphics layer.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_layer.h"

namespace pelmora::test {

using Point = std::pair<int, int>;  // (x, y)
using Points = std::set<Point>;

// Every pixel that is not black.
inline Points Painted(const GraphicsLayer& g) {
    Points p;
    for (int y = 0; y < g.bitmap.height; ++y)
        for (int x = 0; x < g.bitmap.width; ++x)
            if (!IsBlack(g.bitmap.At(x, y))) p.insert({x, y});
    return p;
}

inline Points Rect(int x1, int y1, int x2, int y2) {  // inclusive
    Points p;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p.insert({x, y});
    return p;
}

// A layer filled with a colour, to watch what a primitive blackens.
inline void FillAll(GraphicsLayer& g, Pixel p) {
    g.bitmap.FillRect(0, 0, 1 << 30, 1 << 30, p);
}

// Number of painted 8-neighbours of a point.
inline int Neighbours(const Points& set, Point p) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && set.count({p.first + dx, p.second + dy})) ++n;
    return n;
}

}  // namespace pelmora::test
