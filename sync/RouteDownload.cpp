#include "RouteDownload.h"

#include "JsonFields.h"
#include "JsonRowStream.h"
#include "ServerRecordWriter.h"
#include "SyncLog.h"

#include <QtGlobal>
#include <algorithm>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

enum class RouteField
{
    Code,
    Pkid,
    DtMaster,
    DtLocal,
    NodeA,
    NodeB,
    G
};

const jsonfields::Members<RouteField>& routeMembers()
{
    static const jsonfields::Members<RouteField> members{{"code", RouteField::Code},
                                                         {"pkid", RouteField::Pkid},
                                                         {"dt_master", RouteField::DtMaster},
                                                         {"dt_local", RouteField::DtLocal},
                                                         {"nodea", RouteField::NodeA},
                                                         {"nodeb", RouteField::NodeB},
                                                         {"g", RouteField::G}};
    return members;
}

// The extent of a GeoJSON MultiLineString as the stored text gives it: every vertex of two numbers
// of every line of "coordinates". False when there is none.
bool lineExtent(const rapidjson::Value& g, GRect2d& box)
{
    if (!g.IsObject())
        return false;
    const auto coordinates = g.FindMember("coordinates");
    if (coordinates == g.MemberEnd() || !coordinates->value.IsArray())
        return false;
    bool first = true;
    for (const rapidjson::Value& line : coordinates->value.GetArray()) {
        if (!line.IsArray())
            continue;
        for (const rapidjson::Value& p : line.GetArray()) {
            if (!p.IsArray() || p.Size() < 2 || !p[0].IsNumber() || !p[1].IsNumber())
                continue;
            const double x = p[0].GetDouble();
            const double y = p[1].GetDouble();
            if (first) {
                box = GRect2d(x, y, x, y);
                first = false;
                continue;
            }
            box.xmin = std::min(box.xmin, x);
            box.xmax = std::max(box.xmax, x);
            box.ymin = std::min(box.ymin, y);
            box.ymax = std::max(box.ymax, y);
        }
    }
    return !first;
}

// Any JSON value as compact text: no blanks, members in their order, integers as integers, other
// numbers in the shortest form that reads back to the same value. The walk recurses once per level:
// the row was read within boundedjson's nesting bound, so it stays shallow.
QString compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return QString::fromUtf8(buffer.GetString(), int(buffer.GetSize()));
}

} // namespace

QString RouteDownload::address(const QString& servicesBase, int project, const QString& since, int workMode,
                               int newdwn)
{
    return QString("%1/getRoutes?pkid=%2&dt_update=%3&workmode=%4&newdwn=%5&version=1")
        .arg(servicesBase)
        .arg(project)
        .arg(since)
        .arg(workMode)
        .arg(newdwn);
}

QString RouteDownload::straightLine(const QString& pointA, const QString& pointB)
{
    // The coordinate pair of a point text: from its first "[" to its first "]". A pair that is not
    // two finite numbers (a position stored before such were refused) would make the line no JSON.
    const auto pair = [](const QString& point) {
        const int open = point.indexOf('[');
        const int close = point.indexOf(']');
        if (open < 0 || close < open)
            return QString();
        GPoint3d position(qQNaN(), qQNaN(), 0);
        position.fromGeoJsonPoint(point);
        return position.hasFiniteXY() ? point.mid(open, close - open + 1) : QString();
    };
    const QString a = pair(pointA);
    const QString b = pair(pointB);
    if (a.isEmpty() || b.isEmpty())
        return QString();
    return "{\"type\":\"MultiLineString\",\"coordinates\": [[" + a + "," + b + "]]}";
}

bool RouteDownload::read(const rapidjson::Value& element, ServerSegment& segment)
{
    if (!element.IsObject()) {
        qCWarning(lcSync) << operation << "left out a segment that is not an object";
        return false;
    }
    routeMembers().read(element, [&segment](RouteField field, const rapidjson::Value& v) {
        using namespace jsonfields;
        switch (field) {
        case RouteField::Code:
            segment.code = text(v, QString());
            break;
        case RouteField::Pkid:
            segment.idMaster = integer(v);
            break;
        case RouteField::DtMaster:
            segment.dtMaster = text(v);
            break;
        case RouteField::DtLocal:
            segment.dtLocal = text(v);
            break;
        case RouteField::NodeA:
            segment.nodeA = text(v);
            break;
        case RouteField::NodeB:
            segment.nodeB = text(v);
            break;
        case RouteField::G:
            if (!v.IsNull()) {
                segment.geom = compact(v);
                // What the stored text gives, read once here instead of again from the text.
                segment.boxKnown = true;
                if (!lineExtent(v, segment.box))
                    segment.box = GRect2d();
            }
            break;
        }
    });
    if (segment.code.isEmpty()) {
        qCWarning(lcSync) << operation << "left out a segment without a code";
        return false;
    }
    return true;
}

bool RouteDownload::store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges)
{
    JsonRowStream rows(reply, "routes", operation);
    ServerRecordWriter writer(model, QString::fromLatin1(operation), keepLocalChanges);
    if (!writer.isOpen())
        return false;
    // A segment that cannot be stored is left out (logged): the others still are.
    while (const rapidjson::Value* element = rows.next()) {
        ServerSegment segment;
        if (!read(*element, segment))
            continue;
        if (segment.geom.isEmpty()) {
            const QString a = writer.nodeGeom(segment.nodeA);
            const QString b = writer.nodeGeom(segment.nodeB);
            segment.geom = straightLine(a, b);
            if (segment.geom.isEmpty()) {
                qCWarning(lcSync).noquote()
                    << operation << "left out segment" << segment.code << "without a geometry:"
                    << (a.isEmpty() || b.isEmpty() ? "an end node is missing"
                                                   : "an end node has no finite position");
                continue;
            }
        }
        if (writer.writeSegment(segment) == ServerRecordWriter::Failed)
            return false;
    }
    return rows.status() == JsonRowStream::Done && writer.commit();
}
