/*
 * Converts line geometry between GeoJSON, WKT, point lists and polylines, and prints degrees as
 * text. The functions that take GeoJSON share one parser, readMultilinestring, which turns the
 * text into lists of vertices that they then write, project or collect. The two text writers build
 * their result in a local and hand it over at the end, so a failed conversion leaves the caller's
 * text alone. GEOS reading goes through a single lock, and the nesting check is a separate call to
 * be made before it.
 */
#include "GeometryText.h"

#include "BoundedJson.h"
#include "Proj.h"
#include "StoreLog.h"

#include <QDebug>
#include <cmath>
#include <geos/geom/Geometry.h>
#include <geos/io/WKTReader.h>
#include <mutex>
#include <rapidjson/document.h>

namespace {

QString coordinateText(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

namespace geometrytext {

bool readMultilinestring(const QString& geojson, const char* function, QVector<QVector<GPoint3d>>& lines,
                         bool* hasCoordinates)
{
    // Cleared first, so it is also false when the parse fails.
    if (hasCoordinates)
        *hasCoordinates = false;
    const QByteArray bytes = geojson.toLatin1();
    rapidjson::Document doc;
    const boundedjson::Outcome parsed =
        boundedjson::read(doc, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!parsed.ok()) {
        boundedjson::logError(lcStore, function, parsed);
        return false;
    }
    if (!doc.IsObject())
        return true; // valid JSON without coordinates
    const auto coordinates = doc.FindMember("coordinates");
    if (coordinates == doc.MemberEnd() || !coordinates->value.IsArray())
        return true;
    if (hasCoordinates)
        *hasCoordinates = true;

    for (const rapidjson::Value& line : coordinates->value.GetArray()) {
        QVector<GPoint3d> vertices;
        if (line.IsArray()) {
            for (const rapidjson::Value& point : line.GetArray()) {
                // Skips this vertex alone and keeps the rest of its line; a third number is
                // ignored and z is set to 0.
                if (!point.IsArray() || point.Size() < 2 || !point[0].IsNumber() || !point[1].IsNumber())
                    continue;
                vertices.append(GPoint3d(point[0].GetDouble(), point[1].GetDouble(), 0));
            }
        }
        // Appended even when empty, so the entry keeps the position of its JSON element.
        lines.append(vertices);
    }
    return true;
}

std::unique_ptr<geos::geom::Geometry> readWkt(const geos::geom::GeometryFactory& factory,
                                              const std::string& text)
{
    // Static, so all callers in the process share this one mutex. The guard also frees it when
    // read throws.
    static std::mutex turn;
    const std::lock_guard<std::mutex> lock(turn);
    return geos::io::WKTReader(factory).read(text);
}

bool wktNestingAllowed(const char* text, std::size_t length)
{
    // WKT has no quoted text, so every parenthesis counts.
    int depth = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '(') {
            // The 32nd open level still passes and the 33rd is refused.
            if (++depth > maxWktNesting)
                return false;
        } else if (text[i] == ')') {
            --depth;
        }
    }
    return true;
}

} // namespace geometrytext

bool convGeoJsonMultilinestring2Wkt(const QString& geojson, QString& wkt, kpx::Proj* proj,
                                    kpx::ProjDef* source, kpx::ProjDef* target)
{
    QVector<QVector<GPoint3d>> lines;
    bool hasCoordinates = false;
    if (!geometrytext::readMultilinestring(geojson, "convGeoJsonMultilinestring2Wkt", lines,
                                           &hasCoordinates)) {
        qCDebug(lcStore).noquote() << geojson;
        return false;
    }
    // Leaves wkt as it came, so the answer tells only whether the caller's text already held
    // something.
    if (!hasCoordinates)
        return !wkt.isEmpty();

    QString result = QStringLiteral("MULTILINESTRING(");
    for (int l = 0; l < lines.size(); ++l) {
        if (l > 0)
            result += QLatin1Char(',');
        result += QLatin1Char('(');
        for (int i = 0; i < lines[l].size(); ++i) {
            if (i > 0)
                result += QLatin1Char(',');
            GPoint3d p = lines[l][i];
            if (proj && !projectPoint(p, *proj, source, target))
                return false; // a half-projected text would put the line in the wrong place
            result += coordinateText(p.x) + QLatin1Char(' ') + coordinateText(p.y);
        }
        result += QLatin1Char(')');
    }
    result += QLatin1Char(')');
    wkt = result;
    return !wkt.isEmpty();
}

bool getEndsGeoJsonMultilinestring(const QString& geojson, QVector<GPoint3d>& points)
{
    QVector<QVector<GPoint3d>> lines;
    if (!geometrytext::readMultilinestring(geojson, "getEndsGeoJsonMultilinestring", lines))
        return false;
    for (const QVector<GPoint3d>& line : lines) {
        if (line.isEmpty())
            continue;
        points.append(line.first());
        points.append(line.last());
    }
    // Points that were in the list before the call count too, since the lines are appended to it.
    return !points.isEmpty();
}

bool getMultilinestringVertexes(const QString& geojson, QVector<GPoint3d>& points)
{
    QVector<QVector<GPoint3d>> lines;
    if (!geometrytext::readMultilinestring(geojson, "getMultilinestringVertexes", lines))
        return false;
    for (const QVector<GPoint3d>& line : lines)
        points += line;
    return !points.isEmpty();
}

bool convPolyline2GeoJsonMultilinestring(const QVector<QPointF>& polyline, QString& geojson)
{
    if (polyline.size() < 2)
        return false;
    // The points (1,2) and (3,4) become one line inside the outer array:
    // [[[1.000000,2.000000],[3.000000,4.000000]]].
    QString result = QStringLiteral("{\"type\": \"MultiLineString\",\"coordinates\": [[");
    for (int i = 0; i < polyline.size(); ++i) {
        if (i > 0)
            result += QLatin1Char(',');
        result +=
            QStringLiteral("[%1,%2]").arg(coordinateText(polyline[i].x()), coordinateText(polyline[i].y()));
    }
    result += QStringLiteral("]]}");
    geojson = result;
    return true;
}

bool projectPoint(GPoint3d& p, kpx::Proj& proj, kpx::ProjDef* source, kpx::ProjDef* target)
{
    return proj.project(source, target, &p.x, &p.y, &p.z, 1);
}

QString formatDmsLat(double latitude)
{
    return formatDms(latitude, latitude < 0 ? QStringLiteral("S") : QStringLiteral("N"));
}

QString formatDmsLon(double longitude)
{
    return formatDms(longitude, longitude < 0 ? QStringLiteral("W") : QStringLiteral("E"));
}

QString formatDms(double value, const QString& hemisphere)
{
    if (!std::isfinite(value))
        return QString(); // no degrees to print; never a made-up 0
    // The sign is carried by the hemisphere letter alone. Flooring the signed value would pick the
    // wrong degree: -7.5 would floor to -8 instead of giving 7 degrees and 30 minutes.
    const double a = std::fabs(value);
    // 45.1234567 gives d 45, r 7.407402 and m 7; the remaining 0.407402 minutes are 24.44412
    // seconds, cut to 24.44.
    const qint64 d = static_cast<qint64>(std::floor(a));
    const double r = (a - d) * 60.0;
    const qint64 m = static_cast<qint64>(std::floor(r));
    // Cut, not rounded, so that 59.999 prints as 59.99 and not as 60 seconds. The 'g' format below
    // drops trailing zeros, so 30.50 prints as 30.5.
    const double s = std::floor((r - m) * 60.0 * 100.0) / 100.0;
    return QStringLiteral("%1\u00b0 %2' %3\" %4")
        .arg(QString::number(d), QString::number(m), QString::number(s, 'g', 6), hemisphere);
}
