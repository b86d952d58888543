#pragma once

#include <QPointF>

namespace kpx {

// 3x3 affine matrix for row vectors: (x, y) maps to (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21).
// Each step operation puts the new step in front of the steps already held (matrix = step x matrix),
// so the step added last is the first applied to a point.
class AffineMatrix
{
public:
    AffineMatrix() { identity(); }

    void identity();
    void scale(double sx, double sy);
    void rotate(double degrees);
    void flipY(bool flip);
    void translate(double tx, double ty);

    void map(double& x, double& y) const;
    void map(double x, double y, double& outX, double& outY) const;
    QPointF map(const QPointF& p) const;

    double m00, m01, m02;
    double m10, m11, m12;
    double m20, m21, m22;

private:
    void premultiply(const AffineMatrix& step);
};

} // namespace kpx
