/*
 * Generates the candidate label rectangles for a point, a line or a polygon. Each candidate has a
 * corner, a size w x h, an angle and a cost, and its id equals its index in the returned list. The
 * three generators are independent of each other and return an empty list for input they cannot
 * use. The cost is lowest, 0.0001, for the best positions; around a point it grows with the rank,
 * along a line with the bend under the label, and inside a polygon it is the same for all.
 */
#include "Candidates.h"

#include "Feature.h"
#include "GeomFunctions.h"
#include "LabelPosition.h"
#include "PointSet.h"

#include <cmath>
#include <iostream>

namespace lbl {

using geom::Pi;

// Walks n equal steps round the point, counter-clockwise with y upward. The circle is cut into
// eight sectors: in the four side sectors the label slides along the point at distance d, in the
// four corner sectors its nearest corner lies on the circle of radius d.
CandidateList Candidates::aroundPoint(Feature* feature, double px, double py, double w, double h, double d,
                                      int n)
{
    CandidateList result;
    if (n < 1)
        return result;
    result.reserve(n);
    double a = Pi / 6, b = Pi / 6;
    if (d > 0) {
        // a is half the angle of the left and right sectors, b that of the top and bottom ones.
        // The cap of pi/6 below leaves each corner sector at least pi/2 - 2 * pi/6 = pi/6.
        a = std::atan2(h / 2, w / 2 + d);
        b = std::atan2(w / 2, h / 2 + d);
    }
    a = std::min(a, Pi / 6);
    b = std::min(b, Pi / 6);
    if (a == 0 || b == 0)
        std::cout << "Oups... label size error..." << std::endl;

    // The first and cheapest candidate is at the upper right.
    double theta = Pi / 4;
    int rank = 0;
    bool upward = true;
    for (int i = 0; i < n; ++i) {
        double cx, cy;
        if (theta < a || theta > 2 * Pi - a) {
            // This sector straddles angle 0, so t measures from its start at -a. The label slides
            // up from py - h to py; at theta = 0, t is a and cy is py - h / 2, which centres it
            // vertically.
            double t = theta + a;
            if (t > 2 * Pi - a)
                t -= 2 * Pi;
            cx = px + d;
            cy = py - h + h * t / (2 * a);
        } else if (theta < Pi / 2 - b) {
            cx = px + d * std::cos(theta);
            cy = py + d * std::sin(theta);
        } else if (theta < Pi / 2 + b) {
            cx = px - (theta - Pi / 2 + b) * w / (2 * b);
            cy = py + d;
        } else if (theta < Pi - a) {
            // Left of the point the corner moves back by w, and below it by h, so that the label's
            // near corner touches the circle.
            cx = px + d * std::cos(theta) - w;
            cy = py + d * std::sin(theta);
        } else if (theta < Pi + a) {
            cx = px - d - w;
            cy = py - (theta - Pi + a) * h / (2 * a);
        } else if (theta < 3 * Pi / 2 - b) {
            cx = px + d * std::cos(theta) - w;
            cy = py + d * std::sin(theta) - h;
        } else if (theta < 3 * Pi / 2 + b) {
            cx = px + (theta - 3 * Pi / 2 + b) * w / (2 * b) - w;
            cy = py - d - h;
        } else if (theta < 2 * Pi) {
            cx = px + d * std::cos(theta);
            cy = py + d * std::sin(theta) - h;
        } else {
            cx = px;
            cy = py;
        }
        // Costs run from 0.0001 for rank 0 to 0.0021 for rank n - 1; a single candidate would
        // divide by zero.
        const double cost = n == 1 ? 0.0001 : 0.0001 + rank * 0.002 / (n - 1);
        result.emplace_back(i, cx, cy, w, h, 0.0, cost, feature);

        // Ranks climb by twos and come back through the ones left out, so positions on both sides
        // of the start are nearly equal and the opposite side is worst. For n = 8 they are 0, 2,
        // 4, 6, 7, 5, 3, 1; for n = 5 they are 0, 2, 4, 3, 1.
        if (upward) {
            rank += 2;
            if (rank == n) {
                rank = n - 1;
                upward = false;
            } else if (rank > n) {
                rank = n - 2;
                upward = false;
            }
        } else {
            rank -= 2;
        }
        theta += 2 * Pi / n;
        if (theta > 2 * Pi)
            theta -= 2 * Pi;
    }
    return result;
}

// Positions are measured as distance t along the line. The label is a straight box laid from the
// point at t to the point at t + w.
CandidateList Candidates::alongLine(Feature* feature, const PointSet& line, double w, double h, double d,
                                    bool bothSides)
{
    CandidateList result;
    const int m = line.nbPoints;
    if (m < 2 || !(w > 0))
        return result;
    std::vector<double> cumulative(m, 0.0);
    for (int i = 1; i < m; ++i)
        cumulative[i] = cumulative[i - 1] + std::hypot(line.x[i] - line.x[i - 1], line.y[i] - line.y[i - 1]);
    const double total = cumulative[m - 1];
    const double chordX = line.x[m - 1] - line.x[0];
    const double chordY = line.y[m - 1] - line.y[0];
    const double chord = std::hypot(chordX, chordY);

    auto pointAt = [&](double t, double* px, double* py) {
        // Happens only for a label longer than the line: the start is extended backwards along the
        // direction from first to last point. A closed line has no such direction and stays at its
        // first point.
        if (t < 0) {
            const double ux = chord > 0 ? chordX / chord : 0, uy = chord > 0 ? chordY / chord : 0;
            *px = line.x[0] + t * ux;
            *py = line.y[0] + t * uy;
            return;
        }
        if (t >= total) {
            *px = line.x[m - 1];
            *py = line.y[m - 1];
            return;
        }
        int i = 1;
        while (i < m - 1 && cumulative[i] < t)
            ++i;
        const double segment = cumulative[i] - cumulative[i - 1];
        // A segment of length zero, from repeated points, must not divide.
        const double f = segment > 0 ? (t - cumulative[i - 1]) / segment : 0;
        *px = line.x[i - 1] + f * (line.x[i] - line.x[i - 1]);
        *py = line.y[i - 1] + f * (line.y[i] - line.y[i - 1]);
    };

    auto place = [&](double t) {
        double bx, by, ex, ey;
        pointAt(t, &bx, &by);
        pointAt(t + w, &ex, &ey);
        double alpha = 0;
        if (std::fabs(ex - bx) < 1e-9 && std::fabs(ey - by) < 1e-9) {
            std::cout << "EPSILON " << 1e-9 << std::endl;
            std::cout << "b: " << bx << " " << by << std::endl;
            std::cout << "e: " << ex << " " << ey << std::endl;
        } else {
            alpha = std::atan2(ey - by, ex - bx);
        }
        // The nearer the two ends are to w apart, the straighter the line under the label. With w
        // = 10 and ends 9 apart the cost is (1 - 0.9) / 100 = 0.001. An overlong label is rated by
        // the line's own chord.
        const double chordLength = t < 0 ? chord : std::hypot(ex - bx, ey - by);
        const double cost = chordLength / w > 0.98 ? 0.0001 : (1 - chordLength / w) / 100;
        const double beta = alpha + Pi / 2;
        const double nx = std::cos(beta), ny = std::sin(beta);
        const int id = static_cast<int>(result.size());
        // The corner lies on the label's base line, so the candidate on the far side moves by d +
        // h to leave the gap d. Without sides the label is centred across the line.
        if (bothSides) {
            result.emplace_back(id, bx + d * nx, by + d * ny, w, h, alpha, cost, feature);
            result.emplace_back(id + 1, bx - (d + h) * nx, by - (d + h) * ny, w, h, alpha, cost, feature);
        } else {
            result.emplace_back(id, bx - (h / 2) * nx, by - (h / 2) * ny, w, h, alpha, cost, feature);
        }
    };

    const long k = static_cast<long>(total / w);
    result.reserve((bothSides ? 2 : 1) *
                   (k > 0 ? static_cast<std::size_t>((total - w) / std::min(w, h)) + 2 : 1));
    if (k > 0) {
        const double step = std::min(w, h);
        // The first position is always taken, so a line exactly as long as its label has one.
        double t = 0;
        do {
            place(t);
            if (!(step > 0))
                break;
            // For total = 10, w = 4 and h = 2 the positions are 0, 2 and 4; at 6 the loop ends.
            t += step;
        } while (t < total - w);
    } else {
        // The label is longer than the line and overhangs both ends equally: total 4 and w 10 give
        // t = -3.
        place((total - w) / 2);
    }
    return result;
}

// Lays a grid over the box of each piece of the polygon and keeps the grid points inside the
// polygon as label centres. Only the centre is tested, so a label may reach over the outline.
CandidateList Candidates::insidePolygon(Feature* feature, const PointSet& shape, double w, double h,
                                        bool horizontal, double labelWidthGiven, double labelHeightGiven)
{
    CandidateList result;
    if (!(w > 0) || !(h > 0) || shape.nbPoints < 3)
        return result;
    std::vector<std::unique_ptr<PointSet>> pieces = geom::splitPolygon(shape, w, h);
    // e and phi are half the label's diagonal and its angle; they lead from a centre back to the
    // corner. For w = 6 and h = 8, e is 5 and the unrotated corner lies at (-3, -4) from the
    // centre.
    const double e = std::sqrt(w * w / 4 + h * h / 4);
    const double phi = std::atan2(h, w);
    double dx = std::min(w, h) / 2, dy = dx;
    std::vector<geom::OrientedBox> boxes;
    for (auto& piece : pieces) {
        if (piece->hull.empty())
            piece->computeHull();
        boxes.push_back(geom::minimumAreaBox(*piece));
    }
    pieces.clear();
    const double featureArea = (feature->xmax - feature->xmin) * (feature->ymax - feature->ymin);

    // Passes repeat only while nothing was found, each with half the grid step, from min(w, h) / 2
    // down to min(w, h) / 1024. A very thin shape can still end with no candidate.
    for (int pass = 0; pass < 10 && result.empty(); ++pass) {
        for (const geom::OrientedBox& box : boxes) {
            if (box.length * box.width > 5 * featureArea) {
                std::cout << "Very Large BBOX (should never occurs : bug-report please)" << std::endl;
                std::cout << "   Box size:  " << box.length << "/" << box.width << std::endl;
                std::cout << "   Alpha:     " << box.angle << "   " << box.angle * 180 / Pi << std::endl;
                std::cout << "   Dx;Dy:     " << dx << "   " << dy << std::endl;
                std::cout << "   LabelSizerm: " << w << "   " << h << std::endl;
                std::cout << "   LabelSizeUn: " << labelWidthGiven << "   " << labelHeightGiven << std::endl;
                continue;
            }
            double angle = 0;
            if (!horizontal) {
                const double cx = (box.x[0] + box.x[2]) / 2, cy = (box.y[0] + box.y[2]) / 2;
                // The label stays level if a rectangle of twice its width and height, centred in
                // the box, fits there.
                bool fits = true;
                for (int sx = -1; sx <= 1 && fits; sx += 2) {
                    for (int sy = -1; sy <= 1 && fits; sy += 2)
                        fits = geom::pointInPolygon(4, box.x, box.y, cx + sx * w, cy + sy * h);
                }
                if (!fits) {
                    angle = box.angle;
                    // A box roomy in both directions lets the label take either side, so an angle
                    // above pi/4 is turned back by a quarter: 60 degrees becomes -30. Otherwise
                    // the label follows the longer side.
                    if (box.length > 1.5 * w && box.width > 1.5 * w) {
                        if (angle > Pi / 4)
                            angle -= Pi / 2;
                    } else if (box.width > box.length) {
                        angle -= Pi / 2;
                    }
                }
            }
            // The grid runs in the box's own frame from its corner 3, along its angle and along
            // its angle - pi/2, centred on the box's middle.
            const double ux = std::cos(box.angle), uy = std::sin(box.angle);
            const double vx = std::sin(box.angle), vy = -std::cos(box.angle);
            // Starts at or before the edge so that a grid point falls on the middle: length 10 and
            // dx 3 give -1, 2, 5, 8.
            const double startA = box.length / 2 - std::ceil((box.length / 2) / dx) * dx;
            const double startB = box.width / 2 - std::ceil((box.width / 2) / dy) * dy;
            for (int i = 0;; ++i) {
                const double a = startA + i * dx;
                if (a > box.length)
                    break;
                for (int j = 0;; ++j) {
                    const double b = startB + j * dy;
                    if (b > box.width)
                        break;
                    const double gx = box.x[3] + a * ux + b * vx;
                    const double gy = box.y[3] + a * uy + b * vy;
                    // A box also covers ground outside its piece; the test uses the whole shape.
                    if (!geom::pointInPolygon(shape.nbPoints, shape.x.data(), shape.y.data(), gx, gy))
                        continue;
                    const int id = static_cast<int>(result.size());
                    result.emplace_back(id, gx - e * std::cos(phi + angle), gy - e * std::sin(phi + angle), w,
                                        h, angle, 0.0001, feature);
                }
            }
        }
        dx /= 2;
        dy /= 2;
    }
    return result;
}

} // namespace lbl
