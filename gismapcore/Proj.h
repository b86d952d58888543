#pragma once

#include "ProjDef.h"

#include <QMutex>
#include <QPointF>
#include <QString>
#include <map>
#include <memory>
#include <utility>

struct pj_ctx;

namespace geos {
namespace geom {
class Envelope;
class Geometry;
} // namespace geom
} // namespace geos

namespace kpx {

// Projection service for EPSG 3003, 3004, 3044, 3045, 3857, 4326, 32632 and 32633. EPSG 4326 values
// are degrees at this interface, x the longitude. A system is set up on its first request and kept;
// each pair of systems gets one transformer, created once. Safe to use from several threads: the
// cache is guarded, and every transformer has its own PROJ context and lock.
class Proj
{
public:
    Proj();
    ~Proj();
    Proj(const Proj&) = delete;
    Proj& operator=(const Proj&) = delete;

    // The cached system for the code; throws KpxException for a code outside the eight.
    ProjDef* getProjection(int epsg);

    // Finds or creates the cache entry for the code from its definition; throws KpxException when
    // PROJ refuses the definition (the code then stays uninitialised).
    ProjDef* internalInitProjections(int epsg, const QString& epsgText, const QString& definition);

    // The OGC WKT text of the system; throws KpxException for a code outside the eight.
    static QString getWKT(int epsg);

    // Transforms `count` points in place. On failure the arrays keep their input values.
    bool project(const ProjDef* source, const ProjDef* target, double x[], double y[], double z[], int count);
    // One point at height 0; `out` is written only on success.
    bool project(const ProjDef* source, const ProjDef* target, const QPointF& in, QPointF& out);
    // Both corners of the envelope; `out` is written only when both succeed.
    bool project(const ProjDef* source, const ProjDef* target, const geos::geom::Envelope& in,
                 geos::geom::Envelope& out);
    // Every coordinate of the geometry, in place. On failure the geometry is left unchanged.
    bool project(const ProjDef* source, const ProjDef* target, geos::geom::Geometry& geometry);

private:
    struct Transformer;

    ProjDef* initLocked(int epsg, const QString& epsgText, const QString& definition);
    Transformer* transformer(int sourceEpsg, int targetEpsg);

    QMutex m_mutex; // guards the two maps and m_context
    pj_ctx* m_context = nullptr;
    std::map<int, ProjDef> m_defs;        // node-based: entries keep their address
    std::map<int, QString> m_definitions; // the definition each entry was made from
    std::map<std::pair<int, int>, std::unique_ptr<Transformer>> m_transformers;
};

} // namespace kpx
