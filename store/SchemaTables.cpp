/*
 * Holds the local SQLite schema as data: table names with the CREATE TABLE and CREATE INDEX texts
 * that belong to them. Helpers write the parts that several tables share (lookup tables, photo
 * tables, numbered column families, the integer box), and build() puts the list together. all()
 * builds it on first use and find() searches that same list, so callers share one unchanging copy.
 * Nothing here runs SQL. No statement declares a foreign key, so SQLite neither checks nor removes
 * the rows that depend on another table's row.
 */
#include "SchemaTables.h"

namespace {

// The extra text goes straight behind the last column, so it must be empty or begin with a comma,
// like ", attr1 TEXT" for deco_route_types.
QString lookupTable(const QString& name, const QString& extra = QString())
{
    return QString("CREATE TABLE %1 (pkid integer PRIMARY KEY AUTOINCREMENT NOT NULL, descr TEXT NOT NULL%2)")
        .arg(name, extra);
}

// Nine columns of one family: name1 ... name9, each with the same declaration.
QString family(const QString& prefix, const QString& decl)
{
    QStringList cols;
    for (int i = 1; i <= 9; ++i)
        cols << QString("%1%2 %3").arg(prefix).arg(i).arg(decl);
    // Joined without a comma at either end, so the caller writes the ", " around it. With the
    // prefix "saturo" the result runs from saturo1 to saturo9; a prefix that wants an underscore
    // before the number brings it along, as "diameter_mm_" does for diameter_mm_1.
    return cols.join(", ");
}

// The two photo tables differ in their name and in the column that links to the owner, so a column
// changed here changes in both. bin_sent starts at 0, which RecordLifeCycle counts as "not sent":
// a row inserted without a mark is taken for a file still to be transferred.
QString photoTable(const QString& name, const QString& linkColumn)
{
    return QString(
               "CREATE TABLE %1 (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT UNIQUE NOT NULL, "
               "dt_master TEXT, dt_local TEXT, id_master INTEGER, dt_exec TEXT NOT NULL, "
               "%2 TEXT NOT NULL, geom TEXT NOT NULL, h_accuracy DOUBLE, a_x DOUBLE, a_y DOUBLE, "
               "a_z DOUBLE, m_x DOUBLE, m_y DOUBLE, m_z DOUBLE, angleCalc DOUBLE, azimuth DOUBLE, "
               "photo_path TEXT, altitude DOUBLE, v_accuracy DOUBLE, bin_sent integer default (0))")
        .arg(name, linkColumn);
}

// These columns allow NULL and have no default. The users wrap the text in QString because two
// plain character pointers cannot be joined with +.
const char* box = "xmin INTEGER, ymin INTEGER, xmax INTEGER, ymax INTEGER";

// Each name is typed again inside its statements and nothing derives one from the other: a table
// renamed in one place must be renamed in the rest, or find() returns a statement that creates
// something else.
QVector<SchemaTables::Table> build()
{
    QVector<SchemaTables::Table> t;
    // One row per table name. NOT NULL is spelled out because SQLite lets NULL into a primary key
    // that is not an integer.
    t.append({"deco_updates",
              "CREATE TABLE deco_updates (tablename TEXT PRIMARY KEY NOT NULL, dt_update TEXT NOT NULL)",
              {}});
    t.append({"deco_node_types", lookupTable("deco_node_types"), {}});
    t.append({"deco_route_types", lookupTable("deco_route_types", ", attr1 TEXT"), {}});
    t.append({"DECO_ROUTE_PAVI", lookupTable("DECO_ROUTE_PAVI"), {}});
    t.append({"deco_route_prop", lookupTable("deco_route_prop"), {}});
    t.append({"deco_route_posa", lookupTable("deco_route_posa"), {}});
    t.append({"deco_route_status", lookupTable("deco_route_status"), {}});
    t.append({"deco_pni_types", lookupTable("deco_pni_types"), {}});
    t.append({"deco_pni_RETE", lookupTable("deco_pni_RETE"), {}});
    // No key and no UNIQUE column, so the table accepts the same row twice. The index serves
    // searches by file size, as the one on loc_rescue does.
    t.append({"rescue",
              "CREATE TABLE rescue (project INTEGER, tbl INTEGER, code TEXT, ntt TEXT, dt_exec TEXT, "
              "filesize INTEGER)",
              {"CREATE INDEX rescue_ix1 on rescue(filesize)"}});
    // done starts at 0, while bin_sent has no default and is NULL until something sets it; a
    // condition on bin_sent has to allow for that.
    t.append(
        {"loc_rescue",
         "CREATE TABLE loc_rescue (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, fpath TEXT, fname TEXT, "
         "filesize INTEGER, dt1 TEXT, dt2 TEXT, bin_sent INTEGER, done INTEGER NOT NULL DEFAULT 0)",
         {"CREATE INDEX loc_rescue_ix1 on loc_rescue(filesize)"}});
    // ServerRecordWriter replaces a node by deleting and inserting it, so its pkid changes while
    // its code stays. AUTOINCREMENT keeps SQLite from giving out a pkid again that an earlier row
    // had. id_master may be NULL, and the writer reads NULL and 0 alike as "not known to the
    // server".
    t.append(
        {"nodes",
         "CREATE TABLE nodes (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT UNIQUE NOT NULL, "
         "nome TEXT, indirizzo TEXT, civico TEXT, dt_master TEXT, dt_local TEXT, id_master INTEGER, "
         "node_type INTEGER NOT NULL, ziv_type INTEGER NOT NULL DEFAULT 0, "
         "photo_ok INTEGER NOT NULL DEFAULT 0, node_schema INTEGER NOT NULL DEFAULT 0, "
         "lunghezza_cm INTEGER NOT NULL DEFAULT 0, altezza_cm INTEGER NOT NULL DEFAULT 0, "
         "profondita_cm INTEGER NOT NULL DEFAULT 0, diameter_cm INTEGER NOT NULL DEFAULT 0, "
         "obstructed INTEGER NOT NULL DEFAULT 0, num_tubi INTEGER NOT NULL DEFAULT 1, notes TEXT, "
         "notes_on_map INTEGER NOT NULL DEFAULT 0, source INTEGER NOT NULL DEFAULT (0), "
         "created INTEGER NOT NULL DEFAULT (0), geom TEXT, " +
             QString(box) +
             ", aperto INTEGER NOT NULL DEFAULT (0), utilizzab INTEGER NOT NULL DEFAULT (0), stato TEXT, "
             "prop INTEGER NOT NULL DEFAULT (0), dim_poz TEXT)",
         {"CREATE UNIQUE INDEX nodes_uk1 on nodes(code)"}});
    // The unique index on code and side is what makes the writer's "insert or replace" replace a
    // side instead of adding a second row for it. The three families give 27 columns, and the
    // writer lists them one by one, so a change of the family size must be made there too.
    t.append({"node_pipes",
              "CREATE TABLE node_pipes (code TEXT NOT NULL, side integer NOT NULL DEFAULT 0, "
              "num_tubi INTEGER NOT NULL DEFAULT 1, " +
                  family("diameter_mm_", "INTEGER NOT NULL DEFAULT 0") + ", " +
                  family("occ_tubo_", "INTEGER NOT NULL DEFAULT 0") + ", " +
                  family("saturo", "INTEGER NOT NULL DEFAULT 0") + ", notes TEXT)",
              {"CREATE UNIQUE INDEX node_pipes_uk1 on node_pipes(code,side)"}});
    // node_a and node_b hold node codes as plain text, and the two further indexes serve the
    // search for the segments that meet at a node.
    t.append(
        {"segments",
         "CREATE TABLE segments (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT NOT NULL UNIQUE, "
         "dt_master TEXT, dt_local TEXT, id_master INTEGER, node_a TEXT, node_b TEXT, geom TEXT, " +
             QString(box) + ", created INTEGER NOT NULL DEFAULT (0))",
         {"CREATE UNIQUE INDEX segments_uk1 on segments(code)",
          "CREATE INDEX segments_node_a ON segments (node_a)",
          "CREATE INDEX segments_node_b ON segments (node_b)"}});
    // The UNIQUE code lets the writer use "insert or ignore" for a placeholder row and "insert or
    // replace" for the server's details. The defaults matter to it: a placeholder names just three
    // columns and takes source 0 from here, with id_master and dt_master left NULL.
    t.append({"segment_details",
              "CREATE TABLE segment_details (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
              "code TEXT NOT NULL UNIQUE, nome TEXT, dt_master TEXT, dt_local TEXT, id_master INTEGER, "
              "segment_type INTEGER NOT NULL DEFAULT (0), numero_cav INTEGER DEFAULT (-1) NOT NULL, "
              "numero_cav_orig INTEGER NULL, diameter_cm INTEGER NOT NULL DEFAULT (0), "
              "occupation INTEGER NOT NULL DEFAULT (0), status INTEGER NOT NULL DEFAULT (0), "
              "obstruction_cm INTEGER NOT NULL DEFAULT (0), proprietario INTEGER NOT NULL DEFAULT (0), "
              "posa_area INTEGER NOT NULL DEFAULT (0), diam_testa INTEGER NOT NULL DEFAULT (0), notes TEXT, "
              "notes_on_map INTEGER NOT NULL DEFAULT (0), source INTEGER NOT NULL DEFAULT (0), "
              "change_hash TEXT, fk_pavi INTEGER NOT NULL DEFAULT (0), sondata INTEGER NOT NULL DEFAULT (0), "
              "utilizzab INTEGER NOT NULL DEFAULT (0), fruibilit TEXT, "
              "fl_tecnologica INTEGER NOT NULL DEFAULT (0))",
              {"CREATE UNIQUE INDEX segment_details_uk1 on segment_details(code)"}});
    // The writer's upsert names (code,pipe) as its conflict target, and SQLite refuses such a
    // statement when no unique index covers exactly those columns. Dropping this index would stop
    // the segment details from being stored.
    t.append(
        {"segment_pipes",
         "CREATE TABLE segment_pipes (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT NOT NULL, "
         "pipe INTEGER NOT NULL, diameter_cm INTEGER NOT NULL DEFAULT (0), "
         "occupation INTEGER NOT NULL DEFAULT (0))",
         {"CREATE UNIQUE INDEX segment_pipes_uk1 on segment_pipes(code,pipe)"}});
    // The photo's own code is unique, while code_node is indexed without UNIQUE because one node
    // can have several photos.
    t.append({"node_photos",
              photoTable("node_photos", "code_node"),
              {"CREATE UNIQUE INDEX node_photos_uk1 on node_photos(code)",
               "CREATE INDEX node_photos_node on node_photos(code_node)"}});
    t.append({"segment_photos",
              photoTable("segment_photos", "code_segment"),
              {"CREATE UNIQUE INDEX segment_photos_uk1 on segment_photos(code)",
               "CREATE INDEX segment_photos_segment on segment_photos(code_segment)"}});
    // pkid has no AUTOINCREMENT, and the index on code is a plain one, so uniqueness rests on pkid
    // alone.
    t.append({"net_reference",
              "CREATE TABLE net_reference (pkid integer PRIMARY KEY not null, code text not null, "
              "descr text not null, dt_load text not null, workmode integer not null default 0, "
              "status integer not null default 0, has_updates integer not null default 0, "
              "editmode integer not null default 0)",
              {"CREATE INDEX net_reference_ux1 on net_reference(code)"}});
    // Spells out its own box columns because they are NOT NULL here: an insert without a box
    // fails, unlike one into nodes or segments.
    t.append({"poi",
              "CREATE TABLE poi (pkid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, code TEXT NOT NULL UNIQUE, "
              "dt_master TEXT, dt_local TEXT, id_master INTEGER, descr TEXT, note TEXT, geom text not null, "
              "xmin INTEGER not null, ymin INTEGER not null, xmax INTEGER not null, ymax INTEGER not null)",
              {"CREATE UNIQUE INDEX poi_uk1 on poi(code)"}});
    t.append({"sync_metadata",
              "CREATE TABLE sync_metadata (dt_sync text, initial_view text, last_user text, last_pass text, "
              "remebers_pass text, photo_folder text, dwn_folder text, last_role text, "
              "mapsOffline TEXT NOT NULL DEFAULT 'N', last_fun text)",
              {}});
    t.append({"first_run", "CREATE TABLE first_run (install_prefix text)", {}});
    t.append({"REGIONI",
              "CREATE TABLE REGIONI (pkid INTEGER PRIMARY KEY, code TEXT UNIQUE, deno TEXT, "
              "USED integer default 0 not null)",
              {}});
    t.append({"PROVINCE",
              "CREATE TABLE PROVINCE (pkid INTEGER PRIMARY KEY, pkid_regi INTEGER, code TEXT UNIQUE, "
              "sigla TEXT UNIQUE, deno TEXT, USED integer default 0 not null)",
              {}});
    t.append({"COMUNI",
              "CREATE TABLE COMUNI (pkid_regi INTEGER, pkid_prov INTEGER, pkid INTEGER PRIMARY KEY, "
              "code TEXT UNIQUE, deno TEXT, deno_alt TEXT, code_fisc TEXT)",
              {}});
    t.append({"GROUPS", "CREATE TABLE GROUPS (groupid TEXT PRIMARY KEY, descr TEXT)", {}});
    t.append({"USER_FUN", "CREATE TABLE USER_FUN (funid TEXT PRIMARY KEY, descr TEXT)", {}});
    t.append({"pni_head",
              "CREATE TABLE pni_head (pkid INTEGER PRIMARY KEY, pkid_reference INTEGER, dt_load TEXT)",
              {}});
    // geom is a blob here and in the tables below that have one, whereas the survey tables above
    // keep it as text. In this table it may be NULL; pni_area and those after it demand it.
    t.append(
        {"pni",
         "CREATE TABLE pni (pkid INTEGER PRIMARY KEY, tipo INTEGER, gid TEXT, note TEXT, data_stato TEXT, "
         "tipo_rete_ INTEGER, geom blob, " +
             QString(box) + ")",
         {}});
    t.append({"pni_area",
              "CREATE TABLE pni_area (pkid INTEGER NOT NULL PRIMARY KEY, gid TEXT, geom blob not null, " +
                  QString(box) + ")",
              {}});
    t.append(
        {"pni_civici",
         "CREATE TABLE pni_civici (pkid INTEGER NOT NULL PRIMARY KEY, name TEXT null, ebw_frazio TEXT null, "
         "ebw_comune TEXT null, ebw_fis_na TEXT null, ebw_codice TEXT null, ebw_tipolo TEXT null, "
         "ebw_region TEXT null, ebw_numero INTEGER null, ebw_indiri TEXT null, ebw_partic TEXT null, "
         "type TEXT null, ebw_provin TEXT null, address_nu TEXT null, ebw_totale INTEGER null, "
         "nome TEXT null, cognome TEXT null, telefono TEXT null, mail TEXT null, note TEXT null, "
         "tot_ui INTEGER null, geom blob not null, " +
             QString(box) + ")",
         {}});
    t.append({"pni_planimetria",
              "CREATE TABLE pni_planimetria (pkid INTEGER NOT NULL PRIMARY KEY, type TEXT null, "
              "descriptio TEXT null, geom blob not null, " +
                  QString(box) + ")",
              {}});
    t.append({"parcels",
              "CREATE TABLE parcels (pkid INTEGER NOT NULL PRIMARY KEY, comune TEXT not null, "
              "sezione TEXT not null, foglio TEXT not null, numero TEXT not null, geom blob not null, " +
                  QString(box) + ", asked INTEGER default 0 not null)",
              {}});
    // Several rows may share one pkid_par, and the index makes them quick to find together.
    t.append({"owners",
              "CREATE TABLE owners (pkid INTEGER NOT NULL PRIMARY KEY, pkid_par INTEGER NOT NULL, "
              "percentage DOUBLE NULL, cf TEXT NULL, name TEXT NULL, sub TEXT NULL, type TEXT NULL)",
              {"CREATE INDEX owners_part on owners(pkid_par)"}});
    t.append({"appo_pkid", "CREATE TABLE appo_pkid (pkid INTEGER NOT NULL PRIMARY KEY)", {}});
    return t;
}

} // namespace

const QVector<SchemaTables::Table>& SchemaTables::all()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    // It then stays unchanged until the program ends, so the pointers find() hands out remain
    // valid.
    static const QVector<Table> tables = build();
    return tables;
}

const SchemaTables::Table* SchemaTables::find(const QString& name)
{
    // A linear search is enough for a list this short. The comparison respects case:
    // "deco_route_pavi" does not find DECO_ROUTE_PAVI, although SQLite itself would treat the two
    // as the same table.
    for (const Table& table : all()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}
