#pragma once

#include "ExportReading.h"

#include <QString>

class KmlWriter;
class VivIvodo;

namespace kpx {
class Proj;
} // namespace kpx

// Reads the nodes and segments that a KML export shows and hands them to the KML writer: nodes as
// points, segments as lines, both with their attributes as extended data, in longitude and latitude.
class KmlExport
{
public:
    KmlExport(VivIvodo& model, QSqlDatabase& db, kpx::Proj& proj);

    // The export result code: the empty text, "OPEN_FAILED" or "DB".
    QString run(const QString& path, int filtro, const QString& projectDescription);

    // The style of a segment: "route-perv-" for a pervious one (status 1), else "route-style-",
    // then the segment type and "-P" (type 10 laid overhead) or "-T" (type 10 of the operator).
    static QString segmentStyle(int segmentType, int status, int posaArea, int proprietario);

private:
    bool writeNodes(KmlWriter& kml, int filtro);
    bool writeSegments(KmlWriter& kml);
    bool toLonLat(QVector<GPoint3d>& points);

    VivIvodo& model;
    QSqlDatabase& db;
    kpx::Proj& proj;
    exportreading::Lookups lookups;
    bool rowsLeftOut = false;
};
