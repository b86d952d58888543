// Pipes: the tubes on each side of a node and the pipes of a segment.

#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "RecordLifeCycle.h"
#include "RecordSql.h"
#include "SqlSavepoint.h"
#include "SqlSteps.h"
#include "StoreLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Builds the answer for a node side that has no pipe row to show: one tube, with every slot 40 mm
// wide and its occupancy and saturation at 0. Its keys must match those getNodePipeDetail fills
// from a row, since callers receive either map without being told which.
QVariantMap defaultNodePipes()
{
    QVariantMap map;
    map["num_tubi"] = 1;
    // All nine slots are filled although num_tubi is 1, so a reader can ask for any slot from 1 to
    // 9 and find its key.
    for (int i = 1; i <= 9; ++i) {
        map[QString("diameter_mm_%1").arg(i)] = 40;
        map[QString("occ_tubo_%1").arg(i)] = 0;
        map[QString("satura_%1").arg(i)] = 0;
    }
    map["notes"] = QString("");
    return map;
}

} // namespace

// Reads one side of a node as a flat map with numbered keys. Columns are fetched by position, so
// the order of the select list and the offsets below must change together.
QVariantMap VivIvodo::getNodePipeDetail(QString nodeCode, int side)
{
    StoreLocker lock(this, "VivIvodo::getNodePipeDetail");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QVariantMap map;
    bool found = false;
    if (q.prepare("select diameter_mm_1,num_tubi,"
                  "occ_tubo_1,occ_tubo_2,occ_tubo_3,occ_tubo_4,occ_tubo_5,occ_tubo_6,occ_tubo_7,occ_tubo_8,"
                  "occ_tubo_9,"
                  "saturo1,saturo2,saturo3,saturo4,saturo5,saturo6,saturo7,saturo8,saturo9,"
                  "diameter_mm_2,diameter_mm_3,diameter_mm_4,diameter_mm_5,diameter_mm_6,diameter_mm_7,"
                  "diameter_mm_8,diameter_mm_9,notes from node_pipes where code=:1 and side=:2")) {
        q.bindValue(":1", nodeCode);
        q.bindValue(":2", side);
        if (q.exec() && q.next()) {
            found = true;
            map["diameter_mm_1"] = q.value(0).toInt();
            map["num_tubi"] = q.value(1).toInt();
            // Occupancy sits in columns 2 to 10 and saturation in 11 to 19: for i=3 the values
            // come from columns 4 and 13. The map keys are spelled satura_, while the table
            // columns are saturo.
            for (int i = 1; i <= 9; ++i) {
                map[QString("occ_tubo_%1").arg(i)] = q.value(1 + i).toInt();
                map[QString("satura_%1").arg(i)] = q.value(10 + i).toInt();
            }
            // The first diameter was column 0; the other eight follow the saturation block, so i=2
            // reads column 20 and i=9 reads column 27, just before notes at 28.
            for (int i = 2; i <= 9; ++i)
                map[QString("diameter_mm_%1").arg(i)] = q.value(18 + i).toInt();
            // A NULL in notes comes out as an empty string.
            map["notes"] = q.value(28).toString();
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getNodePipeDetail", q);
    // A missing row and a failed query both give the defaults; only the failure leaves a log
    // entry.
    return found ? map : defaultNodePipes();
}

bool VivIvodo::saveNodeTubi(QString nodeCode, int side, int diameter_mm_1, int diameter_mm_2,
                            int diameter_mm_3, int diameter_mm_4, int diameter_mm_5, int diameter_mm_6,
                            int diameter_mm_7, int diameter_mm_8, int diameter_mm_9, int num_tubi,
                            int occ_tubo_1, int occ_tubo_2, int occ_tubo_3, int occ_tubo_4, int occ_tubo_5,
                            int occ_tubo_6, int occ_tubo_7, int occ_tubo_8, int occ_tubo_9, int source,
                            QString notes, int saturo1, int saturo2, int saturo3, int saturo4, int saturo5,
                            int saturo6, int saturo7, int saturo8, int saturo9)
{
    StoreLocker lock(this, "VivIvodo::saveNodeTubi");
    // The node's state and its side change together or not at all.
    SqlSavepoint sp(db);
    SqlSteps s(db, sp.isOpen());
    // The SQL text made around :1 and the value from sourceBinding work as a pair, so change them
    // together.
    s.run("update nodes set source=" + RecordLifeCycle::sourceGivenOrChanged(":1") + " where code = :2",
          {RecordLifeCycle::sourceBinding(source), nodeCode});
    // Values bind by position in the column list's order: code and side are :1 and :2, occ_tubo_9
    // is :13, diameter_mm_2 is :14, notes is :22 and saturo9 is :31. On a unique key conflict
    // SQLite removes the old row and inserts a new one, so a column added to the table but not
    // here would fall back to its default.
    s.run(
        "insert or replace into node_pipes(code,side,diameter_mm_1,num_tubi,"
        "occ_tubo_1,occ_tubo_2,occ_tubo_3,occ_tubo_4,occ_tubo_5,occ_tubo_6,occ_tubo_7,occ_tubo_8,occ_tubo_9,"
        "diameter_mm_2,diameter_mm_3,diameter_mm_4,diameter_mm_5,diameter_mm_6,diameter_mm_7,diameter_mm_8,"
        "diameter_mm_9,notes,saturo1,saturo2,saturo3,saturo4,saturo5,saturo6,saturo7,saturo8,saturo9)"
        " values(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15,:16,:17,:18,:19,:20,:21,:22,:23,:24,:25,:"
        "26,"
        ":27,:28,:29,:30,:31)",
        {nodeCode,      side,
         diameter_mm_1, num_tubi,
         occ_tubo_1,    occ_tubo_2,
         occ_tubo_3,    occ_tubo_4,
         occ_tubo_5,    occ_tubo_6,
         occ_tubo_7,    occ_tubo_8,
         occ_tubo_9,    diameter_mm_2,
         diameter_mm_3, diameter_mm_4,
         diameter_mm_5, diameter_mm_6,
         diameter_mm_7, diameter_mm_8,
         diameter_mm_9, RecordSql::nullIfEmpty(notes),
         saturo1,       saturo2,
         saturo3,       saturo4,
         saturo5,       saturo6,
         saturo7,       saturo8,
         saturo9});
    // Neither run() result is checked above; the caller learns the outcome of both steps from
    // finish() alone.
    return s.finish(sp, "VivIvodo::saveNodeTubi");
}

QVariantMap VivIvodo::getSegmentPipe(QString segmentCode, int segPipe)
{
    StoreLocker lock(this, "VivIvodo::getSegmentPipe");
    QVariantMap map;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.prepare("select pkid,diameter_cm,occupation from segment_pipes where code=:1 and pipe=:2")) {
        q.bindValue(":1", segmentCode);
        q.bindValue(":2", segPipe);
        if (q.exec()) {
            // Should several rows match, the last one read wins, as each overwrites the same three
            // keys.
            while (q.next()) {
                map["pkid"] = q.value(0).toInt();
                map["diameter_cm"] = q.value(1).toInt();
                map["occupation"] = q.value(2).toInt();
            }
        }
    }
    if (q.lastError().isValid())
        logDbError(lcStore, "VivIvodo::getSegmentPipe", q);
    // With no row read, the three keys are still present as zeros, and pkid 0 stands for no stored
    // pipe.
    if (map.isEmpty()) {
        map["pkid"] = 0;
        map["diameter_cm"] = 0;
        map["occupation"] = 0;
    }
    return map;
}

// Counts the matching rows to choose between update and insert, then announces the change once the
// inner block has ended.
bool VivIvodo::saveSegmentPipe(QString segmentCode, int segPipe, int diameter_cm, int occupation)
{
    bool ok = false;
    {
        StoreLocker lock(this, "VivIvodo::saveSegmentPipe");
        SqlSteps s(db);
        int count = 0;
        if (s.run("select count(*) from segment_pipes where code=:1 and pipe=:2", {segmentCode, segPipe}) &&
            s.q.next())
            count = s.q.value(0).toInt();
        if (!s.ok)
            logDbError(lcStore, "VivIvodo::saveSegmentPipe", s.error);
        // One row per (code, pipe): an existing pipe is updated in place and keeps its pkid.
        SqlSteps w(db);
        // Both statements take the same four values in the same order, which is why the insert
        // names code and pipe last. A count of 0 inserts; 1 or more updates.
        ok = w.run(count > 0
                       ? "update segment_pipes set diameter_cm=:1,occupation=:2 where code=:3 and pipe=:4"
                       : "insert into segment_pipes(diameter_cm,occupation,code,pipe) values(:1,:2,:3,:4)",
                   {diameter_cm, occupation, segmentCode, segPipe});
        if (!ok)
            logDbError(lcStore, "VivIvodo::saveSegmentPipe", w.error);
    }
    // The lock's block has closed by now, so slots that run directly inside the emit do not run
    // under this method's lock. The flag is set before the signal so that they already see it, and
    // both happen whatever ok holds.
    routesNeedReload = true;
    emit mapNeedRelead();
    return ok;
}
