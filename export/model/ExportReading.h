#pragma once
// What the exports and the statistics read from the survey tables: lookup descriptions, points,
// segment lines and their lengths, photo names and segment pipes. Used by the data model's export
// operations on its main connection, with the connection held by the caller.

#include "GPoint3d.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

class QSqlQuery;
class VivIvodo;

namespace kpx {
class Proj;
} // namespace kpx

namespace exportreading {

using Lines = QVector<QVector<GPoint3d>>;

// Descriptions of lookup values, each table read once on its first use: the stored description,
// or "N.D." for a value without a row or with an empty description.
class Lookups
{
public:
    Lookups(QSqlDatabase& db, const char* operation) : db(db), operation(operation) {}
    QString describe(const QString& table, int pkid);

private:
    QSqlDatabase& db;
    const char* operation;
    QHash<QString, QHash<int, QString>> tables;
};

// The point of a GeoJSON point text; false when the text holds no coordinate pair.
bool readPoint(const QVariant& geom, GPoint3d& point);

enum class Shape
{
    Found,     // at least one vertex
    Missing,   // no geometry and no end nodes, or a geometry without vertices
    Malformed, // a geometry text that is not JSON
};

// The lines of a segment row: its geometry text, or, when it has none, the straight line between
// its end nodes (VivIvodo::getRouteForCheck without the lock).
Shape segmentLines(VivIvodo& model, const QString& code, const QVariant& geom, Lines& lines,
                   const char* operation);

// Only the first and the last vertex of a segment row's lines (as segmentLines reads them), read
// without building the lines: what the straight-line lengths need.
Shape segmentEnds(VivIvodo& model, const QString& code, const QVariant& geom, GPoint3d& first, GPoint3d& last,
                  const char* operation);

// Every vertex of the lines, in order.
QVector<GPoint3d> vertices(const Lines& lines);

// Length in EPSG:32632 metres of lines in EPSG:3857, summed over the lines; false when a point
// cannot be projected.
bool lengthIn32632(kpx::Proj& proj, const Lines& lines, double& metres);
// The straight-line distance in EPSG:32632 metres between the first vertex and the last one.
bool straightLengthIn32632(kpx::Proj& proj, const Lines& lines, double& metres);

// The straight lines between the ends of many segments, measured together in EPSG:32632 metres: one
// projection call for all their ends instead of one per segment.
class Chords
{
public:
    // Adds the line from the first vertex of the lines to the last one; false when there is none.
    bool add(const Lines& lines);
    void add(const GPoint3d& first, const GPoint3d& last);
    int size() const { return int(x.size() / 2); }
    // The length of every line added, in order; NaN for one whose ends cannot be projected.
    std::vector<double> measure(kpx::Proj& proj) const;

private:
    std::vector<double> x;
    std::vector<double> y;
};

// The photo references of every owner (node or segment code) of a photo table, in the order of the
// photo rows: what VivIvodo::getExportPhotos answers for each owner, read in one query.
QHash<QString, QStringList> photoReferences(QSqlDatabase& db, const QString& table, const QString& keyColumn,
                                            const QString& prefix, const char* operation, bool& ok);

struct Pipe
{
    int diameter = 0;
    int occupation = 0;
};
// The pipes of every segment by code and pipe number, read in one query.
QHash<QString, QHash<int, Pipe>> segmentPipes(QSqlDatabase& db, const char* operation, bool& ok);

} // namespace exportreading
