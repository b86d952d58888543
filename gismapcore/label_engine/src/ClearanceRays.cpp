/*
 * Scores the room around a label's centre along eight rays 45 degrees apart. Shapes are fed in one
 * after another, and each ray keeps the smallest squared distance it has met so far. value() turns
 * the eight distances into one number, so it belongs after all the feeding.
 */
#include "ClearanceRays.h"

#include "GeomFunctions.h"
#include "PointSet.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace lbl {

using geom::Pi;

ClearanceRays::ClearanceRays(double cx, double cy, double alpha, double length)
    : m_cx(cx), m_cy(cy), m_alpha(alpha)
{
    for (int j = 0; j < 8; ++j) {
        const double a = alpha + j * Pi / 4;
        m_endX[j] = cx + length * std::cos(a);
        m_endY[j] = cy + length * std::sin(a);
        m_dist2[j] = std::numeric_limits<double>::max();
        m_hit[j] = false;
    }
}

void ClearanceRays::lower(int ray, double px, double py)
{
    const double d = (px - m_cx) * (px - m_cx) + (py - m_cy) * (py - m_cy);
    if (d < m_dist2[ray])
        m_dist2[ray] = d;
    m_hit[ray] = true;
}

void ClearanceRays::feedPoint(double px, double py)
{
    // Measured from ray 0 and brought into [0, 2 Pi), the angle picks a 45-degree sector: 100
    // degrees gives sector 2, so rays 2 and 3 are lowered. The min guards against rounding up to
    // 8.
    double angle = std::atan2(py - m_cy, px - m_cx) - m_alpha;
    angle = std::fmod(angle, 2 * Pi);
    if (angle < 0)
        angle += 2 * Pi;
    const int sector = std::min(7, static_cast<int>(angle / (Pi / 4)));
    for (int ray : {sector, (sector + 1) % 8}) {
        // Where the ray's line meets the perpendicular to it through the point.
        const double rx = m_endX[ray] - m_cx, ry = m_endY[ray] - m_cy;
        double ix, iy;
        if (!geom::lineIntersection(m_cx, m_cy, m_endX[ray], m_endY[ray], px, py, px - ry, py + rx, &ix,
                                    &iy)) {
            std::cout << "this shouldn't occurs !!!" << std::endl;
            continue;
        }
        lower(ray, ix, iy);
    }
}

void ClearanceRays::feed(const PointSet& shape)
{
    const int n = shape.nbPoints;
    if (n < 1 || static_cast<int>(shape.x.size()) < n)
        return;
    if (n == 1) {
        feedPoint(shape.x[0], shape.y[0]);
        return;
    }
    const int edges = shape.kind == PointSet::Polygon ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
        const int j = (i + 1) % n;
        for (int ray = 0; ray < 8; ++ray) {
            double ix, iy;
            if (geom::segmentIntersection(m_cx, m_cy, m_endX[ray], m_endY[ray], shape.x[i], shape.y[i],
                                          shape.x[j], shape.y[j], &ix, &iy))
                lower(ray, ix, iy);
        }
    }
    double smallest = std::numeric_limits<double>::max();
    for (int ray = 0; ray < 8; ++ray)
        smallest = std::min(smallest, m_dist2[ray]);
    double nx = 0, ny = 0;
    // nearestPoint() also returns a squared distance. If it is below anything the rays have met,
    // the shape comes closest between two rays, and feedPoint() projects that point onto them.
    const double nearest = geom::nearestPoint(shape, m_cx, m_cy, &nx, &ny);
    if (smallest > nearest)
        feedPoint(nx, ny);
}

double ClearanceRays::value(double w, double h) const
{
    const double diagonal = (w / 2) / std::cos(Pi / 4);
    const double reach[8] = {w / 2, diagonal, h / 2, diagonal, w / 2, diagonal, h / 2, diagonal};
    double room[8];
    for (int j = 0; j < 8; ++j) {
        room[j] = m_hit[j] ? m_dist2[j] - reach[j] : 0.1;
        if (room[j] < 0.1)
            room[j] = 0.1;
    }
    // Each factor takes the tighter of two opposite rays, so room on one side cannot make up for a
    // lack on the other. The floor of 0.1 keeps one blocked ray from turning the product to 0.
    return std::min(room[0], room[4]) * std::min(room[2], room[6]) * std::min(room[1], room[5]) *
           std::min(room[3], room[7]);
}

} // namespace lbl
