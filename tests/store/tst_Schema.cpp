// Creation and upgrade of the local database by VivIvodo::createDbStructure on real files.
#include "ModelFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {

// Expected columns, one text per column: name, declared type, then "nn" (NOT NULL),
// "d=<default as declared>" and "pk" where they apply.
const QMap<QString, QStringList>& expectedTables()
{
    // Built on the first call and kept, and returned by reference. The loops below take cbegin and
    // cend from separate calls, which works because both refer to this one map.
    static const QMap<QString, QStringList> tables = [] {
        QMap<QString, QStringList> t;
        // SQLite reports the key that aliases the row id as INTEGER, whatever its spelling.
        const QStringList lookup{"pkid INTEGER nn pk", "descr TEXT nn"};
        // The four bounding box columns, inserted where a table has them. Their place in the list
        // counts, because the test of a new file compares columns in order.
        const QStringList box{"xmin INTEGER", "ymin INTEGER", "xmax INTEGER", "ymax INTEGER"};
        t["deco_updates"] = QStringList{"tablename TEXT nn pk", "dt_update TEXT nn"};
        // Letter case is part of the expectation: table names are compared exactly as the database
        // stores them, so DECO_ROUTE_PAVI and deco_pni_RETE must keep their spelling.
        for (const char* name : {"deco_node_types", "DECO_ROUTE_PAVI", "deco_route_prop", "deco_route_posa",
                                 "deco_route_status", "deco_pni_types", "deco_pni_RETE"})
            t[name] = lookup;
        t["deco_route_types"] = lookup + QStringList{"attr1 TEXT"};
        t["rescue"] = QStringList{"project INTEGER", "tbl INTEGER",  "code TEXT",
                                  "ntt TEXT",        "dt_exec TEXT", "filesize INTEGER"};
        t["loc_rescue"] =
            QStringList{"pkid INTEGER nn pk", "fpath TEXT", "fname TEXT",       "filesize INTEGER",
                        "dt1 TEXT",           "dt2 TEXT",   "bin_sent INTEGER", "done INTEGER nn d=0"};
        // The order is that of a newly created table. In an upgraded file the added columns stand
        // at the end instead, so that test compares without order.
        t["nodes"] = QStringList{"pkid INTEGER nn pk",
                                 "code TEXT nn",
                                 "nome TEXT",
                                 "indirizzo TEXT",
                                 "civico TEXT",
                                 "dt_master TEXT",
                                 "dt_local TEXT",
                                 "id_master INTEGER",
                                 "node_type INTEGER nn",
                                 "ziv_type INTEGER nn d=0",
                                 "photo_ok INTEGER nn d=0",
                                 "node_schema INTEGER nn d=0",
                                 "lunghezza_cm INTEGER nn d=0",
                                 "altezza_cm INTEGER nn d=0",
                                 "profondita_cm INTEGER nn d=0",
                                 "diameter_cm INTEGER nn d=0",
                                 "obstructed INTEGER nn d=0",
                                 "num_tubi INTEGER nn d=1",
                                 "notes TEXT",
                                 "notes_on_map INTEGER nn d=0",
                                 "source INTEGER nn d=(0)",
                                 "created INTEGER nn d=(0)",
                                 "geom TEXT"} +
                     box +
                     QStringList{"aperto INTEGER nn d=(0)", "utilizzab INTEGER nn d=(0)", "stato TEXT",
                                 "prop INTEGER nn d=(0)", "dim_poz TEXT"};
        // This table has no key column; its rows are kept apart by the unique index on code and
        // side listed further down.
        QStringList pipes{"code TEXT nn", "side integer nn d=0", "num_tubi INTEGER nn d=1"};
        // Makes 3 families of 9 numbered columns, 27 in all: diameter_mm_1 to diameter_mm_9,
        // occ_tubo_1 to occ_tubo_9 and saturo1 to saturo9, the last without an underscore before
        // the number. They stand between num_tubi and notes.
        for (const char* family : {"diameter_mm_", "occ_tubo_", "saturo"})
            for (int i = 1; i <= 9; ++i)
                pipes << QString("%1%2 INTEGER nn d=0").arg(family).arg(i);
        pipes << "notes TEXT";
        t["node_pipes"] = pipes;
        t["segments"] = QStringList{"pkid INTEGER nn pk", "code TEXT nn", "dt_master TEXT", "dt_local TEXT",
                                    "id_master INTEGER",  "node_a TEXT",  "node_b TEXT",    "geom TEXT"} +
                        box + QStringList{"created INTEGER nn d=(0)"};
        // numero_cav defaults to -1, while numero_cav_orig may be NULL and has no default. After
        // an upgrade a value in the second can therefore come just from a copy, which the upgrade
        // test relies on.
        t["segment_details"] = QStringList{"pkid INTEGER nn pk",
                                           "code TEXT nn",
                                           "nome TEXT",
                                           "dt_master TEXT",
                                           "dt_local TEXT",
                                           "id_master INTEGER",
                                           "segment_type INTEGER nn d=(0)",
                                           "numero_cav INTEGER nn d=(-1)",
                                           "numero_cav_orig INTEGER",
                                           "diameter_cm INTEGER nn d=(0)",
                                           "occupation INTEGER nn d=(0)",
                                           "status INTEGER nn d=(0)",
                                           "obstruction_cm INTEGER nn d=(0)",
                                           "proprietario INTEGER nn d=(0)",
                                           "posa_area INTEGER nn d=(0)",
                                           "diam_testa INTEGER nn d=(0)",
                                           "notes TEXT",
                                           "notes_on_map INTEGER nn d=(0)",
                                           "source INTEGER nn d=(0)",
                                           "change_hash TEXT",
                                           "fk_pavi INTEGER nn d=(0)",
                                           "sondata INTEGER nn d=(0)",
                                           "utilizzab INTEGER nn d=(0)",
                                           "fruibilit TEXT",
                                           "fl_tecnologica INTEGER nn d=(0)"};
        t["segment_pipes"] = QStringList{"pkid INTEGER nn pk", "code TEXT nn", "pipe INTEGER nn",
                                         "diameter_cm INTEGER nn d=(0)", "occupation INTEGER nn d=(0)"};
        // The two photo tables differ in one column, the link to the node or to the segment, so
        // one list is built twice and the link decides which table it belongs to.
        for (const char* link : {"code_node", "code_segment"}) {
            const QStringList photos{"pkid INTEGER nn pk",
                                     "code TEXT nn",
                                     "dt_master TEXT",
                                     "dt_local TEXT",
                                     "id_master INTEGER",
                                     "dt_exec TEXT nn",
                                     QString("%1 TEXT nn").arg(link),
                                     "geom TEXT nn",
                                     "h_accuracy DOUBLE",
                                     "a_x DOUBLE",
                                     "a_y DOUBLE",
                                     "a_z DOUBLE",
                                     "m_x DOUBLE",
                                     "m_y DOUBLE",
                                     "m_z DOUBLE",
                                     "angleCalc DOUBLE",
                                     "azimuth DOUBLE",
                                     "photo_path TEXT",
                                     "altitude DOUBLE",
                                     "v_accuracy DOUBLE",
                                     "bin_sent integer d=(0)"};
            t[QString(link) == "code_node" ? "node_photos" : "segment_photos"] = photos;
        }
        t["net_reference"] = QStringList{"pkid INTEGER nn pk",
                                         "code text nn",
                                         "descr text nn",
                                         "dt_load text nn",
                                         "workmode integer nn d=0",
                                         "status integer nn d=0",
                                         "has_updates integer nn d=0",
                                         "editmode integer nn d=0"};
        // Here the box columns are NOT NULL, unlike in the shared box list, so they are written
        // out.
        t["poi"] = QStringList{"pkid INTEGER nn pk", "code TEXT nn",    "dt_master TEXT",  "dt_local TEXT",
                               "id_master INTEGER",  "descr TEXT",      "note TEXT",       "geom text nn",
                               "xmin INTEGER nn",    "ymin INTEGER nn", "xmax INTEGER nn", "ymax INTEGER nn"};
        // SQLite reports a default as its SQL text, so the quotes around N are part of what is
        // compared.
        t["sync_metadata"] = QStringList{"dt_sync text",    "initial_view text",  "last_user text",
                                         "last_pass text",  "remebers_pass text", "photo_folder text",
                                         "dwn_folder text", "last_role text",     "mapsOffline TEXT nn d='N'",
                                         "last_fun text"};
        t["first_run"] = QStringList{"install_prefix text"};
        // The key has no "nn": table_info reports NOT NULL just where it is declared, even for a
        // primary key.
        t["REGIONI"] = QStringList{"pkid INTEGER pk", "code TEXT", "deno TEXT", "USED integer nn d=0"};
        t["PROVINCE"] = QStringList{"pkid INTEGER pk", "pkid_regi INTEGER", "code TEXT",
                                    "sigla TEXT",      "deno TEXT",         "USED integer nn d=0"};
        t["COMUNI"] = QStringList{"pkid_regi INTEGER", "pkid_prov INTEGER", "pkid INTEGER pk", "code TEXT",
                                  "deno TEXT",         "deno_alt TEXT",     "code_fisc TEXT"};
        t["GROUPS"] = QStringList{"groupid TEXT pk", "descr TEXT"};
        t["USER_FUN"] = QStringList{"funid TEXT pk", "descr TEXT"};
        t["pni_head"] = QStringList{"pkid INTEGER pk", "pkid_reference INTEGER", "dt_load TEXT"};
        t["pni"] = QStringList{"pkid INTEGER pk", "tipo INTEGER",       "gid TEXT", "note TEXT",
                               "data_stato TEXT", "tipo_rete_ INTEGER", "geom blob"} +
                   box;
        t["pni_area"] = QStringList{"pkid INTEGER nn pk", "gid TEXT", "geom blob nn"} + box;
        t["pni_civici"] =
            QStringList{"pkid INTEGER nn pk", "name TEXT",       "ebw_frazio TEXT",    "ebw_comune TEXT",
                        "ebw_fis_na TEXT",    "ebw_codice TEXT", "ebw_tipolo TEXT",    "ebw_region TEXT",
                        "ebw_numero INTEGER", "ebw_indiri TEXT", "ebw_partic TEXT",    "type TEXT",
                        "ebw_provin TEXT",    "address_nu TEXT", "ebw_totale INTEGER", "nome TEXT",
                        "cognome TEXT",       "telefono TEXT",   "mail TEXT",          "note TEXT",
                        "tot_ui INTEGER",     "geom blob nn"} +
            box;
        t["pni_planimetria"] =
            QStringList{"pkid INTEGER nn pk", "type TEXT", "descriptio TEXT", "geom blob nn"} + box;
        t["parcels"] = QStringList{"pkid INTEGER nn pk", "comune TEXT nn", "sezione TEXT nn",
                                   "foglio TEXT nn",     "numero TEXT nn", "geom blob nn"} +
                       box + QStringList{"asked INTEGER nn d=0"};
        t["owners"] = QStringList{"pkid INTEGER nn pk", "pkid_par INTEGER nn",
                                  "percentage DOUBLE",  "cf TEXT",
                                  "name TEXT",          "sub TEXT",
                                  "type TEXT"};
        t["appo_pkid"] = QStringList{"pkid INTEGER nn pk"};
        return t;
    }();
    return tables;
}

// Index statements as SQLite keeps them, compared word for word, so even "ON" against "on"
// matters. The list has to stay in the order of "order by sql", which puts CREATE INDEX before
// CREATE UNIQUE INDEX.
const QStringList expectedIndexes{
    "CREATE INDEX loc_rescue_ix1 on loc_rescue(filesize)",
    "CREATE INDEX net_reference_ux1 on net_reference(code)",
    "CREATE INDEX node_photos_node on node_photos(code_node)",
    "CREATE INDEX owners_part on owners(pkid_par)",
    "CREATE INDEX rescue_ix1 on rescue(filesize)",
    "CREATE INDEX segment_photos_segment on segment_photos(code_segment)",
    "CREATE INDEX segments_node_a ON segments (node_a)",
    "CREATE INDEX segments_node_b ON segments (node_b)",
    "CREATE UNIQUE INDEX node_photos_uk1 on node_photos(code)",
    "CREATE UNIQUE INDEX node_pipes_uk1 on node_pipes(code,side)",
    "CREATE UNIQUE INDEX nodes_uk1 on nodes(code)",
    "CREATE UNIQUE INDEX poi_uk1 on poi(code)",
    "CREATE UNIQUE INDEX segment_details_uk1 on segment_details(code)",
    "CREATE UNIQUE INDEX segment_photos_uk1 on segment_photos(code)",
    "CREATE UNIQUE INDEX segment_pipes_uk1 on segment_pipes(code,pipe)",
    "CREATE UNIQUE INDEX segments_uk1 on segments(code)",
};

// SQLite reports declared types of the standard names in upper case and defaults without
// their parentheses.
QString asReported(const QString& column)
{
    // The type is the second word, so an entry needs at least a name and a type, and a default
    // can't contain a space.
    QStringList parts = column.split(' ');
    parts[1] = parts[1].toUpper();
    for (QString& p : parts) {
        // Takes off "d=(" and the closing bracket: "d=(-1)" has 6 characters, so mid(3, 2) gives
        // "-1" and the result is "d=-1".
        if (p.startsWith("d=(") && p.endsWith(")"))
            p = "d=" + p.mid(3, p.size() - 4);
    }
    return parts.join(' ');
}

// Describes a table's real columns in the same short form as the expected lists, with nn, default
// and pk in that fixed order. An error comes back as an entry of the list, so it shows up in the
// failed comparison. A table that doesn't exist gives no rows, hence an empty list.
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    QStringList cols;
    QSqlQuery q(db);
    if (!q.exec(QString("PRAGMA table_info(%1)").arg(table)))
        return {"error: " + q.lastError().text()};
    while (q.next()) {
        QString c = q.value(1).toString() + " " + q.value(2).toString();
        if (q.value(3).toInt())
            c += " nn";
        if (!q.value(4).isNull())
            c += " d=" + q.value(4).toString();
        // This is the column's position within the key, counted from 1, and 0 for a column outside
        // it, so a nonzero value is the test.
        if (q.value(5).toInt())
            c += " pk";
        cols << c;
    }
    return cols;
}

// "table.column" of every UNIQUE column constraint (not the explicit indexes).
QStringList uniqueColumns(QSqlDatabase& db, const QStringList& tables)
{
    QStringList list;
    for (const QString& table : tables) {
        QSqlQuery q(db);
        q.exec(QString("PRAGMA index_list(%1)").arg(table));
        while (q.next()) {
            // Column 3 tells where an index came from: "u" for a UNIQUE constraint, "c" for CREATE
            // INDEX, "pk" for a primary key.
            if (q.value(3).toString() != "u")
                continue;
            // A second query object is needed because the outer one is still stepping through the
            // indexes; running this statement on it would end that loop.
            QSqlQuery info(db);
            info.exec(QString("PRAGMA index_info(%1)").arg(q.value(1).toString()));
            while (info.next())
                list << table + "." + info.value(2).toString();
        }
    }
    // Sorting makes the result independent of the order of tables and indexes. Capitals come
    // before small letters, so COMUNI, PROVINCE and REGIONI lead the expected list.
    list.sort();
    return list;
}

// The first value of every row of a query.
QStringList firstColumn(QSqlDatabase& db, const QString& sql)
{
    QStringList list;
    QSqlQuery q(db);
    q.exec(sql);
    while (q.next())
        list << q.value(0).toString();
    return list;
}

// Tables whose row ids are never reused.
QStringList autoincrementTables(QSqlDatabase& db)
{
    // SQLite keeps the text of each CREATE TABLE, so the keyword can be searched there; table_info
    // doesn't report it.
    QStringList list =
        firstColumn(db, "select name from sqlite_master where type='table' and sql like '%AUTOINCREMENT%'");
    // The names mix capitals and small letters, so the sort ignores case, and the expected list is
    // written in that order.
    list.sort(Qt::CaseInsensitive);
    return list;
}

// Leaves out SQLite's own tables, such as sqlite_sequence, which appears once a table uses
// AUTOINCREMENT. Views aren't listed either; the failure tests depend on this, since they place a
// view under a table's name.
QStringList tableNames(QSqlDatabase& db)
{
    return firstColumn(
        db, "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name");
}

// Indexes that SQLite makes for UNIQUE constraints and keys have no SQL text and are left out
// here; uniqueColumns covers the constraints.
QStringList indexSql(QSqlDatabase& db)
{
    return firstColumn(db,
                       "select sql from sqlite_master where type='index' and sql is not null order by sql");
}

// A picture of the whole schema for comparison before and after a run. Adding a column changes the
// stored CREATE text of its table, so that would be noticed as well as a new table or index. Row
// data isn't part of it.
QStringList schemaDump(QSqlDatabase& db)
{
    QStringList list;
    QSqlQuery q(db);
    q.exec("select type, name, sql from sqlite_master order by type, name");
    while (q.next())
        list << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
    return list;
}

// The values of the first row. A failed query or an empty result gives an empty list, on which
// value(0) yields an invalid variant instead of reading out of range.
QVariantList row(QSqlDatabase& db, const QString& sql)
{
    QVariantList values;
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return values;
    // Qt returns SQL NULL as a null variant that still has the column's type. It is replaced by a
    // plain QVariant() so that it compares equal to the one in the expected lists.
    for (int i = 0; i < q.record().count(); ++i)
        values << (q.value(i).isNull() ? QVariant() : q.value(i));
    return values;
}

// Runs the statements in order and stops at the first failure, because later ones build on earlier
// ones, as an insert does on its table. What ran before the failure stays in the database.
bool execAll(QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    return true;
}

// An older file: tables with the columns of earlier versions, and rows in them.
const QStringList oldLayout{
    "CREATE TABLE deco_updates (tablename TEXT PRIMARY KEY NOT NULL, dt_update TEXT NOT NULL)",
    "insert into deco_updates values('REGIONI','2020-01-01 00:00:00'),('PROVINCE','2020-01-01 00:00:00'),"
    "('DECO_NODE_TYPES','2020-01-01 00:00:00')",
    "CREATE TABLE deco_node_types (pkid integer PRIMARY KEY AUTOINCREMENT NOT NULL, descr TEXT NOT NULL)",
    "insert into deco_node_types values(19,'POZZETTO'),(20,'ANNOTAZIONE')",
    "CREATE TABLE deco_route_types (pkid integer PRIMARY KEY AUTOINCREMENT NOT NULL, descr TEXT NOT NULL)",
    "insert into deco_route_types values(1,'INTERRATA')",
    "CREATE TABLE loc_rescue (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, fpath TEXT, fname TEXT, "
    "filesize INTEGER, dt1 TEXT, dt2 TEXT, bin_sent INTEGER)",
    "CREATE TABLE nodes (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT UNIQUE NOT NULL, nome "
    "TEXT, "
    "indirizzo TEXT, civico TEXT, dt_master TEXT, dt_local TEXT, id_master INTEGER, node_type INTEGER NOT "
    "NULL, "
    "node_schema INTEGER NOT NULL DEFAULT 0, lunghezza_cm INTEGER NOT NULL DEFAULT 0, "
    "altezza_cm INTEGER NOT NULL DEFAULT 0, profondita_cm INTEGER NOT NULL DEFAULT 0, "
    "diameter_cm INTEGER NOT NULL DEFAULT 0, obstructed INTEGER NOT NULL DEFAULT 0, notes TEXT, "
    "source INTEGER NOT NULL DEFAULT (0), geom TEXT, xmin INTEGER, ymin INTEGER, xmax INTEGER, ymax INTEGER)",
    "insert into nodes(pkid,code,node_type,geom,xmin,ymin,xmax,ymax) values"
    "(1,'N1',19,'POINT (10.25 20.75)',10,20,11,21),"
    "(2,'N2',19,'{\"type\":\"Point\",\"coordinates\":[5.500000,6.500000]}',5,6,6,7),"
    "(3,'N3',19,'unreadable',10,20,11,21),"
    "(4,'N4',19,'POINT (99 99)',10,20,11,21),"
    "(5,'N5',19,'garbage',NULL,NULL,NULL,NULL),"
    "(6,'N6',19,NULL,1,2,3,4)",
    "CREATE TABLE node_pipes (code TEXT NOT NULL, side integer NOT NULL DEFAULT 0, "
    "num_tubi INTEGER NOT NULL DEFAULT 1, diameter_mm_1 INTEGER NOT NULL DEFAULT 0, "
    "diameter_mm_2 INTEGER NOT NULL DEFAULT 0, diameter_mm_3 INTEGER NOT NULL DEFAULT 0, "
    "diameter_mm_4 INTEGER NOT NULL DEFAULT 0, diameter_mm_5 INTEGER NOT NULL DEFAULT 0, "
    "diameter_mm_6 INTEGER NOT NULL DEFAULT 0, occ_tubo_1 INTEGER NOT NULL DEFAULT 0, "
    "occ_tubo_2 INTEGER NOT NULL DEFAULT 0, occ_tubo_3 INTEGER NOT NULL DEFAULT 0, "
    "occ_tubo_4 INTEGER NOT NULL DEFAULT 0, occ_tubo_5 INTEGER NOT NULL DEFAULT 0, "
    "occ_tubo_6 INTEGER NOT NULL DEFAULT 0)",
    "insert into node_pipes(code,side,diameter_mm_1) values('N1',0,110)",
    "CREATE TABLE segment_details (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT NOT NULL "
    "UNIQUE, "
    "nome TEXT, dt_master TEXT, dt_local TEXT, id_master INTEGER, segment_type INTEGER NOT NULL DEFAULT (0), "
    "numero_cav INTEGER DEFAULT (-1) NOT NULL, diameter_cm INTEGER NOT NULL DEFAULT (0), "
    "occupation INTEGER NOT NULL DEFAULT (0), status INTEGER NOT NULL DEFAULT (0), "
    "obstruction_cm INTEGER NOT NULL DEFAULT (0), proprietario INTEGER NOT NULL DEFAULT (0), "
    "posa_area INTEGER NOT NULL DEFAULT (0), diam_testa INTEGER NOT NULL DEFAULT (0), notes TEXT, "
    "notes_on_map INTEGER NOT NULL DEFAULT (0), source INTEGER NOT NULL DEFAULT (0), change_hash TEXT)",
    "insert into segment_details(code,numero_cav) values('S1',4),('S2',-1)",
    "CREATE TABLE segments (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT NOT NULL UNIQUE, "
    "dt_master TEXT, dt_local TEXT, id_master INTEGER, node_a TEXT, node_b TEXT, geom TEXT, xmin INTEGER, "
    "ymin INTEGER, xmax INTEGER, ymax INTEGER)",
    "insert into segments(code,node_a,node_b,id_master) values('S1','N1','N2',41)",
    "CREATE TABLE node_photos (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT UNIQUE NOT NULL, "
    "dt_master TEXT, dt_local TEXT, id_master INTEGER, dt_exec TEXT NOT NULL, code_node TEXT NOT NULL, "
    "geom TEXT NOT NULL, h_accuracy DOUBLE, a_x DOUBLE, a_y DOUBLE, a_z DOUBLE, azimuth DOUBLE, "
    "photo_path TEXT, altitude DOUBLE, v_accuracy DOUBLE, bin_sent integer default (0))",
    "insert into node_photos(code,dt_exec,code_node,geom,azimuth) values('P1','2023-05-06','N1','{}',12.5)",
    "CREATE TABLE net_reference (pkid integer PRIMARY KEY not null, code text not null, descr text not null, "
    "dt_load text not null)",
    "insert into net_reference values(7,'PRJ7','Progetto','2023-01-01 00:00:00')",
    "CREATE TABLE pni (pkid INTEGER PRIMARY KEY, tipo INTEGER, gid TEXT, note TEXT, tipo_rete_ INTEGER, "
    "geom blob, xmin INTEGER, ymin INTEGER, xmax INTEGER, ymax INTEGER)",
    "insert into pni(pkid,tipo,gid) values(3,2,'G3')",
    "CREATE TABLE REGIONI (pkid INTEGER PRIMARY KEY, code TEXT UNIQUE, deno TEXT)",
    "insert into REGIONI values(1,'01','PIEMONTE')",
    "CREATE TABLE PROVINCE (pkid INTEGER PRIMARY KEY, pkid_regi INTEGER, code TEXT UNIQUE, sigla TEXT "
    "UNIQUE, "
    "deno TEXT, USED integer default 0 not null)",
    "CREATE TABLE sync_metadata (dt_sync text, initial_view text, last_user text, last_pass text, "
    "remebers_pass text, photo_folder text, dwn_folder text, last_role text)",
    "insert into sync_metadata(last_user) values('mario')",
    "CREATE TABLE first_run (install_prefix text)",
    "insert into first_run values('AB12')",
};

} // namespace

// Lets createDbStructure work on three kinds of file: an empty one, one in an older layout with
// rows in it, and one where a view blocks a table. The result is read back through SQLite's own
// catalogue and compared with the expected tables and indexes above; rows are compared separately,
// since an upgrade must keep them. Several tests call createDbStructure twice, because it has to
// be repeatable: repairs tied to a new column belong to the run that adds it, while clean-up of
// rows can happen in a later run too.
class TestSchema : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

private slots:
    // Each test starts from a file without tables, so it can put an old layout or a blocking view
    // in place before it calls createDbStructure itself.
    void init() { QVERIFY(f.setUp(testutils::ModelFixture::Start::Empty)); }
    void cleanup() { f.tearDown(); }

    void newFileGetsTheWholeSchema()
    {
        QVERIFY(f.model->createDbStructure());
        QSqlDatabase& db = f.model->handle();
        QStringList expectedNames = expectedTables().keys();
        // Both lists are sorted by the same rule, which ignores letter case, so their original
        // order doesn't matter. The comparison that follows is still exact about spelling.
        std::sort(expectedNames.begin(), expectedNames.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QStringList names = tableNames(db);
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(names, expectedNames);
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it) {
            // Not sorted, so for a new file the order of the columns is checked too.
            const QStringList actual = columnsOf(db, it.key());
            QStringList expected;
            for (const QString& c : it.value())
                expected << asReported(c);
            // QVERIFY2 is used for its message: it names the table and lists the columns really
            // found.
            QVERIFY2(actual == expected, qPrintable(it.key() + ": " + actual.join(", ")));
        }
        QCOMPARE(indexSql(db), expectedIndexes);
        QCOMPARE(uniqueColumns(db, names),
                 (QStringList{"COMUNI.code", "PROVINCE.code", "PROVINCE.sigla", "REGIONI.code",
                              "node_photos.code", "nodes.code", "poi.code", "segment_details.code",
                              "segment_photos.code", "segments.code"}));
        QCOMPARE(autoincrementTables(db),
                 (QStringList{"deco_node_types", "deco_pni_RETE", "deco_pni_types", "DECO_ROUTE_PAVI",
                              "deco_route_posa", "deco_route_prop", "deco_route_status", "deco_route_types",
                              "loc_rescue", "node_photos", "nodes", "poi", "segment_details",
                              "segment_photos", "segment_pipes", "segments"}));
        // Creating the schema must not put rows into any table.
        for (const QString& table : tableNames(db))
            QCOMPARE(row(db, QString("select count(*) from %1").arg(table)).value(0).toInt(), 0);
    }

    void secondRunChangesNothing()
    {
        QVERIFY(f.model->createDbStructure());
        // The node's geometry is in the old point text, so the second run has a row to repair
        // while the schema must stay as it is. The row has no box, and its text is readable, so
        // the position comes from the text.
        QVERIFY(execAll(f.model->handle(),
                        {"insert into nodes(code,node_type,geom) values('N1',1,'POINT (1 2)')"}));
        const QStringList before = schemaDump(f.model->handle());
        QVERIFY(f.model->createDbStructure());
        QCOMPARE(schemaDump(f.model->handle()), before);
        // Non-GeoJSON geometry is a repair case, not a schema one: it was rewritten once.
        QCOMPARE(row(f.model->handle(), "select geom from nodes").value(0).toString(),
                 QString("{\"type\":\"Point\",\"coordinates\":[1.000000,2.000000]}"));
    }

    void oldFileUpgradedInPlace()
    {
        QSqlDatabase& db = f.model->handle();
        // The old tables and rows must be in place before the first call; otherwise
        // createDbStructure would make new tables and there would be nothing to upgrade.
        QVERIFY(execAll(db, oldLayout));
        QVERIFY(f.model->createDbStructure());

        // Every table and column of the current layout is there with its type, constraint and
        // default; added columns come last, in the order they are added.
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it) {
            QStringList actual = columnsOf(db, it.key()), expected;
            for (const QString& c : it.value())
                expected << asReported(c);
            // Column order is given up here, because an upgraded table can't have the order of a
            // new one. The lastNames checks below look at the order of the added columns.
            std::sort(actual.begin(), actual.end());
            std::sort(expected.begin(), expected.end());
            QVERIFY2(actual == expected, qPrintable(it.key() + ": " + actual.join(", ")));
        }
        // The names of the last n columns of a table. The text before the first space of each
        // entry is the name.
        const auto lastNames = [&](const QString& table, int n) {
            QStringList names;
            for (const QString& c : columnsOf(db, table).mid(columnsOf(db, table).size() - n))
                names << c.section(' ', 0, 0);
            return names;
        };
        QCOMPARE(lastNames("nodes", 10),
                 (QStringList{"ziv_type", "photo_ok", "notes_on_map", "num_tubi", "created", "aperto",
                              "utilizzab", "stato", "prop", "dim_poz"}));
        // The old table had six diameters and six occupations. The 16 added columns are notes,
        // numbers 7 to 9 of both families and the nine saturo columns.
        QCOMPARE(lastNames("node_pipes", 16),
                 (QStringList{"notes", "diameter_mm_7", "diameter_mm_8", "diameter_mm_9", "occ_tubo_7",
                              "occ_tubo_8", "occ_tubo_9", "saturo1", "saturo2", "saturo3", "saturo4",
                              "saturo5", "saturo6", "saturo7", "saturo8", "saturo9"}));
        QCOMPARE(lastNames("segment_details", 6), (QStringList{"fk_pavi", "sondata", "utilizzab", "fruibilit",
                                                               "numero_cav_orig", "fl_tecnologica"}));

        // Data kept, new columns at their defaults.
        QCOMPARE(row(db, "select count(*) from nodes").value(0).toInt(), 6);
        // The row was written before these columns existed, so it shows their defaults: 0, 1, NULL
        // for a column without a default, and 0.
        QCOMPARE(row(db, "select ziv_type, num_tubi, dim_poz, created from nodes where code='N1'"),
                 (QVariantList{0, 1, QVariant(), 0}));
        QCOMPARE(row(db, "select diameter_mm_1, saturo9, notes from node_pipes"),
                 (QVariantList{110, 0, QVariant()}));
        // SQLite adds a NOT NULL column just with a default that isn't NULL, and existing rows
        // take that default, here N.
        QCOMPARE(row(db, "select last_user, mapsOffline from sync_metadata"), (QVariantList{"mario", "N"}));
        QCOMPARE(row(db, "select install_prefix from first_run"), (QVariantList{"AB12"}));
        QCOMPARE(row(db, "select node_b, id_master, created from segments"), (QVariantList{"N2", 41, 0}));
        QCOMPARE(row(db, "select azimuth, m_x, angleCalc, bin_sent from node_photos"),
                 (QVariantList{12.5, QVariant(), QVariant(), 0}));
        QCOMPARE(row(db, "select descr, workmode, status, has_updates, editmode from net_reference"),
                 (QVariantList{"Progetto", 0, 0, 0, 0}));
        QCOMPARE(row(db, "select gid, data_stato from pni"), (QVariantList{"G3", QVariant()}));

        // Tube counts copied into the new column in the run that adds it.
        QCOMPARE(row(db, "select numero_cav_orig, fl_tecnologica from segment_details where code='S1'"),
                 (QVariantList{4, 0}));
        // The -1 is copied like any other count. Without the copy the value would be NULL, since
        // the new column has no default.
        QCOMPARE(row(db, "select numero_cav_orig from segment_details where code='S2'"), (QVariantList{-1}));

        // REGIONI gained USED (and its download date is forgotten); PROVINCE had it already.
        QCOMPARE(row(db, "select USED from REGIONI"), (QVariantList{0}));
        // With its date gone, REGIONI counts as never downloaded, so the next update asks for it
        // again and can fill the new USED column.
        QCOMPARE(row(db, "select count(*) from deco_updates where tablename='REGIONI'"), (QVariantList{0}));
        // PROVINCE already had USED in the old layout, so no column was added and its date stays.
        QCOMPARE(row(db, "select count(*) from deco_updates where tablename='PROVINCE'"), (QVariantList{1}));
        // PROVINCE and DECO_NODE_TYPES are left of the three. Removing the annotation type doesn't
        // make the node types forget their date.
        QCOMPARE(row(db, "select count(*) from deco_updates"), (QVariantList{2}));

        // The old annotation type is gone, other types stay.
        QCOMPARE(row(db, "select group_concat(pkid) from deco_node_types"), (QVariantList{"19"}));
        QCOMPARE(row(db, "select descr, attr1 from deco_route_types"),
                 (QVariantList{"INTERRATA", QVariant()}));

        // The one-time repairs belong to the run that adds their column: a later run keeps the
        // values written since.
        QVERIFY(execAll(db, {"update segment_details set numero_cav=9 where code='S1'",
                             "insert into deco_updates values('REGIONI','2024-01-01 00:00:00')"}));
        // Taken after the upgrade, so it shows whether a run on an up-to-date file still alters
        // the schema.
        const QStringList before = schemaDump(db);
        QVERIFY(f.model->createDbStructure());
        QCOMPARE(schemaDump(db), before);
        // The count was changed to 9 after the upgrade. Were the copy repeated, numero_cav_orig
        // would become 9 as well; it keeps the 4 from the first run.
        QCOMPARE(row(db, "select numero_cav, numero_cav_orig from segment_details where code='S1'"),
                 (QVariantList{9, 4}));
        QCOMPARE(row(db, "select count(*) from deco_updates where tablename='REGIONI'"), (QVariantList{1}));
    }

    // Each row names one node of the old layout, N1 to N6, and the geometry it must have after the
    // upgrade.
    void nodeGeometryRepair_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("geom");
        // Coordinates are passed as text with six decimals because the stored geometry is compared
        // as text: 10.25 must appear as 10.250000.
        const auto json = [](const char* x, const char* y) {
            return QVariant(QString("{\"type\":\"Point\",\"coordinates\":[%1,%2]}").arg(x, y));
        };
        // The point 10.25, 20.75 lies within the node's box from 10, 20 to 11, 21, so it is
        // trusted over the rounded corner.
        QTest::newRow("point text keeps the exact position") << "N1" << json("10.250000", "20.750000");
        QTest::newRow("GeoJSON left alone") << "N2" << json("5.500000", "6.500000");
        QTest::newRow("unreadable text: corner of the box") << "N3" << json("10.000000", "20.000000");
        // The text can be read, but 99, 99 is outside the box from 10, 20 to 11, 21, so the box
        // wins and its lower corner is used, as for text that can't be read.
        QTest::newRow("text outside its box: corner of the box") << "N4" << json("10.000000", "20.000000");
        QTest::newRow("no box, unreadable: origin") << "N5" << json("0.000000", "0.000000");
        // The node has a box from 1, 2 to 3, 4, yet a geometry isn't made up from it: NULL stays
        // NULL.
        QTest::newRow("no geometry left alone") << "N6" << QVariant();
    }

    void nodeGeometryRepair()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, geom);
        QVERIFY(execAll(f.model->handle(), oldLayout));
        QVERIFY(f.model->createDbStructure());
        const QVariant actual =
            row(f.model->handle(), "select geom from nodes where code='" + code + "'").value(0);
        // NULL and an empty text give the same toString, so whether the value is NULL is compared
        // by itself first.
        QCOMPARE(actual.isNull(), geom.isNull());
        QCOMPARE(actual.toString(), geom.toString());
        // The box is not touched.
        QCOMPARE(row(f.model->handle(), "select xmin from nodes where code='N1'"), (QVariantList{10}));
    }

    // The id is 20 in each case, so the description decides: the row goes when it is ANNOTAZIONE
    // in capitals, and a different spelling or text keeps it.
    void annotationOnlyInExactCase_data()
    {
        QTest::addColumn<QString>("descr");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("exact") << "ANNOTAZIONE" << true;
        QTest::newRow("other case") << "Annotazione" << false;
        QTest::newRow("other text") << "POZZETTO" << false;
    }

    // The first run creates the table, then the row is added, and the second run removes it or
    // leaves it. The removal therefore isn't tied to the run that creates or alters the table.
    void annotationOnlyInExactCase()
    {
        QFETCH(QString, descr);
        QFETCH(bool, deleted);
        QVERIFY(f.model->createDbStructure());
        QSqlQuery q(f.model->handle());
        QVERIFY(q.prepare("insert into deco_node_types(pkid,descr) values(20,:1)"));
        q.bindValue(":1", descr);
        QVERIFY(q.exec());
        QVERIFY(f.model->createDbStructure());
        QCOMPARE(
            row(f.model->handle(), "select count(*) from deco_node_types where pkid=20").value(0).toInt(),
            deleted ? 0 : 1);
    }

    // A first-group step that fails skips the rest of its group; the second group still runs,
    // but a file that lacks tables is not reported ready.
    void firstGroupFailure()
    {
        // A view now holds the name deco_updates, so that table can't come into being and its step
        // fails.
        QVERIFY(execAll(f.model->handle(), {"create view deco_updates as select 1 as x"}));
        QVERIFY(!f.model->createDbStructure());
        const QStringList names = tableNames(f.model->handle());
        // Both belong to the first group and come after the failed step. tableNames doesn't list
        // views, so the blocking view can't be taken for a table.
        QVERIFY(!names.contains("deco_node_types"));
        QVERIFY(!names.contains("nodes"));
        // Created by the second group, with appo_pkid near its end, so that group ran through
        // despite the failure before it. The return value is false all the same.
        QVERIFY(names.contains("segments"));
        QVERIFY(names.contains("appo_pkid"));
    }

    void secondGroupFailureStops()
    {
        // This time the name taken is that of a second-group table.
        QVERIFY(execAll(f.model->handle(), {"create view segments as select 1 as x"}));
        QVERIFY(!f.model->createDbStructure());
        const QStringList names = tableNames(f.model->handle());
        // The first group was finished before the failure and its tables remain; nothing is
        // undone. segment_details and appo_pkid come later in the second group and aren't created.
        QVERIFY(names.contains("nodes"));
        QVERIFY(names.contains("node_pipes"));
        QVERIFY(!names.contains("segment_details"));
        QVERIFY(!names.contains("appo_pkid"));
    }

    void columnHelpers()
    {
        QVERIFY(f.model->createDbStructure());
        // The column is declared as ziv_type, so the lookup ignores letter case, as SQLite does
        // for names.
        QVERIFY(f.model->existsColumn("nodes", "ZIV_TYPE"));
        QVERIFY(!f.model->existsColumn("nodes", "nope"));
        // A table that doesn't exist, or a text that isn't a table name, gives false, the same
        // answer as for a missing column.
        QVERIFY(!f.model->existsColumn("no_table", "code"));
        QVERIFY(!f.model->existsColumn("nodes); drop table nodes; --", "code"));
        // Adding a column that is already there counts as success and the given type has no
        // effect, so a caller can repeat the call.
        QVERIFY(f.model->addColumn("nodes", "ziv_type", "this type is never used"));
        QVERIFY(f.model->addColumn("poi", "extra", "TEXT"));
        QVERIFY(f.model->existsColumn("poi", "extra"));
        // The open bracket makes the statement a syntax error, so the failure has to reach the
        // caller as false.
        QVERIFY(!f.model->addColumn("poi", "bad", "NOT A TYPE ("));
        // Here the column name carries a second statement and must be refused; the check that
        // follows makes sure poi is still there.
        QVERIFY(!f.model->addColumn("poi", "x; drop table poi", "TEXT"));
        QVERIFY(tableNames(f.model->handle()).contains("poi"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_Schema.moc"
