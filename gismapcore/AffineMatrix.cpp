/*
 * Builds a transformation out of single steps and applies it to points. Scale, rotate and
 * translate each fill an identity matrix with their own step and hand it to premultiply(), which
 * sets it before what is held. Calls therefore act on a point in reverse: after translate(10, 0)
 * and then scale(2, 2), the point (1, 1) is first doubled and then moved, to (12, 2).
 */
#include "AffineMatrix.h"

#include <cmath>

namespace kpx {

void AffineMatrix::identity()
{
    m00 = 1, m01 = 0, m02 = 0;
    m10 = 0, m11 = 1, m12 = 0;
    m20 = 0, m21 = 0, m22 = 1;
}

void AffineMatrix::premultiply(const AffineMatrix& s)
{
    // The product is gathered apart because each sum still needs the old elements.
    AffineMatrix r;
    r.m00 = s.m00 * m00 + s.m01 * m10 + s.m02 * m20;
    r.m01 = s.m00 * m01 + s.m01 * m11 + s.m02 * m21;
    r.m02 = s.m00 * m02 + s.m01 * m12 + s.m02 * m22;
    r.m10 = s.m10 * m00 + s.m11 * m10 + s.m12 * m20;
    r.m11 = s.m10 * m01 + s.m11 * m11 + s.m12 * m21;
    r.m12 = s.m10 * m02 + s.m11 * m12 + s.m12 * m22;
    r.m20 = s.m20 * m00 + s.m21 * m10 + s.m22 * m20;
    r.m21 = s.m20 * m01 + s.m21 * m11 + s.m22 * m21;
    r.m22 = s.m20 * m02 + s.m21 * m12 + s.m22 * m22;
    *this = r;
}

void AffineMatrix::scale(double sx, double sy)
{
    AffineMatrix step;
    step.m00 = sx;
    step.m11 = sy;
    premultiply(step);
}

void AffineMatrix::rotate(double degrees)
{
    if (std::fabs(degrees) <= 2.220446049250313e-16)
        return;
    // For 90 degrees 360 / 90 gives 4, a quarter turn of about 1.5708 radians, and the point (1,
    // 0) goes to about (0, 1).
    const double radians = 6.283185308 / (360.0 / degrees);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    AffineMatrix step;
    step.m00 = c;
    step.m01 = s;
    step.m10 = -s;
    step.m11 = c;
    premultiply(step);
}

void AffineMatrix::flipY(bool flip)
{
    if (flip)
        scale(1, -1);
}

void AffineMatrix::translate(double tx, double ty)
{
    AffineMatrix step;
    step.m20 = tx;
    step.m21 = ty;
    premultiply(step);
}

void AffineMatrix::map(double& x, double& y) const
{
    // Both results are worked out before x is overwritten, as ny needs the old x.
    const double nx = x * m00 + y * m10 + m20;
    const double ny = x * m01 + y * m11 + m21;
    x = nx;
    y = ny;
}

// The point comes in by value, so outX and outY may be the caller's own x and y.
void AffineMatrix::map(double x, double y, double& outX, double& outY) const
{
    outX = x * m00 + y * m10 + m20;
    outY = x * m01 + y * m11 + m21;
}

QPointF AffineMatrix::map(const QPointF& p) const
{
    double x = p.x();
    double y = p.y();
    map(x, y);
    return QPointF(x, y);
}

} // namespace kpx
