/*
 * Reads a point out of GeoJSON or WKT text and gives it back as GeoJSON or as a GEOS coordinate.
 * Both readers take the text between the first opening and the first closing delimiter, and write
 * to the point only once two parts are found. The WKT reader scans raw bytes, and its QString form
 * converts to UTF-8 and calls it.
 */
#include "GPoint3d.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

double readNumber(const QString& text)
{
    // C locale, white space at either end ignored, anything else reads as 0.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Splits the text between the first `open` and the first `close` at `separator`; false when the
// delimiters are missing (or out of order) or fewer than two parts result.
bool readParts(const QString& text, QChar open, QChar close, QChar separator, GPoint3d& point)
{
    const int start = text.indexOf(open);
    const int end = text.indexOf(close);
    if (start < 0 || end < 0 || end < start)
        return false;
    // Empty parts are kept so that each number stays in its place: "[1,,3]" gives x 1, y 0 and z
    // 3.
    const QStringList parts = text.mid(start + 1, end - start - 1).split(separator, Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return false;
    point.x = readNumber(parts[0]);
    point.y = readNumber(parts[1]);
    point.z = parts.size() >= 3 ? readNumber(parts[2]) : 0.0;
    return true;
}

} // namespace

double GPoint3d::squaredDistance(const GPoint3d& other) const
{
    const double dx = x - other.x;
    const double dy = y - other.y;
    return dx * dx + dy * dy;
}

void GPoint3d::fromGeoJsonPoint(const QString& text)
{
    readParts(text, QLatin1Char('['), QLatin1Char(']'), QLatin1Char(','), *this);
}

void GPoint3d::fromWktPoint(const QString& text)
{
    // Held in a local so that the bytes outlive the call that reads them.
    const QByteArray bytes = text.toUtf8();
    fromWktPoint(bytes.constData(), std::size_t(bytes.size()));
}

void GPoint3d::fromWktPoint(const char* text, std::size_t length)
{
    const char* end = text + length;
    const char* open = std::find(text, end, '(');
    const char* close = std::find(text, end, ')');
    // std::find answers end when it finds nothing.
    if (open == end || close == end || close < open)
        return;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    double values[3] = {0, 0, 0};
    int parts = 0;
    for (const char* p = open + 1; p < close;) {
        while (p < close && isBlank(*p))
            ++p;
        const char* start = p;
        while (p < close && !isBlank(*p))
            ++p;
        // Only blanks were left before the closing parenthesis.
        if (p == start)
            break;
        // Numbers after the third are counted but not stored, which keeps the index inside values.
        if (parts < 3) {
            bool ok = false;
            const double value = QByteArray(start, int(p - start)).toDouble(&ok);
            values[parts] = ok ? value : 0.0;
        }
        ++parts;
    }
    if (parts < 2)
        return;
    x = values[0];
    y = values[1];
    z = values[2];
}

bool GPoint3d::hasFiniteXY() const
{
    return std::isfinite(x) && std::isfinite(y);
}

geos::geom::Coordinate GPoint3d::toCoordinate() const
{
    return geos::geom::Coordinate(x, y, z);
}

QString GPoint3d::toGeoJson() const
{
    return QStringLiteral("{\"type\":\"Point\",\"coordinates\":[%1,%2]}").arg(x, 0, 'f', 6).arg(y, 0, 'f', 6);
}
