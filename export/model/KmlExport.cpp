/*
 * Writes the survey's nodes and segments into one KML document. run() opens the writer, puts out
 * the header with the style block, fills a folder of nodes and then a folder of segments, and
 * finishes the file. Both row loops read a geometry through exportreading, turn it into longitude
 * and latitude with toLonLat(), fill a fixed array of named values and hand the row to the writer.
 * A geometry that cannot be read or projected costs only its own row: it raises rowsLeftOut, the
 * file is still finished, and run() answers "DB".
 */
#include "KmlExport.h"

#include "DbErrorLog.h"
#include "KmlWriter.h"
#include "Proj.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

// The style block is compiled into the store, a static library: its resources are registered here.
static void initStyleResources()
{
    // The macro declares a function in the scope where it is used, so this call has to stay
    // outside every namespace; moved into the unnamed one below, it would no longer link.
    Q_INIT_RESOURCE(exportstyles);
}

namespace {

// Names the operation in the log. Lookups keeps the bare pointer, so the text has to live as long
// as the exporter, which a literal does.
const char* const kOperation = "VivIvodo::exportDataKML";

// The style block of the document, as the resources carry it; empty when it cannot be read.
QByteArray styleBlock()
{
    initStyleResources();
    QFile file(QStringLiteral("://assets/kml_styles.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing style block does not stop the export: run() passes the empty block on to the
        // header and its result code does not change.
        qCWarning(lcStore) << kOperation << "no KML styles in the resources";
        return QByteArray();
    }
    return file.readAll();
}

QString text(const QSqlQuery& q, int column)
{
    return q.value(column).toString();
}

// The value goes through a 64-bit integer, so a NULL column comes out as "0", where text() would
// give an empty value.
QString number(const QSqlQuery& q, int column)
{
    return QString::number(q.value(column).toLongLong());
}

// Codes other than 1 and 2, among them a NULL column read as 0, give an empty text.
QString zivText(int zivType)
{
    if (zivType == 1)
        return QStringLiteral("Pozzetto ZIV");
    if (zivType == 2)
        return QStringLiteral("Cameretta ZIV");
    return QString();
}

} // namespace

// The model, the database and the projection service are held by reference and must outlive the
// exporter.
KmlExport::KmlExport(VivIvodo& model, QSqlDatabase& db, kpx::Proj& proj)
    : model(model), db(db), proj(proj), lookups(db, kOperation)
{
}

// The laying is tested before the owner, so "-P" wins when both apply: type 10 with status 1,
// posaArea 2 and proprietario 2 gives "route-perv-10-P". With posaArea 0 the same segment gives
// "route-perv-10-T". Other types get no suffix. The names have to match the style identifiers in
// the style block.
QString KmlExport::segmentStyle(int segmentType, int status, int posaArea, int proprietario)
{
    QString suffix;
    if (segmentType == SurveyCodes::SegmentAerialNetwork && posaArea > 0)
        suffix = QStringLiteral("-P");
    else if (segmentType == SurveyCodes::SegmentAerialNetwork && proprietario == 2)
        suffix = QStringLiteral("-T");
    return (status == SurveyCodes::Passable ? QStringLiteral("route-perv-")
                                            : QStringLiteral("route-style-")) +
           QString::number(segmentType) + suffix;
}

// Takes the path without its extension; the last part of it also names the document. A file that
// cannot be opened or finished answers "OPEN_FAILED", which outranks "DB", since "DB" stands for a
// finished file that lacks some rows.
QString KmlExport::run(const QString& path, int filtro, const QString& projectDescription)
{
    KmlWriter kml(path + QLatin1String(".kml"), QFileInfo(path).fileName());
    if (!kml.open())
        return QStringLiteral("OPEN_FAILED");
    kml.writeHeader(projectDescription, QDateTime::currentDateTime(), styleBlock());
    bool read = true;
    kml.beginFolder("Nodi");
    // The call stands left of the && so that it runs whatever read holds; the other way round,
    // failed nodes would keep the segments from being written.
    read = writeNodes(kml, filtro) && read;
    kml.endFolder();
    kml.beginFolder("Tratte");
    read = writeSegments(kml) && read;
    kml.endFolder();
    if (!kml.finish())
        return QStringLiteral("OPEN_FAILED");
    return read && !rowsLeftOut ? QString() : QStringLiteral("DB");
}

// Converts the points in place from EPSG:3857 to EPSG:4326 and sets their heights to 0. On failure
// it returns false and leaves them as they were, because the results are copied back only after
// the projection has succeeded.
bool KmlExport::toLonLat(QVector<GPoint3d>& points)
{
    std::vector<double> x;
    std::vector<double> y;
    for (const GPoint3d& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    // An exception from the projection service becomes a plain false here, so one bad row is
    // skipped instead of ending the export.
    try {
        if (!proj.project(proj.getProjection(3857), proj.getProjection(4326), x.data(), y.data(), nullptr,
                          int(x.size())))
            return false;
    } catch (const std::exception& e) {
        qCWarning(lcStore) << kOperation << e.what();
        return false;
    }
    for (int i = 0; i < points.size(); ++i)
        points[i] = GPoint3d(x[size_t(i)], y[size_t(i)], 0);
    return true;
}

// Returns false only for a failed query. A node left out is noted in rowsLeftOut instead, and
// run() joins the two. With filtro 1 only the two node types named in the condition are exported.
bool KmlExport::writeNodes(KmlWriter& kml, int filtro)
{
    QString sql = QStringLiteral(
        "SELECT "
        "pkid,code,nome,indirizzo,civico,dt_local,id_master,node_type,ziv_type,node_schema,lunghezza_cm,"
        "altezza_cm,profondita_cm,diameter_cm,obstructed,notes,source,geom,aperto,utilizzab,stato,prop FROM "
        "nodes "
        "where source != 3");
    if (filtro == 1)
        sql +=
            QStringLiteral(" and node_type in (%1,%2)").arg(SurveyCodes::NodePfs).arg(SurveyCodes::NodePfp);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ran = q.exec(sql);
    const QString nodeStyle = QStringLiteral("node-style");
    // Made once and reused: each row overwrites all 17 values, so nothing carries over from the
    // row before. The assignments below go by position, so a new name needs its index, its column
    // and the count given to writePoint changed together.
    KmlWriter::Data data[17] = {{"nome", {}},          {"indirizzo", {}},    {"civico", {}},
                                {"dt_local", {}},      {"node_type", {}},    {"ziv_type", {}},
                                {"node_schema", {}},   {"lunghezza_cm", {}}, {"altezza_cm", {}},
                                {"profondita_cm", {}}, {"diameter_cm", {}},  {"obstructed", {}},
                                {"notes", {}},         {"aperto", {}},       {"utilizzab", {}},
                                {"stato", {}},         {"proprietario", {}}};
    while (ran && q.next()) {
        QVector<GPoint3d> point(1);
        if (!exportreading::readPoint(q.value(17), point[0]) || !toLonLat(point)) {
            qCWarning(lcStore) << kOperation << "node without a readable point left out:" << text(q, 1);
            rowsLeftOut = true;
            continue;
        }
        data[0].value = text(q, 2);
        data[1].value = text(q, 3);
        data[2].value = text(q, 4);
        data[3].value = text(q, 5);
        data[4].value = lookups.describe(QStringLiteral("deco_node_types"), q.value(7).toInt());
        data[5].value = zivText(q.value(8).toInt());
        data[6].value = number(q, 9);
        data[7].value = number(q, 10);
        data[8].value = number(q, 11);
        data[9].value = number(q, 12);
        data[10].value = number(q, 13);
        data[11].value = number(q, 14);
        data[12].value = text(q, 15);
        data[13].value = number(q, 18);
        data[14].value = number(q, 19);
        data[15].value = text(q, 20);
        data[16].value = lookups.describe(QStringLiteral("deco_route_prop"), q.value(21).toInt());
        kml.writePoint(q.value(0).toLongLong(), nodeStyle, text(q, 1), point[0].x, point[0].y, data, 17);
    }
    // next() returns false both at the end of the rows and on an error, so the last error is what
    // tells a complete read from one that broke off.
    if (!ran || q.lastError().isValid()) {
        logDbError(lcStore, kOperation, q);
        return false;
    }
    return true;
}

// Works like writeNodes(). The join drops a segment without a details row, and a code with several
// details rows is written once for each.
bool KmlExport::writeSegments(KmlWriter& kml)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ran = q.exec(QStringLiteral(
        "SELECT "
        "a.pkid,a.code,b.nome,b.dt_local,b.segment_type,b.numero_cav,b.diameter_cm,b.occupation,b.status,"
        "b.obstruction_cm,b.proprietario,b.posa_area,b.diam_testa,b.notes,b.source,a.geom,b.fk_pavi,b."
        "sondata,"
        "b.utilizzab,b.fruibilit FROM segments a, segment_details b where a.code=b.code and b.source!=3"));
    KmlWriter::Data data[16] = {
        {"nome", {}},           {"dt_local", {}},   {"segment_type", {}}, {"numero_cav", {}},
        {"diameter_cm", {}},    {"occupation", {}}, {"status", {}},       {"obstruction_cm", {}},
        {"proprietario", {}},   {"posa_area", {}},  {"diam_testa", {}},   {"notes", {}},
        {"pavimentazione", {}}, {"sondata", {}},    {"utilizzabile", {}}, {"fruibilita", {}}};
    exportreading::Lines lines;
    QVector<QPointF> lonLat;
    while (ran && q.next()) {
        const QString code = text(q, 1);
        const exportreading::Shape shape =
            exportreading::segmentLines(model, code, q.value(15), lines, kOperation);
        if (shape != exportreading::Shape::Found) {
            // A segment without any line is left out; one whose line cannot be read is an error.
            rowsLeftOut = rowsLeftOut || shape == exportreading::Shape::Malformed;
            continue;
        }
        // The vertices of all the lines are strung together, so a segment of several lines is
        // drawn as one path that also joins the end of each line to the start of the next.
        QVector<GPoint3d> points = exportreading::vertices(lines);
        if (!toLonLat(points)) {
            qCWarning(lcStore) << kOperation << "segment line cannot be projected, left out:" << code;
            rowsLeftOut = true;
            continue;
        }
        lonLat.resize(points.size());
        for (int i = 0; i < points.size(); ++i)
            lonLat[i] = QPointF(points[i].x, points[i].y);
        // These four are kept in variables because each serves twice: its number chooses the style
        // and its description goes into the data.
        const int segmentType = q.value(4).toInt();
        const int status = q.value(8).toInt();
        const int proprietario = q.value(10).toInt();
        const int posaArea = q.value(11).toInt();
        data[0].value = text(q, 2);
        data[1].value = text(q, 3);
        data[2].value = lookups.describe(QStringLiteral("deco_route_types"), segmentType);
        data[3].value = number(q, 5);
        data[4].value = number(q, 6);
        data[5].value = number(q, 7);
        data[6].value = lookups.describe(QStringLiteral("deco_route_status"), status);
        data[7].value = number(q, 9);
        data[8].value = lookups.describe(QStringLiteral("deco_route_prop"), proprietario);
        data[9].value = lookups.describe(QStringLiteral("deco_route_posa"), posaArea);
        data[10].value = number(q, 12);
        data[11].value = text(q, 13);
        data[12].value = lookups.describe(QStringLiteral("deco_route_pavi"), q.value(16).toInt());
        data[13].value = number(q, 17);
        data[14].value = number(q, 18);
        data[15].value = text(q, 19);
        kml.writeLine(q.value(0).toLongLong(), segmentStyle(segmentType, status, posaArea, proprietario),
                      code, lonLat, data, 16);
    }
    if (!ran || q.lastError().isValid()) {
        logDbError(lcStore, kOperation, q);
        return false;
    }
    return true;
}
