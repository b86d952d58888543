// Nodes: codes, creation, reading, saving, moving, deletion and the pkid/code look-ups.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "GPoint3d.h"
#include "KnownNames.h"
#include "RecordLifeCycle.h"
#include "RecordSql.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"
#include "SurveyCodes.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

// ---------------------------------------------------------------- codes

QString VivIvodo::suggestNewCode(QString tableName, QString letter)
{
    // A generated code is the prefix followed by a number: with seedCache "S" and letter "N" the
    // prefix is "S_N" and the first code is "S_N1".
    const QString prefix = seedCache + "_" + letter;
    // The table name is pasted into the statement, since SQL cannot bind an identifier, so only a
    // name that KnownNames returns gets that far.
    const QString table = KnownNames::markableTable(tableName);
    if (table.isEmpty()) {
        qCWarning(lcStore) << "VivIvodo::suggestNewCode"
                           << "unknown table" << tableName;
        return prefix + "1";
    }
    // The first number from 1 up that no code "<prefix><n>" of the table uses, in one
    // statement: the numbers in use (written as generated: digits, no leading zero), then the
    // first gap after 0 between consecutive ones, else one past the largest.
    const QString sql =
        QString("with used(n) as ("
                "  select cast(substr(code, :1) as integer) from %1"
                "  where substr(code, 1, :2) = :3 and length(code) > :4 and length(code) <= :5"
                "    and substr(code, :6) not glob '*[^0-9]*' and substr(code, :7) not glob '0*'),"
                " steps(n, p) as (select n, lag(n, 1, 0) over (order by n) from used)"
                " select coalesce((select min(p) + 1 from steps where n - p > 1),"
                "                 (select coalesce(max(n), 0) + 1 from used))")
            .arg(table);
    // SQLite's substr counts from 1, so the digits start one past the prefix: for "S_N", size 3,
    // that is 4. With S_N1, S_N2 and S_N4 in use, the (n, p) pairs are (1,0), (2,1) and (4,2);
    // only the last differs by more than 1, so the result is 2 + 1 = 3. With 1, 2, 3 in use there
    // is no gap and the result is 4; with none in use it is 1.
    const int digitsAt = prefix.size() + 1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Stays 1 when the statement cannot be prepared or run; the error is then logged below.
    qint64 number = 1;
    if (q.prepare(sql)) {
        q.bindValue(":1", digitsAt);
        q.bindValue(":2", prefix.size());
        q.bindValue(":3", prefix);
        q.bindValue(":4", prefix.size());
        q.bindValue(":5", prefix.size() + 18); // numbers that fit a 64-bit integer
        q.bindValue(":6", digitsAt);
        q.bindValue(":7", digitsAt);
        if (q.exec() && q.next())
            number = q.value(0).toLongLong();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::suggestNewCode", q);
    return prefix + QString::number(number);
}

// ---------------------------------------------------------------- pkid and code look-ups

QString VivIvodo::getNttCode(int kind, int pkid)
{
    // Kinds 0 to 3 give the record's own code; 102 and 103 take a photo's pkid and give the code
    // of the node or segment it belongs to. This method takes no lock itself: lockedNttCode and
    // deleteNode call it while holding one.
    QString sql;
    switch (kind) {
    case 0:
        sql = "select code from nodes where pkid=:1";
        break;
    case 1:
        sql = "select code from segments where pkid=:1";
        break;
    case 2:
        sql = "select code from node_photos where pkid=:1";
        break;
    case 3:
        sql = "select code from segment_photos where pkid=:1";
        break;
    case 102:
        sql = "select code_node from node_photos where pkid=:1";
        break;
    case 103:
        sql = "select code_segment from segment_photos where pkid=:1";
        break;
    default:
        // An unknown kind gives the same empty string as a pkid with no row, but without a query
        // or a log entry.
        return QString();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString code;
    if (q.prepare(sql)) {
        q.bindValue(":1", pkid);
        if (q.exec()) {
            while (q.next())
                code = q.value(0).toString();
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getNttCode", q);
    return code;
}

// The screens' context: an empty code takes the selected record. The look-up holds the store like
// every other entry point from QML, so it never runs on the main connection beside a job's writes.
QString VivIvodo::lockedNttCode(int kind, int pkid, const char* where)
{
    // Held until the return, so the whole look-up runs under it; the caller's name is passed on to
    // the locker.
    StoreLocker lock(this, where);
    return getNttCode(kind, pkid);
}

// A given value is taken as it is, with no check that such a segment exists; only an empty one
// leads to a query, on selRoute.
void VivIvodo::setCurrentSegment(QString value)
{
    currentSegment = value.isEmpty() ? lockedNttCode(1, selRoute, "VivIvodo::setCurrentSegment") : value;
}

// Goes from the selected photo to its segment through kind 103, so the result is a segment code
// and not the photo's own.
void VivIvodo::setCurrentSegmentFromPhoto()
{
    currentSegment = lockedNttCode(103, selPhotoRoute, "VivIvodo::setCurrentSegmentFromPhoto");
}

void VivIvodo::setCurrentNode(QString value)
{
    currentNode = value.isEmpty() ? lockedNttCode(0, selNode, "VivIvodo::setCurrentNode") : value;
}

// The node counterpart, through kind 102: it reads code_node of the selected photo.
void VivIvodo::setCurrentNodeFromPhoto()
{
    currentNode = lockedNttCode(102, selPhotoNode, "VivIvodo::setCurrentNodeFromPhoto");
}

// For callers that already hold the store; getNttId is the same look-up with the lock taken first.
// Returns 0 for an unknown table, a code with no row or a failed query.
int VivIvodo::getNttIdNoLock(int whatTable, const QString& nttCode)
{
    // In SurveyCodes::EntityTable order.
    static const char* const tables[] = {"nodes", "segments", "node_photos", "segment_photos"};
    // Guards the array index below. The array must keep the order of the enum, or a code would be
    // looked up in the wrong table.
    if (whatTable < SurveyCodes::TableNodes || whatTable > SurveyCodes::TableSegmentPhotos)
        return 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    int pkid = 0;
    if (q.prepare(QString("select pkid from %1 where code=:1").arg(tables[whatTable]))) {
        q.bindValue(":1", nttCode);
        if (q.exec() && q.next())
            pkid = q.value(0).toInt();
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getNttId", q);
    return pkid;
}

int VivIvodo::getNttId(int whatTable, QString nttCode)
{
    StoreLocker lock(this, "VivIvodo::getNttId");
    return getNttIdNoLock(whatTable, nttCode);
}

// ---------------------------------------------------------------- creation

bool VivIvodo::createNode(QString code, GPoint3d position, int idMaster, QString dtMaster, QString dtLocal)
{
    // Taken before the code is suggested and kept to the end, so no other holder of the lock can
    // take the suggested number before the insert.
    StoreLocker lock(this, "VivIvodo::createNode");
    if (code.isEmpty())
        code = suggestNewCode("nodes", "N");
    // Set early, and cleared again below if the steps fail, so it never keeps the code of a node
    // that was not stored.
    lastNodeCode = code;

    QVariant stampMaster;
    QVariant stampLocal;
    int created = 0;
    // Zero means the node has no master record: both stamps get the same current time, dtMaster
    // and dtLocal are ignored, and created becomes 1. That flag later lets deleteNode remove the
    // row outright instead of leaving a tombstone.
    if (idMaster == 0) {
        stampMaster = stampLocal = RecordSql::localNow();
        created = 1;
    } else {
        stampMaster = RecordSql::storedStamp(dtMaster);
        stampLocal = RecordSql::storedStamp(dtLocal);
    }
    const RecordLifeCycle::IntBox box = RecordLifeCycle::pointBox(position.x, position.y);

    // Removing the old row of the code and inserting the new one are one unit: a failed
    // insert leaves the old row in place.
    SqlSavepoint savepoint(db);
    SqlSteps s(db, savepoint.isOpen());
    // Must be read before the delete: afterwards the code no longer leads to the old pkid, which
    // the spatial index needs to drop its entry.
    int oldPkid = 0;
    if (s.run("select pkid from nodes where code=:1", {code}) && s.q.next())
        oldPkid = s.q.value(0).toInt();
    if (oldPkid > 0)
        s.run("delete from nodes where code=:1", {code});
    // A node made here starts as an annotation.
    s.run(QStringLiteral(
              "insert into "
              "nodes(code,node_type,geom,xmin,ymin,xmax,ymax,dt_local,dt_master,id_master,source,created)"
              " values(:1,%1,:2,:3,:4,:5,:6,:7,:8,:9,1,:10)")
              .arg(SurveyCodes::NodeAnnotation),
          {code, position.toGeoJson(), box.xmin, box.ymin, box.xmax, box.ymax, stampLocal, stampMaster,
           idMaster, created});
    // Read back by code, inside the same unit, because the index entry is keyed by pkid and the
    // insert does not supply one.
    int newPkid = 0;
    if (s.run("select pkid from nodes where code=:1", {code}) && s.q.next())
        newPkid = s.q.value(0).toInt();
    // On failure the method leaves before touching the spatial index, which therefore still
    // matches the old row.
    if (!s.finish(savepoint, "VivIvodo::createNode")) {
        lastNodeCode.clear();
        return false;
    }
    // The index follows the committed rows.
    if (oldPkid > 0)
        spatialIndex.remove(SurveyCodes::IndexNodes, oldPkid);
    if (newPkid > 0)
        spatialIndex.insertPoint(SurveyCodes::IndexNodes, newPkid, position);
    return true;
}

// ---------------------------------------------------------------- reading

QVariantMap VivIvodo::getNodeDetail(QString nodeCode)
{
    StoreLocker lock(this, "VivIvodo::getNodeDetail");
    // Column name, and whether it is read as text.
    static const struct
    {
        const char* name;
        bool text;
    } columns[] = {
        {"pkid", false},       {"node_type", false},     {"node_schema", false},  {"lunghezza_cm", false},
        {"altezza_cm", false}, {"profondita_cm", false}, {"diameter_cm", false},  {"obstructed", false},
        {"notes", true},       {"nome", true},           {"indirizzo", true},     {"civico", true},
        {"ziv_type", false},   {"photo_ok", false},      {"notes_on_map", false}, {"num_tubi", false},
        {"aperto", false},     {"utilizzab", false},     {"stato", true},         {"prop", false},
        {"dim_poz", true},     {"source", false},        {"created", false}};
    // The select list and the reading loop both come from the array above, so a new column is
    // added there and nowhere else.
    QStringList names;
    for (const auto& c : columns)
        names << c.name;
    // Stays empty when no node has the code, which is how a caller can tell a missing node from
    // one whose fields are all blank.
    QVariantMap map;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.prepare(QString("select %1 from nodes where code=:1").arg(names.join(',')))) {
        q.bindValue(":1", nodeCode);
        if (q.exec()) {
            while (q.next()) {
                int i = 0;
                for (const auto& c : columns) {
                    // The index advances in step with the array, matching the select order. A null
                    // column is read as 0 or as an empty string, so callers cannot tell null from
                    // those values.
                    const QVariant v = q.value(i++);
                    map[c.name] = c.text ? QVariant(v.toString()) : QVariant(v.toInt());
                }
            }
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getNodeDetail", q);
    return map;
}

// Shared by both getNodeGeom overloads. The statement must select the geometry first and have the
// single placeholder :1; the QVariant key lets it be a text code or an integer pkid. No matching
// row gives an empty string.
QString VivIvodo::nodeGeom(const char* sql, const QVariant& key)
{
    StoreLocker lock(this, "VivIvodo::getNodeGeom");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString geom;
    if (q.prepare(QLatin1String(sql))) {
        q.bindValue(":1", key);
        if (q.exec()) {
            while (q.next())
                geom = q.value(0).toString();
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getNodeGeom", q);
    return geom;
}

QString VivIvodo::getNodeGeom(QString nodeCode)
{
    return nodeGeom("SELECT geom FROM nodes where code=:1", nodeCode);
}

QString VivIvodo::getNodeGeom(int nodePkid)
{
    return nodeGeom("SELECT geom FROM nodes where pkid=:1", nodePkid);
}

// ---------------------------------------------------------------- saving and marking

bool VivIvodo::saveNode(QString nodeCode, int node_type, int node_schema, int lunghezza_cm, int altezza_cm,
                        int profondita_cm, int diameter_cm, int obstructed, QString notes, QString nome,
                        QString indirizzo, QString civico, int source, int ziv_type, int photo_ok,
                        int notes_on_map, int aperto, int utilizzab, QString stato, int prop, QString dim_poz)
{
    bool ok = false;
    {
        // The inner block ends the lock before the signal below is emitted, so slots connected
        // directly do not run while this method holds the store.
        StoreLocker lock(this, "VivIvodo::saveNode");
        SqlSteps s(db);
        // The values are bound by position and must follow the placeholders :1 to :21, with the
        // code last. An empty stato or dim_poz is stored as null, and getNodeDetail turns it back
        // into an empty string.
        ok = s.run(
            "update nodes set node_type=:1,node_schema=:2,lunghezza_cm=:3,altezza_cm=:4,profondita_cm=:5,"
            "diameter_cm=:6,obstructed=:7,notes=:8,nome=:9,indirizzo=:10,civico=:11,source=" +
                RecordLifeCycle::sourceGivenOrChanged(":12") +
                ",ziv_type=:13,photo_ok=:14,notes_on_map=:15,aperto=:16,utilizzab=:17,stato=:18,prop=:19,"
                "dim_poz=:20 where code=:21",
            {node_type,     node_schema,
             lunghezza_cm,  altezza_cm,
             profondita_cm, diameter_cm,
             obstructed,    notes,
             nome,          indirizzo,
             civico,        RecordLifeCycle::sourceBinding(source),
             ziv_type,      photo_ok,
             notes_on_map,  aperto,
             utilizzab,     RecordSql::nullIfEmpty(stato),
             prop,          RecordSql::nullIfEmpty(dim_poz),
             nodeCode});
        if (!ok)
            logDbError(lcStore, "VivIvodo::saveNode", s.error);
    }
    // The flag is set before the signal, so a slot that runs at once already sees it. Both happen
    // whether or not the update succeeded.
    nodesNeedReload = true;
    emit mapNeedRelead();
    return ok;
}

// Adds only the lock; the table name and code go on to RecordLifeCycle, which does the marking.
bool VivIvodo::markToUpdate(QString code, QString tname)
{
    StoreLocker lock(this, "VivIvodo::markToUpdate");
    return RecordLifeCycle::markToUpdate(db, tname, code, "VivIvodo::markToUpdate");
}

// ---------------------------------------------------------------- moving

bool VivIvodo::moveNode(int pkid, GPoint3d position)
{
    bool ok = false;
    {
        StoreLocker lock(this, "VivIvodo::moveNode");
        // The box is derived from the same position as the geometry and written in the same
        // update, so the row's bounds and its point cannot disagree.
        const RecordLifeCycle::IntBox box = RecordLifeCycle::pointBox(position.x, position.y);
        SqlSteps s(db);
        // Besides the position, a move renews dt_local and clears id_master.
        ok = s.run("update nodes set geom=:1,xmin=:2,ymin=:3,xmax=:4,ymax=:5,source=" +
                       RecordLifeCycle::sourceChangeRule() +
                       ",dt_local=datetime('now'),id_master=null where pkid=:6",
                   {position.toGeoJson(), box.xmin, box.ymin, box.xmax, box.ymax, pkid});
        if (!ok)
            logDbError(lcStore, "VivIvodo::moveNode", s.error);
    }
    // Runs after the block has released the lock, and only on success, since a failed update
    // leaves the stored positions as they were.
    if (ok)
        refreshSpatialIndexNodeSegments();
    return ok;
}

// ---------------------------------------------------------------- deletion

QString VivIvodo::deleteNode(int nodePkid)
{
    // Answers "OK", "KO" for a database failure, "NOT_CREATED" when the node may not be deleted,
    // or "LINKED" when segments still use it.
    StoreLocker lock(this, "VivIvodo::deleteNode");
    // The later statements work by code, because photos, pipes and segments refer to a node by its
    // code and not its pkid.
    const QString code = getNttCode(0, nodePkid);
    bool removal = false;
    bool allowed = false;
    SqlSteps check(db);
    // Two ways to be allowed: a node with created 1 is removed for good by anyone, while another
    // needs the role REV or ADMIN and becomes a tombstone. If no row is found, allowed stays
    // false.
    if (check.run("select created from nodes where code=:1", {code}) && check.q.next()) {
        if (check.q.value(0).toInt() == 1) {
            allowed = removal = true;
        } else {
            const QString role = getMetadata("last_role");
            allowed = role == "REV" || role == "ADMIN";
        }
    }
    // A segment whose details are not a tombstone still needs the node.
    int linked = 0;
    // The node may be either end of a segment, so its code is bound twice. The count is skipped
    // when the deletion is refused anyway.
    if (allowed &&
        check.run("select count(*) from segments a, segment_details b where a.code=b.code and "
                  "(a.node_a=:1 or a.node_b=:2) and b.source != 3",
                  {code, code}) &&
        check.q.next())
        linked = check.q.value(0).toInt();
    // Ends the last select, so no read is left open on the connection when the writes below begin.
    check.q.finish();
    // Tested before allowed: a failed query also leaves that false, and would otherwise be
    // reported as "NOT_CREATED".
    if (!check.ok) {
        logDbError(lcStore, "VivIvodo::deleteNode", check.error);
        return "KO";
    }
    if (!allowed)
        return "NOT_CREATED";
    // Applies to both kinds of deletion, so neither a removal nor a tombstone leaves a live
    // segment without its node.
    if (linked > 0)
        return "LINKED";

    if (!removal) {
        if (!RecordLifeCycle::tombstone(db, "nodes", code, "VivIvodo::deleteNode"))
            return "KO";
        // Counted here as well as after a real removal, but not on any path that returns early
        // with a refusal or an error.
        ++photosChanged;
        return "OK";
    }
    // The node leaves with its photos and its pipes, or not at all; a code handed out again
    // never inherits them.
    SqlSavepoint savepoint(db);
    SqlSteps s(db, savepoint.isOpen());
    s.run("delete from nodes where code=:1", {code});
    s.run("delete from node_photos where code_node=:1", {code});
    s.run("delete from node_pipes where code=:1", {code});
    if (!s.finish(savepoint, "VivIvodo::deleteNode"))
        return "KO";
    ++photosChanged;
    return "OK";
}
