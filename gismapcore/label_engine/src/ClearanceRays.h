#pragma once
// Eight rays from a polygon label's centre measuring the room around it: the nearest thing each
// ray meets among the feature's ring, the placement area and the obstacles.

namespace lbl {

class PointSet;

class ClearanceRays
{
public:
    ClearanceRays(double cx, double cy, double alpha, double length);

    void feed(const PointSet& shape);
    void feedPoint(double px, double py);

    // The product of the room in the four directions; larger means more room.
    double value(double w, double h) const;

    double squaredDistance(int ray) const { return m_dist2[ray]; }
    bool hit(int ray) const { return m_hit[ray]; }

private:
    void lower(int ray, double px, double py);

    double m_cx;
    double m_cy;
    double m_alpha;
    double m_endX[8];
    double m_endY[8];
    double m_dist2[8];
    bool m_hit[8];
};

} // namespace lbl
