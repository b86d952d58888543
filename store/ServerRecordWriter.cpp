/*
 * Stores the nodes, segments and segment details that come in a server reply, inside one
 * savepoint. Each write method looks for a row of the same code, leaves it alone when it is a
 * local change to be kept, and otherwise replaces it. Changes to the spatial index are only
 * collected meanwhile, because the rows can still be undone. commit() releases the savepoint, then
 * brings the index up to date and tells the model to reload; a writer destroyed without it rolls
 * its rows back. After a write that returned Failed the caller must not commit, since part of that
 * record may already be written.
 */
#include "ServerRecordWriter.h"

#include "DbErrorLog.h"
#include "GRect2d.h"
#include "KnownNames.h"
#include "RecordLifeCycle.h"
#include "RecordSql.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A text column that is stored as it comes: never NULL.
QVariant plainText(const QString& text)
{
    // Qt binds a null QString as SQL NULL, so a null text is swapped for an empty one that is not
    // null.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The server id decides whose time counts: with one, the server's stamp is converted, and a text
// that is no valid time becomes NULL; with id 0 the record is the device's own and gets now.
QVariant stampOrNow(int idMaster, const QString& serverStamp, const QString& now)
{
    return idMaster != 0 ? RecordSql::storedStamp(serverStamp) : QVariant(now);
}

// The integer box the segment writers store for a MultiLineString text; 0, 0, 0, 0 when it has none.
RecordLifeCycle::IntBox lineBox(const QString& geom)
{
    // Text that is empty or cannot be parsed gives the default box. Otherwise rectBox rounds
    // outwards: x from 10.2 to 12.7 becomes 10 to 13, so the integer box still encloses the line.
    GRect2d rect;
    if (geom.isEmpty() || !rect.fromGeoJsonMultilinestring(geom))
        return RecordLifeCycle::IntBox();
    return RecordLifeCycle::rectBox(rect.xmin, rect.ymin, rect.xmax, rect.ymax);
}

// One prepared statement, bound by position and run again for every record.
class Statement
{
public:
    // A statement that cannot be prepared is not reported here. The first run() returns false and
    // error() then gives the reason. Forward-only has to be set before prepare() to take effect.
    Statement(const QSqlDatabase& db, const char* sql) : q(db)
    {
        q.setForwardOnly(true);
        prepared = q.prepare(QLatin1String(sql));
    }

    bool run(std::initializer_list<QVariant> values)
    {
        if (!prepared)
            return false;
        // Values go to the ? marks by position, so their order in the list must match the column
        // order in the SQL exactly; a swap of two integer columns would go unnoticed.
        int i = 0;
        for (const QVariant& v : values)
            q.bindValue(i++, v);
        return q.exec();
    }
    // Ends a read so that its statement does not stay open in the transaction.
    void done() { q.finish(); }
    QString error() const { return q.lastError().text(); }

    QSqlQuery q;

private:
    bool prepared = false;
};

} // namespace

// Prepared once per writer, on first use.
struct ServerRecordWriter::Statements
{
    explicit Statements(const QSqlDatabase& db) : db(db) {}

    // The SQL counts only on the first call for a slot; later calls get the statement already
    // prepared. A slot must therefore belong to one SQL text.
    Statement& get(std::unique_ptr<Statement>& slot, const char* sql)
    {
        if (!slot)
            slot.reset(new Statement(db, sql));
        return *slot;
    }

    // Declared before the statements so that it is destroyed after them.
    QSqlDatabase db;
    std::unique_ptr<Statement> nodeFind, nodeDelete, nodeInsert, nodePipe, nodeGeom;
    std::unique_ptr<Statement> segmentFind, segmentDelete, segmentInsert, detailPlaceholder;
    std::unique_ptr<Statement> detailFind, detailInsert, segmentPipe;
};

void ServerRecordWriter::IndexChanges::replace(int oldId)
{
    // A row written earlier in the same reply never reached the index: drop it from the additions.
    const auto at = addedAt.find(oldId);
    // Example: a reply holds one node twice and the index knows it as 7. The first write stores it
    // as 41, giving removed 7 and added 41. The second stores it as 42: 41 is set to 0 in the
    // additions and 42 is appended, while removed stays at 7. The entry is blanked, not erased,
    // because erasing would shift the positions kept in addedAt.
    if (at != addedAt.end()) {
        added[at.value()].id = 0;
        addedAt.erase(at);
        return;
    }
    removed.push_back(oldId);
}

void ServerRecordWriter::IndexChanges::add(const IndexBox& box)
{
    // The size before the append is the position the new box is about to take, so this line must
    // come first.
    addedAt.insert(box.id, added.size());
    added.push_back(box);
}

ServerRecordWriter::ServerRecordWriter(VivIvodo& model, const QString& caller, bool keepLocalChanges)
    : model(model), caller(caller), keepLocalChanges(keepLocalChanges), gate(model.connectionGate()),
      db(model.db), savepoint(db), statements(new Statements(db))
{
    // The object exists even when the savepoint could not be opened; the write methods test
    // isOpen() and return Failed.
    if (!savepoint.isOpen())
        logDbError(lcStore, caller, savepoint.lastErrorText());
}

ServerRecordWriter::~ServerRecordWriter()
{
    // The statements end before the transaction is undone, and both before the connection is let go.
    statements.reset();
    savepoint.rollback();
}

// Tells whether a row of this code can exist, to spare a lookup per record when a table starts out
// empty, as in a first download. The table is examined once, before this writer's first insert
// into it. From then on an empty table can hold just the codes noted by wrote(); leaving one out
// would make a repeated code break the UNIQUE rule on insert.
bool ServerRecordWriter::mayHold(KnownCodes& known, const char* table, const QString& code)
{
    if (known.table == KnownCodes::Unknown) {
        QSqlQuery q(db);
        // A query that fails counts as "filled", which costs a lookup for each record but cannot
        // miss an existing row.
        const bool empty = q.exec(QString("select exists(select 1 from %1)").arg(QLatin1String(table))) &&
                           q.next() && q.value(0).toInt() == 0;
        known.table = empty ? KnownCodes::Empty : KnownCodes::Filled;
    }
    return known.table == KnownCodes::Filled || known.written.contains(code);
}

void ServerRecordWriter::wrote(KnownCodes& known, const QString& code)
{
    // For a filled table the codes are not collected, since mayHold() answers true there anyway.
    if (known.table == KnownCodes::Empty)
        known.written.insert(code);
}

bool ServerRecordWriter::pendingHere(const QVariant& idMaster) const
{
    // Ask this only about a row that was found: the QVariant of a row that does not exist is null
    // as well and would pass for a local change. That is why the callers test oldPkid or next()
    // first.
    return keepLocalChanges && (idMaster.isNull() || idMaster.toLongLong() == 0);
}

// Logs and reports, but undoes nothing. If the insert fails after the delete, the old row stays
// deleted inside the savepoint until the rollback.
ServerRecordWriter::Outcome ServerRecordWriter::fail(const char* operation, const QString& error)
{
    logDbError(lcStore, operation, error);
    return Failed;
}

ServerRecordWriter::Outcome ServerRecordWriter::writeNode(const ServerNode& node)
{
    if (!isOpen())
        return Failed;
    // "nan" and "inf" read as numbers, but such a point has no JSON text and no box: stored, it would
    // make every later upload of the nodes unreadable for the server. Only this node is left out, so
    // that a server that keeps sending it does not stop every synchronisation.
    if (!node.position.hasFiniteXY()) {
        qCWarning(lcStore).noquote() << caller << "left out node" << node.code
                                     << "whose position is not a finite point";
        return Refused;
    }
    Statements& s = *statements;
    int oldPkid = 0;
    QVariant oldIdMaster;
    // The old pkid is needed later to take the node out of the index, the server id to tell
    // whether the row is a local change.
    if (mayHold(nodeCodes, "nodes", node.code)) {
        Statement& find = s.get(s.nodeFind, "select pkid,id_master from nodes where code=?");
        if (!find.run({node.code}))
            return fail("VivIvodo::createNode", find.error());
        if (find.q.next()) {
            oldPkid = find.q.value(0).toInt();
            oldIdMaster = find.q.value(1);
        }
        find.done();
    }
    // Decided before the first write, so a kept node leaves nothing to undo.
    if (oldPkid > 0 && pendingHere(oldIdMaster)) {
        qCInfo(lcStore).noquote() << caller << "kept the local change of node" << node.code;
        return Kept;
    }
    if (oldPkid > 0) {
        Statement& del = s.get(s.nodeDelete, "delete from nodes where code=?");
        if (!del.run({node.code}))
            return fail("VivIvodo::createNode", del.error());
    }

    // The row createNode inserts, with the attributes saveNode writes over it. A negative source
    // asks for the change rule, which leaves the new row's 1 as it is.
    const bool fromDevice = node.idMaster == 0;
    // Read once, so that dt_local and dt_master of a device record are identical. For a server
    // record it stays null and is not used.
    const QString now = fromDevice ? RecordSql::localNow() : QString();
    const RecordLifeCycle::IntBox box = RecordLifeCycle::pointBox(node.position.x, node.position.y);
    Statement& insert =
        s.get(s.nodeInsert,
              "insert into nodes(code,node_type,node_schema,lunghezza_cm,altezza_cm,profondita_cm,"
              "diameter_cm,obstructed,notes,nome,indirizzo,civico,ziv_type,photo_ok,notes_on_map,aperto,"
              "utilizzab,stato,prop,dim_poz,geom,xmin,ymin,xmax,ymax,dt_local,dt_master,id_master,source,"
              "created) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Columns left out fall back to the table's defaults, so num_tubi of a replaced node is 1
    // again. id_master is stored as 0 for a device record, and pendingHere() treats that like
    // NULL.
    if (!insert.run({node.code,
                     node.nodeType,
                     node.nodeSchema,
                     node.lunghezza,
                     node.altezza,
                     node.profondita,
                     node.diameter,
                     node.obstructed,
                     plainText(node.notes),
                     plainText(node.nome),
                     plainText(node.indirizzo),
                     plainText(node.civico),
                     node.zivType,
                     node.photoOk,
                     node.notesOnMap,
                     node.aperto,
                     node.utilizzab,
                     RecordSql::nullIfEmpty(node.stato),
                     node.prop,
                     RecordSql::nullIfEmpty(node.dimPoz),
                     node.position.toGeoJson(),
                     box.xmin,
                     box.ymin,
                     box.xmax,
                     box.ymax,
                     stampOrNow(node.idMaster, node.dtLocal, now),
                     stampOrNow(node.idMaster, node.dtMaster, now),
                     node.idMaster,
                     node.source >= 0 ? node.source : int(RecordLifeCycle::Added),
                     fromDevice ? 1 : 0}))
        return fail("VivIvodo::createNode", insert.error());
    // Must be read before the pipes are inserted: the SQLite driver asks the connection for its
    // latest row id, and an insert into node_pipes would change the answer.
    const int newPkid = insert.q.lastInsertId().toInt();

    // One row per side, and an existing row of that side is replaced whole. Sides the record does
    // not mention keep their rows, because the delete above touches nodes alone.
    for (const ServerNodePipe& p : node.pipes) {
        Statement& pipe =
            s.get(s.nodePipe,
                  "insert or replace into node_pipes(code,side,num_tubi,"
                  "diameter_mm_1,diameter_mm_2,diameter_mm_3,diameter_mm_4,diameter_mm_5,diameter_mm_6,"
                  "diameter_mm_7,diameter_mm_8,diameter_mm_9,occ_tubo_1,occ_tubo_2,occ_tubo_3,occ_tubo_4,"
                  "occ_tubo_5,occ_tubo_6,occ_tubo_7,occ_tubo_8,occ_tubo_9,saturo1,saturo2,saturo3,saturo4,"
                  "saturo5,saturo6,saturo7,saturo8,saturo9,notes)"
                  " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Nine values are read from each array, one for each numbered column.
        const int* d = p.diameter;
        const int* o = p.occupation;
        const int* t = p.saturo;
        if (!pipe.run({node.code,
                       p.side,
                       p.numTubi,
                       d[0],
                       d[1],
                       d[2],
                       d[3],
                       d[4],
                       d[5],
                       d[6],
                       d[7],
                       d[8],
                       o[0],
                       o[1],
                       o[2],
                       o[3],
                       o[4],
                       o[5],
                       o[6],
                       o[7],
                       o[8],
                       t[0],
                       t[1],
                       t[2],
                       t[3],
                       t[4],
                       t[5],
                       t[6],
                       t[7],
                       t[8],
                       RecordSql::nullIfEmpty(p.notes)}))
            return fail("VivIvodo::saveNodeTubi", pipe.error());
    }

    // Codes and index changes are noted only now, when no step can fail any more, so a failed node
    // leaves no trace in them.
    wrote(nodeCodes, node.code);
    if (oldPkid > 0)
        nodeIndex.replace(oldPkid);
    // The index box reaches one unit to each side of the point, x 100.4 giving 99.4 to 101.4,
    // whereas the row stores the rounded box, 100 to 101. The test for a positive id matters
    // because 0 marks a dropped addition.
    if (newPkid > 0)
        nodeIndex.add(IndexBox{newPkid, node.position.x - 1.0, node.position.y - 1.0, node.position.x + 1.0,
                               node.position.y + 1.0});
    nodesWritten = true;
    return Written;
}

// Follows the same path as writeNode(), but also makes sure that a details row exists. The details
// of a replaced segment are not deleted with it.
ServerRecordWriter::Outcome ServerRecordWriter::writeSegment(const ServerSegment& segment)
{
    if (!isOpen())
        return Failed;
    Statements& s = *statements;
    int oldPkid = 0;
    QVariant oldIdMaster;
    if (mayHold(segmentCodes, "segments", segment.code)) {
        Statement& find = s.get(s.segmentFind, "select pkid,id_master from segments where code=?");
        if (!find.run({segment.code}))
            return fail("VivIvodo::createSegment", find.error());
        if (find.q.next()) {
            oldPkid = find.q.value(0).toInt();
            oldIdMaster = find.q.value(1);
        }
        find.done();
    }
    if (oldPkid > 0 && pendingHere(oldIdMaster)) {
        qCInfo(lcStore).noquote() << caller << "kept the local change of segment" << segment.code;
        return Kept;
    }
    if (oldPkid > 0) {
        Statement& del = s.get(s.segmentDelete, "delete from segments where code=?");
        if (!del.run({segment.code}))
            return fail("VivIvodo::createSegment", del.error());
    }

    const QString now = segment.idMaster == 0 ? RecordSql::localNow() : QString();
    // A box that came with the segment saves parsing its geometry text again.
    const RecordLifeCycle::IntBox box =
        segment.boxKnown
            ? RecordLifeCycle::rectBox(segment.box.xmin, segment.box.ymin, segment.box.xmax, segment.box.ymax)
            : lineBox(segment.geom);
    Statement& insert =
        s.get(s.segmentInsert, "insert into segments(code,geom,xmin,ymin,xmax,ymax,dt_local,"
                               "dt_master,id_master,node_a,node_b) values(?,?,?,?,?,?,?,?,?,?,?)");
    // A null geometry is stored as NULL and an empty one as empty text, while the two node codes
    // are never NULL.
    if (!insert.run({segment.code,
                     segment.geom.isNull() ? QVariant(QVariant::String) : QVariant(segment.geom), box.xmin,
                     box.ymin, box.xmax, box.ymax, stampOrNow(segment.idMaster, segment.dtLocal, now),
                     stampOrNow(segment.idMaster, segment.dtMaster, now), segment.idMaster,
                     plainText(segment.nodeA), plainText(segment.nodeB)}))
        return fail("VivIvodo::createSegment", insert.error());
    // Read before the details row is inserted, since that insert can change the connection's
    // latest row id.
    const int newPkid = insert.q.lastInsertId().toInt();
    // A segment always has its details row; an existing one stays as it is.
    Statement& details =
        s.get(s.detailPlaceholder,
              "insert or ignore into segment_details(code,dt_local,numero_cav) values(?,datetime('now'),-1)");
    // The columns left out are what writeSegmentDetail() recognises a placeholder by: id_master
    // and dt_master NULL, source 0. Giving this row a source or a server date would make it pass
    // for a local change, and the server's details would then be turned away.
    if (!details.run({segment.code}))
        return fail("VivIvodo::createSegment", details.error());

    wrote(segmentCodes, segment.code);
    if (oldPkid > 0)
        segmentIndex.replace(oldPkid);
    // Unlike a node, a segment is indexed with the same rounded box its row holds.
    if (newPkid > 0)
        segmentIndex.add(
            IndexBox{newPkid, double(box.xmin), double(box.ymin), double(box.xmax), double(box.ymax)});
    return Written;
}

// Needs no old pkid, as details are not in the spatial index. The row is therefore looked up only
// when local changes are to be kept; otherwise the insert replaces whatever has this code.
ServerRecordWriter::Outcome ServerRecordWriter::writeSegmentDetail(const ServerSegmentDetail& detail)
{
    if (!isOpen())
        return Failed;
    Statements& s = *statements;
    if (keepLocalChanges) {
        Statement& find =
            s.get(s.detailFind, "select pkid,id_master,source,dt_master from segment_details where code=?");
        if (!find.run({detail.code}))
            return fail("VivIvodo::createSegmentDetail", find.error());
        // The decision is put in a flag so that the read is ended before either way out.
        bool keep = false;
        if (find.q.next()) {
            // The row the segment download adds for a segment without details (no server id, source
            // 0, never dated by the server) holds no local change: the server's details replace it.
            const QVariant idMaster = find.q.value(1);
            const bool placeholder =
                idMaster.isNull() && find.q.value(2).toInt() == 0 && find.q.value(3).isNull();
            // With no server id and no server date, source 0 is a placeholder and is replaced,
            // while source 2, an edit on the device, is kept. A server id of 0 is never a
            // placeholder, because that test asks for NULL.
            keep = pendingHere(idMaster) && !placeholder;
        }
        find.done();
        if (keep) {
            qCInfo(lcStore).noquote() << caller << "kept the local change of segment details" << detail.code;
            return Kept;
        }
    }

    // The row createSegmentDetail inserts in place of the old one, with the attributes
    // saveSegmentDetails writes over it; a negative source asks for the change rule, which turns the
    // new row's 0 into 2.
    const QString now = detail.idMaster == 0 ? RecordSql::localNow() : QString();
    Statement& insert = s.get(
        s.detailInsert,
        "insert or replace into segment_details(code,dt_local,dt_master,id_master,change_hash,segment_type,"
        "diameter_cm,occupation,status,obstruction_cm,notes,proprietario,posa_area,diam_testa,numero_cav,"
        "nome,"
        "source,notes_on_map,fk_pavi,sondata,utilizzab,fruibilit,numero_cav_orig,fl_tecnologica)"
        " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The replaced row is deleted by SQLite and the new one gets a fresh pkid, so nothing should
    // hold on to the pkid of a details row across a download.
    if (!insert.run({detail.code,
                     stampOrNow(detail.idMaster, detail.dtLocal, now),
                     stampOrNow(detail.idMaster, detail.dtMaster, now),
                     detail.idMaster,
                     plainText(detail.changeHash),
                     detail.segmentType,
                     detail.diameter,
                     detail.occupation,
                     detail.status,
                     detail.obstruction,
                     plainText(detail.notes),
                     detail.proprietario,
                     detail.posaArea,
                     detail.diamTesta,
                     detail.numeroCav,
                     plainText(detail.nome),
                     detail.source >= 0 ? detail.source : int(RecordLifeCycle::Modified),
                     detail.notesOnMap,
                     detail.fkPavi,
                     detail.sondata,
                     detail.utilizzab,
                     RecordSql::nullIfEmpty(detail.fruibilit),
                     detail.numeroCavOrig,
                     detail.flTecnologica}))
        return fail("VivIvodo::createSegmentDetail", insert.error());

    // Pipes the record does not mention stay as they are.
    for (const ServerSegmentPipe& p : detail.pipes) {
        // An existing pipe is updated in place and keeps its pkid.
        Statement& pipe =
            s.get(s.segmentPipe, "insert into segment_pipes(diameter_cm,occupation,code,pipe)"
                                 " values(?,?,?,?) on conflict(code,pipe) do update set"
                                 " diameter_cm=excluded.diameter_cm,occupation=excluded.occupation");
        if (!pipe.run({p.diameter, p.occupation, detail.code, p.pipe}))
            return fail("VivIvodo::saveSegmentPipe", pipe.error());
    }
    detailsWritten = true;
    return Written;
}

// Reads on the writer's own connection, so it also sees nodes written here and not yet committed.
// An unknown code, a failed query and a closed writer all give an empty text; only the failed
// query is logged here.
QString ServerRecordWriter::nodeGeom(const QString& code)
{
    if (!isOpen())
        return QString();
    Statement& find = statements->get(statements->nodeGeom, "select geom from nodes where code=?");
    QString geom;
    if (find.run({code})) {
        while (find.q.next())
            geom = find.q.value(0).toString();
    } else {
        logDbError(lcStore, "VivIvodo::getNodeGeom", find.error());
    }
    find.done();
    return geom;
}

bool ServerRecordWriter::pendingPhotoCodes(VivIvodo& model, const QString& table, QSet<QString>& codes)
{
    static const char* const operation = "ServerRecordWriter::pendingPhotoCodes";
    // A table name cannot be bound as a parameter and goes into the SQL text, so only the name
    // KnownNames returns for it is used.
    const QString known = KnownNames::photoTable(table);
    if (known.isEmpty()) {
        qCWarning(lcStore) << operation << "unknown table" << table;
        return false;
    }
    VivIvodo::StoreLocker lock(&model, operation);
    QSqlQuery q(model.db);
    q.setForwardOnly(true);
    if (!q.exec(QString("select code from %1 where %2").arg(known, RecordLifeCycle::pendingCondition()))) {
        logDbError(lcStore, operation, q);
        return false;
    }
    // The caller's set is left untouched until the query has run. When reading breaks off later it
    // is partly filled, so use it only if the result is true.
    codes.clear();
    while (q.next())
        codes.insert(q.value(0).toString());
    // next() returns false both at the end and on an error; without this test a broken read would
    // pass for a complete list, and pending photos would be missing from it.
    if (q.lastError().isValid()) {
        logDbError(lcStore, operation, q);
        return false;
    }
    return true;
}

bool ServerRecordWriter::commit()
{
    // A second call reports success again without applying the index changes twice.
    if (committed)
        return true;
    // The prepared statements have to end before the savepoint does. No record can be written
    // after this point.
    statements.reset();
    if (!savepoint.release()) {
        logDbError(lcStore, caller, savepoint.lastErrorText());
        // The rows are undone and the index has not been touched yet, so the two still agree.
        savepoint.rollback();
        return false;
    }
    committed = true;

    // The index follows the committed rows, in the order they were written. A layer that was empty
    // (a project's first download) takes them all at once, which packs its tree.
    {
        VivIvodo::StoreLocker lock(&model, caller);
        for (int layer : {SurveyCodes::IndexNodes, SurveyCodes::IndexSegments}) {
            const IndexChanges& changes = layer == SurveyCodes::IndexNodes ? nodeIndex : segmentIndex;
            SpatialIndex& index = model.spatialIndex;
            // Bulk loading needs an empty layer and nothing to remove. A code repeated within a
            // first download still qualifies: its earlier row never reached the index, so it is
            // only blanked to id 0 and skipped below.
            if (changes.removed.empty() && index.layerCount(layer) == 0 && !changes.added.empty()) {
                std::vector<SpatialIndex::Item> items;
                items.reserve(changes.added.size());
                for (const IndexBox& b : changes.added) {
                    if (b.id != 0)
                        items.push_back(SpatialIndex::Item{b.id, b.xmin, b.ymin, b.xmax, b.ymax});
                }
                index.loadLayer(layer, items);
                continue;
            }
            // Old entries go first, then the new boxes come in under their new ids. Without the
            // removal the index would keep pointing at rows that are gone.
            for (int id : changes.removed)
                index.remove(layer, id);
            for (const IndexBox& b : changes.added) {
                if (b.id != 0)
                    index.insert(layer, b.id, b.xmin, b.ymin, b.xmax, b.ymax);
            }
        }
    }
    // Reached after the block above has let go of the store lock, so a slot that runs directly on
    // the signal is not called under it. A commit that wrote only segments updates the index but
    // sets neither flag and sends no signal.
    if (nodesWritten)
        model.nodesNeedReload = true;
    if (detailsWritten)
        model.routesNeedReload = true;
    if (nodesWritten || detailsWritten)
        emit model.mapNeedRelead();
    return true;
}
