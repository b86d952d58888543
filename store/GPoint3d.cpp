#include "GPoint3d.h"

#include <QStringList>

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
    readParts(text, QLatin1Char('('), QLatin1Char(')'), QLatin1Char(' '), *this);
}

geos::geom::Coordinate GPoint3d::toCoordinate() const
{
    return geos::geom::Coordinate(x, y, z);
}

QString GPoint3d::toGeoJson() const
{
    return QStringLiteral("{\"type\":\"Point\",\"coordinates\":[%1,%2]}").arg(x, 0, 'f', 6).arg(y, 0, 'f', 6);
}
