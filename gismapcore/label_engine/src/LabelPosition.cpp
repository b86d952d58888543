/*
 * Models one candidate rectangle for a label: its corners, its conflicts with other candidates,
 * its penalty against obstacles and its entry in a spatial tree. The constructor fixes the corner
 * order on which the rest relies: corner 0 is the origin, 0 to 1 runs along the width, 0 to 3
 * along the height, counter-clockwise for positive sizes. Corners and angle must therefore change
 * together.
 */
#include "LabelPosition.h"

#include "Feature.h"
#include "GeomFunctions.h"
#include "PointSet.h"

#include <algorithm>
#include <cmath>

namespace lbl {

LabelPosition::LabelPosition(int id_, double x0, double y0, double w_, double h_, double alpha_, double cost_,
                             Feature* feature_)
    : id(id_), cost(cost_), alpha(alpha_), feature(feature_), w(w_), h(h_)
{
    const double twoPi = 2 * geom::Pi;
    // Brings the angle into 0 to 2 pi by whole turns, so it has to be finite.
    while (alpha > twoPi)
        alpha -= twoPi;
    while (alpha < 0)
        alpha += twoPi;
    // Upright rectangles get exact corners, so that their conflict test can compare boxes.
    const double c = alpha == 0 ? 1 : std::cos(alpha), s = alpha == 0 ? 0 : std::sin(alpha);
    // The unit vector along the height, a quarter turn from the width.
    const double pc = alpha == 0 ? 0 : std::cos(alpha + geom::Pi / 2);
    const double ps = alpha == 0 ? 1 : std::sin(alpha + geom::Pi / 2);
    x[0] = x0;
    y[0] = y0;
    x[1] = x0 + w * c;
    y[1] = y0 + w * s;
    x[2] = x[1] + h * pc;
    y[2] = y[1] + h * ps;
    x[3] = x0 + h * pc;
    y[3] = y0 + h * ps;
    // Keeps the text from standing upside down. Swapping opposite corners renumbers the same
    // rectangle by half a turn, and the angle follows. A 4 x 2 box at (0,0) with angle pi gets
    // corner 0 at (-4,-2) and angle 0.
    if (alpha > geom::Pi / 2 && alpha <= 3 * geom::Pi / 2) {
        std::swap(x[0], x[2]);
        std::swap(y[0], y[2]);
        std::swap(x[1], x[3]);
        std::swap(y[1], y[3]);
        alpha = alpha < geom::Pi ? alpha + geom::Pi : alpha - geom::Pi;
    }
}

void LabelPosition::boundingBox(double min[2], double max[2]) const
{
    min[0] = std::min({x[0], x[1], x[2], x[3]});
    min[1] = std::min({y[0], y[1], y[2], y[3]});
    max[0] = std::max({x[0], x[1], x[2], x[3]});
    max[1] = std::max({y[0], y[1], y[2], y[3]});
}

void LabelPosition::centre(double* cx, double* cy) const
{
    *cx = (x[0] + x[2]) / 2;
    *cy = (y[0] + y[2]) / 2;
}

bool LabelPosition::conflictsWith(const LabelPosition& other) const
{
    // Candidates of one part are alternatives, of which at most one is used, so they never
    // conflict. A negative index exempts a pair only within the same feature; zero or more does so
    // by itself.
    if (partIndex == other.partIndex && feature == other.feature)
        return false;
    if (partIndex >= 0 && partIndex == other.partIndex)
        return false;
    if (alpha == 0 && other.alpha == 0) {
        // Two upright rectangles: the separating-edge test reduces to their open extents.
        return other.x[0] < x[1] && x[0] < other.x[1] && other.y[0] < y[3] && y[0] < other.y[3];
    }
    // The inside of each rectangle lies left of its edges. If no corner of the other is strictly
    // left of some edge, that edge separates the two. Edges of both must be tried, and mere
    // touching is no conflict.
    const LabelPosition* rects[2] = {this, &other};
    for (int r = 0; r < 2; ++r) {
        const LabelPosition& a = *rects[r];
        const LabelPosition& b = *rects[1 - r];
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            bool anyLeft = false;
            for (int k = 0; k < 4 && !anyLeft; ++k)
                anyLeft = geom::cross(a.x[i], a.y[i], a.x[j], a.y[j], b.x[k], b.y[k]) > 0;
            if (!anyLeft)
                return false;
        }
    }
    return true;
}

// The scale depends on the kind of obstacle: 0 or 1 for a line, 0 to 12 for a polygon, 0 to 2 for
// a point. The distance d is used for points only.
double LabelPosition::obstaclePenalty(const PointSet& obstacle, double d) const
{
    switch (obstacle.kind) {
    case PointSet::Line: {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            for (int k = 0; k + 1 < obstacle.nbPoints; ++k) {
                if (geom::properCrossing(x[i], y[i], x[j], y[j], obstacle.x[k], obstacle.y[k],
                                         obstacle.x[k + 1], obstacle.y[k + 1]))
                    return 1;
            }
        }
        return 0;
    }
    case PointSet::Polygon: {
        const int n = obstacle.nbPoints;
        const double* ox = obstacle.x.data();
        const double* oy = obstacle.y.data();
        // Samples four corners, four edge middles and the centre, which weighs 4. Full cover gives
        // 12; a polygon over just the left third gives 3, from two corners and one middle.
        double penalty = 0;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if (geom::pointInPolygon(n, ox, oy, x[i], y[i]))
                penalty += 1;
            if (geom::pointInPolygon(n, ox, oy, (x[i] + x[j]) / 2, (y[i] + y[j]) / 2))
                penalty += 1;
        }
        double cx, cy;
        centre(&cx, &cy);
        if (geom::pointInPolygon(n, ox, oy, cx, cy))
            penalty += 4;
        return penalty;
    }
    case PointSet::Point: {
        if (obstacle.nbPoints < 1)
            return 0;
        // Signed distance from the point to the rectangle: negative inside (minus the distance to
        // the nearest edge), positive outside (the distance to the rectangle).
        const double px = obstacle.x[0], py = obstacle.y[0];
        const double c = std::cos(alpha), s = std::sin(alpha);
        // Turns the point into the rectangle's own frame, with u along the width and v along the
        // height from corner 0.
        const double u = (px - x[0]) * c + (py - y[0]) * s;
        const double v = -(px - x[0]) * s + (py - y[0]) * c;
        double g;
        if (u > 0 && u < w && v > 0 && v < h) {
            g = -std::min({u, w - u, v, h - v});
        } else {
            const double du = u < 0 ? -u : (u > w ? u - w : 0);
            const double dv = v < 0 ? -v : (v > h ? v - h : 0);
            g = std::hypot(du, dv);
        }
        if (g < 0)
            return 2;
        // For an upright 4 x 2 box at (0,0) and a point at (7,6), the gaps 3 and 4 give g = 5: d =
        // 6 costs 1, d = 5 costs nothing.
        return d > g ? 1 : 0;
    }
    default:
        return 0;
    }
}

void LabelPosition::insertInto(RTree<LabelPosition*>& tree)
{
    double min[2], max[2];
    boundingBox(min, max);
    // The tree stores this address, so the object must not move or die while it is listed.
    tree.insert(min, max, this);
}

void LabelPosition::removeFrom(RTree<LabelPosition*>& tree)
{
    double min[2], max[2];
    // The box is worked out again, and matches the inserted one only while the corners are
    // unchanged.
    boundingBox(min, max);
    tree.remove(min, max, this);
}

} // namespace lbl
