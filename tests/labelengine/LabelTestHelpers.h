/*
 * Lends the label engine its input and checks its output. A WktGeometry hands out one geometry and
 * tallies loans and returns, so a test can compare the two counts; countOverlaps runs
 * labelsOverlap over the placed labels, and deleteLabels frees them afterwards. StreamCapture
 * stands apart and uses no GEOS.
 */
#pragma once
// Shared fixtures of the label engine tests: geometries made from WKT that count how often the
// engine borrows them, and an independent overlap check of placed labels through GEOS.

#include "LabelGeometry.h"
#include "PlacedLabel.h"

#include <geos_c.h>

#include <QtTest>

#include <algorithm>
#include <iostream>
#include <list>
#include <sstream>
#include <string>

namespace labeltest {

// Needs a live lbl::LabelEngine (which initialises GEOS) for its whole life.
class WktGeometry : public lbl::LabelGeometry
{
public:
    explicit WktGeometry(const char* wkt)
    {
        // The geometry outlives its reader. Text that can't be parsed leaves m_geometry null,
        // which valid() reports.
        GEOSWKTReader* reader = GEOSWKTReader_create();
        m_geometry = GEOSWKTReader_read(reader, wkt);
        GEOSWKTReader_destroy(reader);
    }
    ~WktGeometry() override
    {
        if (m_geometry)
            GEOSGeom_destroy(m_geometry);
    }
    GEOSGeometry* acquireGeometry() override
    {
        ++acquired;
        return m_geometry;
    }
    void releaseGeometry(GEOSGeometry* geometry) override
    {
        // A pointer other than the one lent is not counted, so a wrong return leaves released
        // below acquired.
        if (geometry == m_geometry)
            ++released;
    }
    bool valid() const { return m_geometry != nullptr; }

    int acquired = 0;
    int released = 0;

private:
    GEOSGeometry* m_geometry = nullptr;
};

// True when the interiors of the two labels' rectangles share some area.
inline bool labelsOverlap(const lbl::PlacedLabel& a, const lbl::PlacedLabel& b)
{
    // The boxes start inverted, so the first corner replaces both limits.
    double amin[2] = {1e300, 1e300}, amax[2] = {-1e300, -1e300}, bmin[2] = {1e300, 1e300},
           bmax[2] = {-1e300, -1e300};
    for (int i = 0; i < 4; ++i) {
        amin[0] = std::min(amin[0], a.cornerX(i));
        amax[0] = std::max(amax[0], a.cornerX(i));
        amin[1] = std::min(amin[1], a.cornerY(i));
        amax[1] = std::max(amax[1], a.cornerY(i));
        bmin[0] = std::min(bmin[0], b.cornerX(i));
        bmax[0] = std::max(bmax[0], b.cornerX(i));
        bmin[1] = std::min(bmin[1], b.cornerY(i));
        bmax[1] = std::max(bmax[1], b.cornerY(i));
    }
    // With >=, labels that only touch don't overlap: x ranges 0 to 10 and 10 to 20 stop here.
    // Tilted labels can pass this test and still be apart, hence the exact intersection below.
    if (amin[0] >= bmax[0] || bmin[0] >= amax[0] || amin[1] >= bmax[1] || bmin[1] >= amax[1])
        return false;
    auto polygon = [](const lbl::PlacedLabel& l) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create(5, 2);
        // GEOS needs a closed ring, so i % 4 makes the fifth point corner 0 again.
        for (unsigned int i = 0; i < 5; ++i)
            GEOSCoordSeq_setXY(seq, i, l.cornerX(static_cast<int>(i % 4)),
                               l.cornerY(static_cast<int>(i % 4)));
        // The ring takes over the sequence and the polygon the ring, so destroying the polygon
        // frees all three.
        return GEOSGeom_createPolygon(GEOSGeom_createLinearRing(seq), nullptr, 0);
    };
    GEOSGeometry* pa = polygon(a);
    GEOSGeometry* pb = polygon(b);
    GEOSGeometry* common = GEOSIntersection(pa, pb);
    double area = 0;
    if (common)
        GEOSArea(common, &area);
    if (common)
        GEOSGeom_destroy(common);
    GEOSGeom_destroy(pa);
    GEOSGeom_destroy(pb);
    // The threshold drops slivers left by rounding along a shared edge.
    return area > 1e-9;
}

inline int countOverlaps(const std::list<lbl::PlacedLabel*>& labels)
{
    int overlaps = 0;
    for (auto i = labels.begin(); i != labels.end(); ++i) {
        // Starting after i counts each pair once: three labels that all overlap give 3.
        for (auto j = std::next(i); j != labels.end(); ++j) {
            if (labelsOverlap(**i, **j))
                ++overlaps;
        }
    }
    return overlaps;
}

// Takes ownership of the list and its labels; neither may be used afterwards.
inline void deleteLabels(std::list<lbl::PlacedLabel*>* labels)
{
    if (!labels)
        return;
    for (lbl::PlacedLabel* label : *labels)
        delete label;
    delete labels;
}

// Collects what a stream receives while it lives.
class StreamCapture
{
public:
    explicit StreamCapture(std::ostream& stream) : m_stream(stream), m_old(stream.rdbuf(m_buffer.rdbuf())) {}
    // Restores the old buffer before m_buffer is destroyed. Nested captures of one stream must end
    // in reverse order.
    ~StreamCapture() { m_stream.rdbuf(m_old); }
    std::string text() const { return m_buffer.str(); }

private:
    std::ostream& m_stream;
    std::stringstream m_buffer;
    std::streambuf* m_old;
};

} // namespace labeltest
