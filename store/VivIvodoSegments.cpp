// Segments: drawing, server rows, details, geometry edits, end nodes, end-to-end line, deletion.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "GRect2d.h"
#include "GeometryText.h"
#include "RecordLifeCycle.h"
#include "RecordSql.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"
#include "SurveyCodes.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <geos/geom/MultiLineString.h>
#include <geos/util/GEOSException.h>

namespace {

// Extent of a MultiLineString text; 0, 0, 0, 0 when it yields no box.
RecordLifeCycle::IntBox lineBox(const QString& geom)
{
    // An empty text is not parsed at all, and one that cannot be parsed gives the same zero box,
    // so callers get no error from here.
    GRect2d rect;
    if (geom.isEmpty() || !rect.fromGeoJsonMultilinestring(geom))
        return RecordLifeCycle::IntBox();
    return RecordLifeCycle::rectBox(rect.xmin, rect.ymin, rect.xmax, rect.ymax);
}

// An idMaster of 0 stands for a row without a server record, which gets the present local time;
// the given stamp is then ignored. Any other id takes the server's stamp.
QVariant stampOrNow(int idMaster, const QString& serverStamp)
{
    return idMaster != 0 ? RecordSql::storedStamp(serverStamp) : QVariant(RecordSql::localNow());
}

} // namespace

// ---------------------------------------------------------------- creation

bool VivIvodo::addNewSegmentGeom(QString geom, int startPkid, int endPkid, QString& code)
{
    // The lock covers the choice of the code as well as the insert that uses it.
    StoreLocker lock(this, "VivIvodo::addNewSegmentGeom");
    const QString nodeA = startPkid != 0 ? getNttCode(0, startPkid) : QString();
    const QString nodeB = endPkid != 0 ? getNttCode(0, endPkid) : QString();
    // End nodes are stored as a pair or not at all. With startPkid 12 and endPkid 0, nodeB is
    // empty and both node_a and node_b become NULL, even though the first node is known.
    const bool linked = !nodeA.isEmpty() && !nodeB.isEmpty();
    const RecordLifeCycle::IntBox box = lineBox(geom);
    code = suggestNewCode("segments", "S");

    // One savepoint spans both inserts, so a segment does not remain without its details row when
    // the second insert fails.
    SqlSavepoint sp(db);
    SqlSteps s(db, sp.isOpen());
    // The value 1 in created marks a segment drawn here. deleteSegment relies on it to decide
    // between removing the rows and only marking them.
    s.run(" insert into segments(code,dt_local,created,geom,xmin,ymin,xmax,ymax,node_a,node_b)"
          " values(:1,datetime('now'),1,:2,:3,:4,:5,:6,:7,:8)",
          {code, geom, box.xmin, box.ymin, box.xmax, box.ymax,
           linked ? QVariant(nodeA) : QVariant(QVariant::String),
           linked ? QVariant(nodeB) : QVariant(QVariant::String)});
    // saveSegmentDetails only updates, so the details row must exist from the start.
    s.run("insert into segment_details(code,dt_local,source,numero_cav) values(:1,datetime('now'),1,-1)",
          {code});
    if (!s.finish(sp, "VivIvodo::addNewSegmentGeom")) {
        // The caller must not be left holding the code of a segment that was not stored.
        code.clear();
        return false;
    }
    // The map index is brought up to date after the rows are stored. A false from this call
    // therefore does not mean that the segment is missing: the rows and the returned code remain.
    return fixRtreeSegments(code);
}

// A row with the same code is replaced, so the segment gets a new pkid, while an existing details
// row is kept. The insert does not set created, so a drawn segment that is replaced loses the mark
// it got from addNewSegmentGeom.
bool VivIvodo::createSegment(QString code, QString nodeA, QString nodeB, QString geom, int idMaster,
                             QString dtMaster, QString dtLocal)
{
    StoreLocker lock(this, "VivIvodo::createSegment");
    // The code is a copy of the argument, so a caller that passes an empty one does not learn
    // which code was chosen.
    if (code.isEmpty())
        code = suggestNewCode("segments", "S");
    const QVariant stampMaster = stampOrNow(idMaster, dtMaster);
    const QVariant stampLocal = stampOrNow(idMaster, dtLocal);
    const RecordLifeCycle::IntBox box = lineBox(geom);

    SqlSavepoint sp(db);
    SqlSteps s(db, sp.isOpen());
    // The old pkid must be read before the delete: the map index is keyed by it, and afterwards it
    // could no longer be found.
    int oldPkid = 0;
    if (s.run("select pkid from segments where code=:1", {code}) && s.q.next())
        oldPkid = s.q.value(0).toInt();
    if (oldPkid > 0)
        s.run("delete from segments where code=:1", {code});
    // A null string is stored as NULL, but an empty string that is not null is stored as empty
    // text. The difference matters to getRouteForCheck, which turns to the end nodes only for a
    // NULL geom.
    s.run("insert into segments(code,geom,xmin,ymin,xmax,ymax,dt_local,dt_master,id_master,node_a,node_b)"
          " values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)",
          {code, geom.isNull() ? QVariant(QVariant::String) : QVariant(geom), box.xmin, box.ymin, box.xmax,
           box.ymax, stampLocal, stampMaster, idMaster,
           nodeA.isNull() ? QVariant(QVariant::String) : QVariant(nodeA),
           nodeB.isNull() ? QVariant(QVariant::String) : QVariant(nodeB)});
    if (s.ok && existsNtt(code, "segment_details") == 0)
        s.run("insert into segment_details(code,dt_local,numero_cav) values(:1,datetime('now'),-1)", {code});
    if (!s.finish(sp, "VivIvodo::createSegment"))
        return false;
    // The old index entry goes only after the replacement has succeeded. Removed earlier, it would
    // be missing for a segment that a rollback brings back.
    if (oldPkid > 0)
        spatialIndex.remove(SurveyCodes::IndexSegments, oldPkid);
    return fixRtreeSegments(code);
}

// The old details row is replaced, not merged: columns outside the insert fall back to their
// defaults, and their values have to be written again, as saveSegmentDetails does. An empty code
// is refused here, whereas createSegment makes up a new one.
bool VivIvodo::createSegmentDetail(QString code, int idMaster, QString dtMaster, QString dtLocal,
                                   QString changeHash)
{
    if (code.isEmpty())
        return false;
    StoreLocker lock(this, "VivIvodo::createSegmentDetail");
    const QVariant stampMaster = stampOrNow(idMaster, dtMaster);
    const QVariant stampLocal = stampOrNow(idMaster, dtLocal);
    SqlSavepoint sp(db);
    SqlSteps s(db, sp.isOpen());
    int oldPkid = 0;
    if (s.run("select pkid from segment_details where code=:1", {code}) && s.q.next())
        oldPkid = s.q.value(0).toInt();
    if (oldPkid > 0)
        s.run("delete from segment_details where code=:1", {code});
    s.run("insert into segment_details(code,dt_local,dt_master,id_master,change_hash,numero_cav)"
          " values(:1,:2,:3,:4,:5,-1)",
          {code, stampLocal, stampMaster, idMaster, changeHash});
    return s.finish(sp, "VivIvodo::createSegmentDetail");
}

// ---------------------------------------------------------------- details

QVariantMap VivIvodo::getSegmentDetails(QString segmentCode)
{
    StoreLocker lock(this, "VivIvodo::getSegmentDetails");
    // Each key is paired with the selected column at the same position, so this list and the
    // select must change together. A swapped pair would give no error, only values under the wrong
    // names.
    static const char* const keys[] = {"pkid",         "segment_type",   "diameter_cm",     "occupation",
                                       "status",       "obstruction_cm", "notes",           "proprietario",
                                       "posa_area",    "diam_testa",     "numero_cav",      "nome",
                                       "notes_on_map", "sondata",        "fk_pavi",         "utilizzab",
                                       "fruibilit",    "source",         "numero_cav_orig", "fl_tecnologica"};
    QVariantMap map;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok =
        q.prepare("select pkid,segment_type,diameter_cm,occupation,status,obstruction_cm,notes,proprietario,"
                  "posa_area,diam_testa,numero_cav,nome,notes_on_map,sondata,fk_pavi,utilizzab,fruibilit,"
                  "source,numero_cav_orig,fl_tecnologica from segment_details where code=:1");
    q.bindValue(":1", segmentCode);
    ok = ok && q.exec();
    if (ok && q.next()) {
        for (int i = 0; i < int(sizeof keys / sizeof keys[0]); ++i) {
            const QString key = keys[i];
            // Only these three are read as text. A new text column has to be named here, or toInt
            // would turn its words into 0. NULL numbers also arrive as 0, so the map does not tell
            // the two apart.
            if (key == "notes" || key == "nome" || key == "fruibilit")
                map[key] = q.value(i).toString();
            else
                map[key] = q.value(i).toInt();
        }
    }
    // The created mark lives in segments, so it takes a second query. A code without a details row
    // can still give a map holding created alone, and a code unknown to both tables gives an empty
    // map without a logged error.
    if (ok) {
        ok = q.prepare("SELECT created FROM segments where code=:1");
        q.bindValue(":1", segmentCode);
        ok = ok && q.exec();
        if (ok && q.next())
            map["created"] = q.value(0).toInt();
    }
    if (!ok)
        logDbError(lcStore, "VivIvodo::getSegmentDetails", q);
    return map;
}

bool VivIvodo::saveSegmentDetails(QString segmentCode, int segment_type, int diameter_cm, int occupation,
                                  int status, int obstruction_cm, QString notes, int proprietario,
                                  int posa_area, int diam_testa, int numero_cav, QString nome, int source,
                                  int notes_on_map, int fk_pavi, int sondata, int utilizzab,
                                  QString fruibilit, int num_cav_orig, int fl_tecnologica)
{
    bool ok = false;
    {
        StoreLocker lock(this, "VivIvodo::saveSegmentDetails");
        // A single statement is complete or without effect by itself, so no savepoint is needed.
        SqlSteps s(db);
        // Values are matched to placeholders by position: the list must keep the order :1 to :20,
        // with the source binding twelfth, where sourceGivenOrChanged uses :12, and the code last.
        ok = s.run(
            "update segment_details set segment_type=:1,diameter_cm=:2,occupation=:3,status=:4,"
            "obstruction_cm=:5,notes=:6,proprietario=:7,posa_area=:8,diam_testa=:9,numero_cav=:10,nome=:11,"
            "source=" +
                RecordLifeCycle::sourceGivenOrChanged(":12") +
                ",notes_on_map=:13,fk_pavi=:14,sondata=:15,utilizzab=:16,fruibilit=:17,numero_cav_orig=:18,"
                "fl_tecnologica=:19 where code=:20",
            {segment_type,
             diameter_cm,
             occupation,
             status,
             obstruction_cm,
             notes,
             proprietario,
             posa_area,
             diam_testa,
             numero_cav,
             nome,
             RecordLifeCycle::sourceBinding(source),
             notes_on_map,
             fk_pavi,
             sondata,
             utilizzab,
             RecordSql::nullIfEmpty(fruibilit),
             num_cav_orig,
             fl_tecnologica,
             segmentCode});
        if (!ok)
            logDbError(lcStore, "VivIvodo::saveSegmentDetails", s.error);
    }
    // The lock's block has ended, so a slot that runs directly on the signal does not find the
    // store held by this method. The flag is set before the signal so that receivers already see
    // it. Both happen after a failed update too.
    routesNeedReload = true;
    emit mapNeedRelead();
    return ok;
}

// ---------------------------------------------------------------- geometry

bool VivIvodo::saveSegmentGeom(int pkid, QString geom)
{
    bool ok = false;
    {
        StoreLocker lock(this, "VivIvodo::saveSegmentGeom");
        // The box is stored beside the geometry and must change in the same update, or the two
        // would disagree. A text that cannot be parsed is still saved, with a zero box.
        const RecordLifeCycle::IntBox box = lineBox(geom);
        SqlSteps s(db);
        // Besides the new local time, the edit clears the server id that createSegment had
        // written.
        ok = s.run("update segments set geom=:1,xmin=:2,ymin=:3,xmax=:4,ymax=:5,dt_local=datetime('now'),"
                   "id_master=null where pkid=:6",
                   {geom, box.xmin, box.ymin, box.xmax, box.ymax, pkid});
        if (!ok)
            logDbError(lcStore, "VivIvodo::saveSegmentGeom", s.error);
    }
    // The refresh takes no pkid, so it is not limited to the edited segment, and it also runs when
    // the update failed.
    refreshSpatialIndexNodeSegments();
    routesNeedReload = true;
    emit mapNeedRelead();
    return ok;
}

// The result tells whether the segment exists, not whether it has end nodes. A NULL end leaves its
// output argument untouched, so callers must set both to a start value first.
bool VivIvodo::getSegmentNodes(int pkid, int& startNode, int& endNode)
{
    StoreLocker lock(this, "VivIvodo::getSegmentNodes");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool found = false;
    QVariant a;
    QVariant b;
    if (q.prepare("select node_a,node_b from segments where pkid=:1")) {
        q.bindValue(":1", pkid);
        if (q.exec() && q.next()) {
            found = true;
            a = q.value(0);
            b = q.value(1);
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getSegmentNodes", q);
    // Both codes are copied out and the query is closed before the look-ups below use the same
    // connection.
    q.finish();
    if (found) {
        // The variant without a lock fits here because this method already holds it.
        if (!a.isNull())
            startNode = getNttIdNoLock(SurveyCodes::TableNodes, a.toString());
        if (!b.isNull())
            endNode = getNttIdNoLock(SurveyCodes::TableNodes, b.toString());
    }
    return found;
}

// The caller owns the returned geometry. A null pointer covers several cases alike: no such row, a
// failed query, a text that cannot be converted, and a geometry of another type.
std::unique_ptr<geos::geom::MultiLineString> VivIvodo::getSelectedRouteGeom()
{
    StoreLocker lock(this, "VivIvodo::getSelectedRouteGeom");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString geom;
    bool found = false;
    if (q.prepare("select geom from segments where pkid=:1")) {
        q.bindValue(":1", int(selRoute));
        if (q.exec() && q.next()) {
            found = true;
            geom = q.value(0).toString();
        }
    }
    if (q.lastError().isValid()) {
        qCDebug(lcStore).noquote()
            << QString("Error on %1: %2").arg("VivIvodo::getSelectedRouteGeom", q.lastError().text());
        return nullptr;
    }
    if (!found)
        return nullptr;
    QString wkt;
    if (!convGeoJsonMultilinestring2Wkt(geom, wkt, nullptr, nullptr, nullptr)) {
        qCDebug(lcStore) << "OOPS something gone wrong"
                         << "VivIvodo::getSelectedRouteGeom" << int(selRoute);
        return nullptr;
    }
    try {
        std::unique_ptr<geos::geom::Geometry> g = geometrytext::readWkt(*geomFactory, wkt.toStdString());
        // Ownership leaves g only after the type test, which makes the static cast valid. A
        // geometry of another type stays in g and is freed with it.
        if (g && g->getGeometryTypeId() == geos::geom::GEOS_MULTILINESTRING)
            return std::unique_ptr<geos::geom::MultiLineString>(
                static_cast<geos::geom::MultiLineString*>(g.release()));
    } catch (const geos::util::GEOSException& e) {
        qCWarning(lcStore) << "VivIvodo::getSelectedRouteGeom" << e.what();
    }
    return nullptr;
}

// The result is a straight line between the two ends; vertices in between are dropped. Pass lock
// as false when the caller already holds the store lock. On false, line is left unchanged.
bool VivIvodo::getRouteForCheck(QString code, QString& line, bool lock)
{
    std::unique_ptr<StoreLocker> locker;
    if (lock)
        locker.reset(new StoreLocker(this, "VivIvodo::getRouteForCheck"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString start;
    QString end;
    bool ok = q.prepare("select geom from segments where code=:1 and geom is not null");
    q.bindValue(":1", code);
    ok = ok && q.exec();
    if (ok && q.next()) {
        QVector<GPoint3d> ends;
        if (getEndsGeoJsonMultilinestring(q.value(0).toString(), ends) && !ends.isEmpty()) {
            start = ends.first().toGeoJson();
            end = ends.last().toGeoJson();
        }
    }
    // The nodes stand in only for a segment whose geom is NULL. One with a geometry that yields no
    // ends finds no row here and ends in false, as does one whose end nodes are not both in the
    // table.
    if (ok && (start.isEmpty() || end.isEmpty())) {
        ok = q.prepare("select b.geom,c.geom from segments a, nodes b, nodes c where a.node_a=b.code and "
                       "a.node_b=c.code and a.code=:1 and a.geom is null");
        q.bindValue(":1", code);
        ok = ok && q.exec();
        if (ok && q.next()) {
            if (start.isEmpty() && !q.value(0).isNull())
                start = q.value(0).toString();
            if (end.isEmpty() && !q.value(1).isNull())
                end = q.value(1).toString();
        }
    }
    if (!ok) {
        logDbError(lcStore, "VivIvodo::getRouteForCheck", q);
        return false;
    }
    // The first bracket pair of a point text is its coordinate list:
    // {"type":"Point","coordinates":[9,45]} gives [9,45]. With [10,46] as the other end, the
    // coordinates written below are [[[9,45],[10,46]]].
    const auto pair = [](const QString& point) {
        const int open = point.indexOf('[');
        const int close = point.indexOf(']');
        return (open < 0 || close < open) ? QString() : point.mid(open, close - open + 1);
    };
    const QString a = pair(start);
    const QString b = pair(end);
    if (a.isEmpty() || b.isEmpty())
        return false;
    line = "{\"type\":\"MultiLineString\",\"coordinates\": [[" + a + "," + b + "]]}";
    return true;
}

// ---------------------------------------------------------------- deletion

QString VivIvodo::deleteSegment(int segmentPkid)
{
    // The answer is OK for a segment removed or marked, NOT_CREATED when this user may not delete
    // it or no row was found, and KO for a database error.
    StoreLocker lock(this, "VivIvodo::deleteSegment");
    const QString code = getNttCode(1, segmentPkid);
    QString answer = "NOT_CREATED";
    bool removal = false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare("select created from segments where code=:1");
    q.bindValue(":1", code);
    ok = ok && q.exec();
    if (ok && q.next()) {
        // Only a segment drawn on the device is really removed. For others the role decides, and
        // removal stays false, so REV and ADMIN get a mark instead of a delete.
        if (q.value(0).toInt() == 1) {
            answer = "OK";
            removal = true;
        } else {
            const QString role = getMetadata("last_role");
            if (role == "REV" || role == "ADMIN")
                answer = "OK";
        }
    }
    // The read is closed before the same connection starts to write.
    q.finish();
    if (!ok) {
        logDbError(lcStore, "VivIvodo::deleteSegment", q);
        return "KO";
    }
    if (answer != "OK")
        return answer;
    // The mark is set on the segment_details row, and the deletes below are not reached.
    if (!removal)
        return RecordLifeCycle::tombstone(db, "segment_details", code, "VivIvodo::deleteSegment") ? "OK"
                                                                                                  : "KO";

    // The segment leaves with its details, photos and pipes, or not at all.
    SqlSavepoint sp(db);
    SqlSteps s(db, sp.isOpen());
    s.run("delete from segments where code=:1", {code});
    s.run("delete from segment_details where code=:1", {code});
    // Photos name their segment in code_segment, while the other three tables use code.
    s.run("delete from segment_photos where code_segment=:1", {code});
    s.run("delete from segment_pipes where code=:1", {code});
    if (!s.finish(sp, "VivIvodo::deleteSegment"))
        return "KO";
    return "OK";
}
