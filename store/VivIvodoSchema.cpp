// Schema creation and upgrade of the local database.
#include "VivIvodo.h"

#include "DbErrorLog.h"
#include "SchemaTables.h"
#include "StoreLog.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

// Table and column names reach these statements from the program only; still, nothing but a
// plain identifier is put into SQL text.
bool isIdentifier(const QString& name)
{
    // An empty name fails too, since the first character class needs one character. The expression
    // is static, so it is compiled once for all calls.
    static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]*$");
    return re.match(name).hasMatch();
}

} // namespace

bool VivIvodo::existsColumn(QString table, QString column)
{
    if (!isIdentifier(table)) {
        qCWarning(lcStore) << "VivIvodo::existsColumn"
                           << "not a table name:" << table;
        return false;
    }
    DbGateLocker locker(connectionGate());
    QSqlQuery q(db);
    // A table name cannot be bound as a value, so it is joined into the text; that is why the
    // identifier check has to come before this line.
    if (!q.exec("PRAGMA table_info(" + table + ")")) {
        qCDebug(lcStore) << "VivIvodo::existsColumn"
                         << " SqLite error:" << q.lastError().text();
        return false;
    }
    while (q.next()) {
        // Field 1 of table_info is the column name. SQLite ignores case in column names, so "USED"
        // must match "used"; otherwise addColumn would try to add a duplicate and fail.
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// True means that the column is there, whether it was added now or earlier, so an upgrade can be
// repeated freely. The type goes into the statement unchecked because it may hold a whole clause;
// for a NOT NULL column SQLite also demands a default that is not null, as in "INTEGER NOT NULL
// DEFAULT 0".
bool VivIvodo::addColumn(QString table, QString column, QString type)
{
    if (existsColumn(table, column))
        return true;
    // A bad table name also reaches this check, because existsColumn answers false for it.
    if (!isIdentifier(table) || !isIdentifier(column)) {
        qCWarning(lcStore) << "VivIvodo::addColumn"
                           << "not a table or column name:" << table << column;
        return false;
    }
    DbGateLocker locker(connectionGate());
    QSqlQuery q(db);
    const bool ok =
        q.prepare(QString("alter table %1 add column %2 %3").arg(table, column, type)) && q.exec();
    if (!ok)
        logDbError(lcStore, QString("%1(%2,%3,%4)").arg("VivIvodo::addColumn", table, column, type), q);
    return ok;
}

// Unlike the column search, this comparison respects case. Names must be spelled as in their
// create statement, for instance "DECO_ROUTE_PAVI"; another spelling would make a present table
// look absent. A failed query also answers false.
bool VivIvodo::tableExists(const QString& name)
{
    DbGateLocker locker(connectionGate());
    QSqlQuery q(db);
    if (!q.exec("select name from sqlite_master where type='table'"))
        return false;
    while (q.next()) {
        if (q.value(0).toString() == name)
            return true;
    }
    return false;
}

// Statements run through the caller's query, so the error of a failure stays in q for the caller
// to read. With ignoreIndexErrors set, the table counts as created even if some of its indexes
// could not be made, and the remaining indexes are still tried.
bool VivIvodo::createTable(QSqlQuery& q, const QString& name, bool ignoreIndexErrors)
{
    const SchemaTables::Table* table = SchemaTables::find(name);
    if (!table)
        return false;
    if (!q.prepare(table->create) || !q.exec())
        return false;
    for (const QString& index : table->indexes) {
        const bool ok = q.prepare(index) && q.exec();
        if (!ok && !ignoreIndexErrors)
            return false;
    }
    return true;
}

// Steps look at what exists before they change it, so a later run takes up the work where a failed
// one stopped. No transaction is opened here: tables and columns made before a failure stay.
bool VivIvodo::createDbStructure()
{
    // Runs alone at start-up (or inside a reset, which holds the connection already); the gate
    // is re-entrant and keeps other threads off the connection meanwhile.
    DbGateLocker locker(connectionGate());
    bool ok = true;
    {
        // The enclosing block destroys this query before the photo marks are mended below. The
        // exec helper and createTable share it; addColumn, existsColumn and tableExists use
        // queries of their own.
        QSqlQuery q(db);
        auto exec = [&q](const QString& sql) { return q.prepare(sql) && q.exec(); };
        // A step: create the table when absent, else run the upgrade for a present table.
        auto step = [&](const QString& name, const std::function<bool()>& whenPresent) {
            // A new table skips its upgrade, so its create statement must already hold the columns
            // that the upgrade adds. A column left out there would appear only at the next
            // opening.
            if (!tableExists(name))
                return createTable(q, name);
            return whenPresent ? whenPresent() : true;
        };
        auto addColumns = [&](const QString& table, const QStringList& columns, const QString& type) {
            for (const QString& column : columns) {
                if (!addColumn(table, column, type))
                    return false;
            }
            return true;
        };
        // Adds USED and, in the run that adds it, makes the next lookup download refill the table.
        auto addUsed = [&](const QString& table) {
            // Presence has to be read before the column is added, since afterwards it would be
            // true in both cases. Without this flag the deco_updates row would be deleted at each
            // opening and the table downloaded again each time.
            const bool had = existsColumn(table, "USED");
            if (!addColumn(table, "USED", "integer default 0 not null"))
                return false;
            return had || exec(QString("delete from deco_updates where tablename='%1'").arg(table));
        };

        // First group: a failing step skips the rest of the group only.
        auto firstGroup = [&]() {
            // This table comes first because addUsed, in the second group, deletes rows from it.
            if (!step("deco_updates", nullptr))
                return false;
            if (!step("deco_node_types", [&] {
                    // Row 20 goes only while it reads ANNOTAZIONE; a row 20 with another value is
                    // kept.
                    if (decoValue("deco_node_types", 20, "NULL", false) == "ANNOTAZIONE")
                        return exec("delete from deco_node_types where pkid=20");
                    return true;
                }))
                return false;
            if (!step("deco_route_types", [&] { return addColumn("deco_route_types", "attr1", "TEXT"); }))
                return false;
            for (const char* name : {"DECO_ROUTE_PAVI", "deco_route_prop", "deco_route_posa",
                                     "deco_route_status", "deco_pni_types", "deco_pni_RETE", "rescue"}) {
                if (!step(name, nullptr))
                    return false;
            }
            if (!step("loc_rescue",
                      [&] { return addColumn("loc_rescue", "done", "INTEGER NOT NULL DEFAULT 0"); }))
                return false;
            // A new nodes table ends the group here: it needs neither the added columns nor the
            // geometry fix, and a failing index does not count against it.
            if (!tableExists("nodes"))
                return createTable(q, "nodes", true);
            const bool added =
                addColumns("nodes", {"ziv_type", "photo_ok", "notes_on_map"}, "INTEGER NOT NULL DEFAULT 0") &&
                addColumn("nodes", "num_tubi", "INTEGER NOT NULL DEFAULT 1") &&
                addColumns("nodes", {"created", "aperto", "utilizzab"}, "INTEGER NOT NULL DEFAULT 0") &&
                addColumn("nodes", "stato", "TEXT") &&
                addColumn("nodes", "prop", "INTEGER NOT NULL DEFAULT 0") &&
                addColumn("nodes", "dim_poz", "TEXT");
            // The fix runs even when a column could not be added, and it has no part in the
            // group's result.
            fixNodesGeom();
            return added;
        };

        // Second group: a failing step ends the procedure.
        auto secondGroup = [&]() {
            const QString int0 = "INTEGER NOT NULL DEFAULT 0";
            if (!step("node_pipes", [&] {
                    return addColumn("node_pipes", "notes", "TEXT") &&
                           addColumns("node_pipes",
                                      {"diameter_mm_7", "diameter_mm_8", "diameter_mm_9", "occ_tubo_7",
                                       "occ_tubo_8", "occ_tubo_9", "saturo1", "saturo2", "saturo3", "saturo4",
                                       "saturo5", "saturo6", "saturo7", "saturo8", "saturo9"},
                                      int0);
                }))
                return false;
            if (!step("segments", [&] { return addColumn("segments", "created", int0); }))
                return false;
            if (!step("segment_details", [&] {
                    if (!addColumns("segment_details", {"fk_pavi", "sondata", "utilizzab"}, int0) ||
                        !addColumn("segment_details", "fruibilit", "TEXT"))
                        return false;
                    // The missing column is the sign that the copy has not been made. If
                    // numero_cav is 4 at the upgrade, numero_cav_orig becomes 4; when the count is
                    // later edited to 6, the next opening finds the column and leaves the 4 alone.
                    // Copying outside this test would overwrite the original counts.
                    if (!existsColumn("segment_details", "numero_cav_orig")) {
                        // Keep the tube counts as they were before this upgrade.
                        if (!addColumn("segment_details", "numero_cav_orig", "INTEGER NULL") ||
                            !exec("update segment_details set numero_cav_orig = numero_cav"))
                            return false;
                    }
                    return addColumn("segment_details", "fl_tecnologica", int0);
                }))
                return false;
            if (!step("segment_pipes", nullptr))
                return false;
            for (const char* photos : {"node_photos", "segment_photos"}) {
                if (!step(photos, [&] {
                        // These columns have no default, so rows from before the upgrade hold NULL
                        // in them, not a zero coordinate.
                        return addColumns(photos, {"m_x", "m_y", "m_z", "angleCalc"}, "DOUBLE");
                    }))
                    return false;
            }
            if (!step("net_reference", [&] {
                    return addColumns("net_reference", {"workmode", "status", "has_updates", "editmode"},
                                      "integer not null default 0");
                }))
                return false;
            if (!step("poi", nullptr))
                return false;
            if (!step("sync_metadata", [&] {
                    return addColumn("sync_metadata", "mapsOffline", "TEXT NOT NULL DEFAULT 'N'") &&
                           addColumn("sync_metadata", "last_fun", "TEXT");
                }))
                return false;
            if (!step("first_run", nullptr))
                return false;
            if (!step("REGIONI", [&] { return addUsed("REGIONI"); }))
                return false;
            if (!step("PROVINCE", [&] { return addUsed("PROVINCE"); }))
                return false;
            for (const char* name : {"COMUNI", "GROUPS", "USER_FUN", "pni_head"}) {
                if (!step(name, nullptr))
                    return false;
            }
            if (!step("pni", [&] { return addColumn("pni", "data_stato", "TEXT"); }))
                return false;
            for (const char* name :
                 {"pni_area", "pni_civici", "pni_planimetria", "parcels", "owners", "appo_pkid"}) {
                if (!step(name, nullptr))
                    return false;
            }
            return true;
        };

        // The result is dropped on purpose: the second group must run even after a failure here,
        // and the table check below catches tables that were not created.
        firstGroup();
        ok = secondGroup();
        // The query keeps the error of the last statement run through it. A create that failed in
        // the first group therefore still counts here if the second group ran nothing through q.
        // Failures of addColumn show only in the groups' results.
        if (q.lastError().isValid()) {
            logDbError(lcStore, "VivIvodo::createDbStructure", q);
            ok = false;
        }
        // A file that still lacks a table is not ready, whatever step failed.
        if (ok) {
            // Only tables are checked, not columns. The loop does not stop at the first gap, so
            // the log names each missing table.
            for (const SchemaTables::Table& table : SchemaTables::all()) {
                if (!tableExists(table.name)) {
                    qCWarning(lcStore) << "VivIvodo::createDbStructure"
                                       << "table missing:" << table.name;
                    ok = false;
                }
            }
        }
        q.finish();
    }
    // A mend of old data, not a step of the schema: a file it cannot mend now (full, locked) is still
    // the surveyor's project. The marks stay as they were, and the next opening tries again.
    if (ok && !markDownloadedPhotosSent())
        qCWarning(lcStore) << "VivIvodo::createDbStructure"
                           << "the marks of older downloads are left as they were, until the next opening";
    return ok;
}
