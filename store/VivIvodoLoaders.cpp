// Map-layer loaders: fill the survey sources of the application map on its load workers.
//
// Each loader reads through its worker's own connection (WorkDbContext) and never through
// the main one, and builds its GEOS readers per call on the worker's thread. Geometries come
// from the process-wide factory of the source's precision model and SRID: GEOS counts a
// factory's geometries without synchronisation, and these are made on a worker and dropped on
// the GUI thread, so the factory must be one that is never freed.
// Rows that cannot be turned into a feature are skipped and logged; nothing is thrown out
// of a loader.

#include "VivIvodo.h"

#include "Feature.h"
#include "GPoint3d.h"
#include "GeometryText.h"
#include "KpxException.h"
#include "MetadataDescriptor.h"
#include "RecordLifeCycle.h"
#include "SharedGeometryFactory.h"
#include "Source.h"
#include "StoreLog.h"
#include "SurveyCodes.h"
#include "WorkDbContext.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/Point.h>
#include <geos/io/WKBReader.h>
#include <geos/util/GEOSException.h>
#include <limits>
#include <memory>
#include <vector>

using geos::geom::Envelope;
using geos::geom::Geometry;

namespace {

// The gap between 1.0 and the next double, about 2.2e-16. loadPhotos uses it as a test for zero,
// not as a tolerance in map units.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

QString errorOn(const char* loader, const QString& text)
{
    return QStringLiteral("Error on %1: %2").arg(QLatin1String(loader), text);
}

// The worker's connection, or an error text when the context is not a usable one. The lease keeps the
// connection as it is for the whole load: declare it before the load's statements.
QSqlDatabase* workerDb(const WorkDbContext::Lease& lease, const char* loader, QString& errorText)
{
    // A null return comes with errorText filled in, so the loaders can simply return false.
    if (!lease.context()) {
        errorText = errorOn(loader, QStringLiteral("no database context"));
        return nullptr;
    }
    if (!lease.db()) {
        errorText = errorOn(loader, QStringLiteral("database connection not open"));
        return nullptr;
    }
    return lease.db();
}

int settingInt(kpx::Source* source, const char* name)
{
    // A setting the descriptor does not name, or one beyond the end of the values, reads as 0. The
    // index has to be checked against both, since settings may hold fewer entries than the
    // descriptor.
    const int at = source->settingsDescriptor.indexOf(QLatin1String(name));
    if (at < 0 || at >= source->settings.size())
        return 0;
    return source->settings.at(at).toInt();
}

// One read transaction on the worker's connection for the whole of a load. A statement run on its
// own locks and unlocks the database file and looks for a journal each time, which costs more than
// reading the row itself when a load reads thousands of rows one by one; one transaction also
// makes the rows of a load a consistent picture while the GUI thread writes. The database is
// write-ahead journaled, so a writer never waits for a load, however long it reads.
class ReadTransaction
{
public:
    // If the transaction cannot be started, open stays false and the load goes on without one,
    // each statement then standing on its own.
    explicit ReadTransaction(QSqlDatabase& db) : db(db), open(db.transaction()) {}
    ~ReadTransaction()
    {
        // Runs on each way out of a loader, early returns included. If the commit fails, the
        // rollback keeps the connection from staying inside a transaction after the load.
        if (open && !db.commit())
            db.rollback();
    }
    // A copy would end the same transaction a second time, so copying is ruled out.
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    // Held by reference: the connection has to outlive this object, which is why the loaders
    // declare their lease earlier.
    QSqlDatabase& db;
    bool open;
};

// Prepared row statements of one loader call, with the first error they met.
class RowReader
{
public:
    explicit RowReader(QSqlDatabase& db) : db(db) {}
    bool prepare(QSqlQuery& q, const QString& sql)
    {
        // A default-built QSqlQuery belongs to the application's default connection. Replacing it
        // ties the statement to the worker's connection, which the loaders must use.
        q = QSqlQuery(db);
        // Rows are only stepped through once, so Qt need not cache them. The flag has to be set
        // before the statement is executed.
        q.setForwardOnly(true);
        if (q.prepare(sql))
            return true;
        note(q);
        return false;
    }
    // Executes the statement for one key; true when a row is positioned.
    bool fetch(QSqlQuery& q, const QVariant& key)
    {
        q.bindValue(0, key);
        if (!q.exec()) {
            // False stands both for a key without a row and for a failed statement. Callers skip
            // the row either way; the noted error is what makes the load fail at its end.
            note(q);
            return false;
        }
        return q.next();
    }
    void note(const QSqlQuery& q)
    {
        // The first error text is kept and later ones do not overwrite it.
        if (error.isEmpty())
            error = q.lastError().text();
    }
    QSqlDatabase& db;
    QString error;
};

// The ids of the layer inside the envelope, each once, in ascending order: rows are then read in
// the order the table stores them, each page of the table once, rather than all over the file.
void searchIds(const SpatialIndex& index, int layer, const Envelope& envelope, std::vector<int>& ids)
{
    index.search(layer, envelope, ids);
    // unique removes only equal neighbours, so the sort must come first: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Adds a feature with its values; a feature the source refuses (wrong geometry type, an id
// reported twice) is dropped with a log line.
void addFeature(kpx::Source* source, int id, std::unique_ptr<Geometry> geometry,
                const QVector<QVariant>& values, const char* loader)
{
    if (!geometry)
        return;
    // Checked while the unique_ptr still owns the geometry, so a skipped one is freed on return.
    if (geometry->getGeometryTypeId() != source->geomType()) {
        qCWarning(lcStore) << loader << "row" << id << "skipped: geometry type"
                           << geometry->getGeometryTypeId();
        return;
    }
    // Ownership leaves the unique_ptr here. From now on the geometry is reached through the
    // feature, and the refusal path below has to free both by hand.
    Geometry* raw = geometry.release();
    kpx::Feature* feature = source->createFeature(id, raw);
    // The values are set before the feature is handed to the source, so it is complete when it
    // arrives there.
    feature->values = values;
    try {
        source->addFeature(feature);
    } catch (const kpx::KpxException& e) {
        qCWarning(lcStore) << loader << "row" << id << "skipped:" << e.what();
        // The pointer is cleared before the feature is deleted, so the delete of raw below is the
        // one place that frees the geometry.
        feature->geometry = nullptr;
        delete feature;
        delete raw;
    }
}

std::unique_ptr<Geometry> readWkb(geos::io::WKBReader& reader, const QVariant& blob, int id,
                                  const char* loader)
{
    // The local copy keeps the bytes alive while the reader works on the raw pointer.
    const QByteArray bytes = blob.toByteArray();
    if (bytes.isEmpty()) {
        qCWarning(lcStore) << loader << "row" << id << "skipped: no geometry";
        return nullptr;
    }
    // Both handlers log the row and fall through to the null return, so one bad blob costs one
    // feature and not the layer. The second handler takes standard exceptions that do not come
    // from GEOS.
    try {
        return reader.read(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    } catch (const geos::util::GEOSException& e) {
        qCWarning(lcStore) << loader << "row" << id << "skipped:" << e.what();
    } catch (const std::exception& e) {
        qCWarning(lcStore) << loader << "row" << id << "skipped:" << e.what();
    }
    return nullptr;
}

} // namespace

const geos::geom::GeometryFactory* VivIvodo::sourceFactory(const kpx::Source* source)
{
    // The source's own factory serves only as a pattern: the geometries are built by the shared
    // factory with the same precision model and SRID.
    const geos::geom::GeometryFactory* map = source->getGeometryFactory();
    return kpx::sharedGeometryFactory(*map->getPrecisionModel(), map->getSRID());
}

// ---------------------------------------------------------------- nodes

bool VivIvodo::loadNodes(kpx::WorkerThreadContextBase* context, kpx::Source* source, const Envelope& envelope,
                         QString& errorText)
{
    const char* const loader = "VivIvodo::loadNodes";
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    const int theme = themeStore.nodeTheme;
    // With another theme the load ends as a success before clearFeatures, so the source keeps the
    // features it has.
    if (theme != SurveyCodes::NodeThemeTypes && theme != SurveyCodes::NodeThemeModes)
        return true;
    const int themeAt = source->attributeDescriptor.indexOf("theme");
    const int notesAt = source->attributeDescriptor.indexOf("notes");
    const int notesMode = settingInt(source, "notes_mode");
    const int filter = settingInt(source, "filter");

    ReadTransaction transaction(*db); // before the statements, which end first
    RowReader rows(*db);
    QSqlQuery row;
    QSqlQuery photos;
    // The two statements agree in their first eight columns and differ in the ninth: ziv_type for
    // the types theme, code for the modes theme. The loop reads by position, so a change of
    // columns must be made in both.
    bool prepared = rows.prepare(row, theme == SurveyCodes::NodeThemeTypes
                                          ? "select pkid,geom,notes,notes_on_map,id_master,node_type,nome,"
                                            "source,ziv_type from nodes where pkid=:1"
                                          : "select pkid,geom,notes,notes_on_map,id_master,node_type,nome,"
                                            "source,code from nodes where pkid=:1");
    // Only the modes theme needs photo counts, so the second statement is not prepared for the
    // types theme.
    if (prepared && theme == SurveyCodes::NodeThemeModes)
        prepared = rows.prepare(photos, "select count(*) from node_photos where code_node=:1");
    if (!prepared) {
        errorText = errorOn(loader, rows.error);
        return false;
    }

    // Cleared only once the statements are prepared, so a load that cannot start leaves the
    // previous features in place.
    source->clearFeatures(true);
    std::vector<int> ids;
    searchIds(spatialIndex, SurveyCodes::IndexNodes, envelope, ids);
    const geos::geom::GeometryFactory* factory = sourceFactory(source);
    for (int id : ids) {
        // The index may give an id that has no row in the table; such an id is passed over without
        // a log line.
        if (!rows.fetch(row, id))
            continue;
        const int pkid = row.value(0).toInt();
        const QString geom = row.value(1).toString();
        const QString notes = row.value(2).toString();
        const int notesOnMap = row.value(3).toInt();
        const int nodeType = row.value(5).toInt();
        const QVariant nome = row.value(6);
        const int rowSource = row.value(7).toInt();
        const QVariant last = row.value(8);
        // The columns were copied above because finish drops the row. It also resets the statement
        // for the next id.
        row.finish();
        // Deleted nodes can still have a row in the table, so they are left out here and not by
        // the query.
        if (rowSource == RecordLifeCycle::Deleted)
            continue;
        const bool building =
            nodeType == SurveyCodes::NodeBuilding || nodeType == SurveyCodes::NodePointOfInterest;
        if (filter == SurveyCodes::NodeFilterNoBuildings && building)
            continue;
        // Keeps buildings and points of interest whose nome, read as a number, is at least 8. Text
        // that is no whole number converts to 0 and is skipped: " 12 " stays, while "7" and "12A"
        // go.
        if (filter == SurveyCodes::NodeFilterUnitsFromEight) {
            if (!building)
                continue;
            if (nome.isNull() || nome.toString().trimmed().toLongLong() < 8)
                continue;
        }
        // Under this filter only the four listed node types are kept.
        if (filter == SurveyCodes::NodeFilterSites && nodeType != SurveyCodes::NodeCabinet &&
            nodeType != SurveyCodes::NodeBts && nodeType != SurveyCodes::NodePacPal &&
            nodeType != SurveyCodes::NodeExchange)
            continue;

        // A node whose text holds no point is skipped rather than drawn somewhere else.
        GPoint3d p(std::nan(""), std::nan(""), 0);
        // The point starts as NaN and not as 0, so the test below can tell a text without a point
        // from a real coordinate of 0.
        p.fromGeoJsonPoint(geom);
        if (std::isnan(p.x) || std::isnan(p.y)) {
            qCWarning(lcStore) << loader << "row" << pkid << "skipped: no point";
            continue;
        }

        // This value stands for a project node under the modes theme; the branches below replace
        // it in the other cases.
        int value = SurveyCodes::ModeFromProject;
        if (theme == SurveyCodes::NodeThemeTypes) {
            // ziv_type overrides the node type: 1 shows as a manhole, 2 or more as a chamber, and
            // 0 or null leaves the node's own type.
            const int ziv = last.toInt();
            value = ziv == 1 ? int(SurveyCodes::ThemeZivManhole)
                             : (ziv > 1 ? int(SurveyCodes::ThemeZivChamber) : nodeType);
        } else if (rowSource != RecordLifeCycle::FromProject) {
            // Only nodes that did not come from the project are looked up in node_photos, by their
            // code. If the count fails, the node stays "without photo" and the noted error fails
            // the load at the end.
            value = SurveyCodes::ModeChangedWithoutPhoto;
            if (rows.fetch(photos, last.toString()) && photos.value(0).toInt() > 0)
                value = SurveyCodes::ModeChangedWithPhoto;
            // Resets the count statement, which is used again for the next changed node.
            photos.finish();
        }
        QVector<QVariant> values;
        kpx::MetadataDescriptor::setValue(values, themeAt, value);
        // The note is shown when the layer's notes_mode is 1 or the row itself asks for it;
        // otherwise an empty text is stored.
        kpx::MetadataDescriptor::setValue(values, notesAt,
                                          (notesMode == 1 || notesOnMap > 0) ? notes : QString(""));
        addFeature(source, pkid,
                   std::unique_ptr<Geometry>(factory->createPoint(geos::geom::Coordinate(p.x, p.y))), values,
                   loader);
    }
    // A database error in one row does not stop the loop, but it makes the whole load report
    // failure, with the features read so far left in the source. Rows skipped for their geometry
    // do not count as errors.
    if (!rows.error.isEmpty()) {
        errorText = errorOn(loader, rows.error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- segments

bool VivIvodo::loadRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                          const Envelope& envelope, QString& errorText)
{
    const char* const loader = "VivIvodo::loadRoutes";
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    const int theme = themeStore.routeTheme;
    // The column each route theme reads, in theme order.
    static const char* const lastColumn[] = {"b.posa_area", "b.status", "b.code"};
    // This test also guards the index into lastColumn below. The array has one entry per theme, so
    // a theme added to the range needs its column there as well.
    if (theme < SurveyCodes::RouteThemeTypes || theme > SurveyCodes::RouteThemeModes)
        return true;
    const int themeAt = source->attributeDescriptor.indexOf("theme");
    const int notesAt = source->attributeDescriptor.indexOf("notes");
    const int notesMode = settingInt(source, "notes_mode");
    const int filter = settingInt(source, "filter");
    // Read once, so the whole load is filtered under one work mode even if it changes meanwhile.
    const int workMode = currentWorkMode;

    ReadTransaction transaction(*db);
    RowReader rows(*db);
    QSqlQuery row;
    QSqlQuery photos;
    // The geometry comes from segments and the attributes from segment_details, joined by code.
    // The ninth column depends on the theme; it is spliced in because a column name cannot be
    // bound, and comes from the fixed array above.
    bool prepared = rows.prepare(row, QString("select a.pkid,a.geom,b.notes,b.notes_on_map,b.proprietario,"
                                              "b.segment_type,b.source,b.fl_tecnologica,%1 from segments a,"
                                              "segment_details b where a.pkid=:1 and a.code=b.code")
                                          .arg(lastColumn[theme]));
    if (prepared && theme == SurveyCodes::RouteThemeModes)
        prepared = rows.prepare(photos, "select count(*) from segment_photos where code_segment=:1");
    if (!prepared) {
        errorText = errorOn(loader, rows.error);
        return false;
    }

    // As in loadNodes, the old features go only after the statements have been prepared.
    source->clearFeatures(true);
    std::vector<int> ids;
    searchIds(spatialIndex, SurveyCodes::IndexSegments, envelope, ids);
    const geos::geom::GeometryFactory& factory = *sourceFactory(source);
    for (int id : ids) {
        if (!rows.fetch(row, id))
            continue;
        const int pkid = row.value(0).toInt();
        const QString geom = row.value(1).toString();
        const QString notes = row.value(2).toString();
        const int notesOnMap = row.value(3).toInt();
        const int owner = row.value(4).toInt();
        const int type = row.value(5).toInt();
        const int rowSource = row.value(6).toInt();
        const int tecno = row.value(7).toInt();
        const QVariant last = row.value(8);
        row.finish();
        if (rowSource == RecordLifeCycle::Deleted)
            continue;
        // Leaves buried network segments of owner 1 and nothing else.
        if (filter == SurveyCodes::RouteFilterPublic &&
            !(type == SurveyCodes::SegmentBuriedNetwork && owner == 1))
            continue;
        // Drops feeders and both ED types, aerial network of owners 1 to 4, and buried network of
        // owners 1, 2 and 4. Buried network of owner 3 therefore stays, as do both networks with
        // owner 0, which is also how a null owner reads.
        if (filter == SurveyCodes::RouteFilterCadastre) {
            if (type == SurveyCodes::SegmentFeeder || type == SurveyCodes::SegmentEdAerial ||
                type == SurveyCodes::SegmentEdBuried)
                continue;
            if (type == SurveyCodes::SegmentAerialNetwork && owner >= 1 && owner <= 4)
                continue;
            if (type == SurveyCodes::SegmentBuriedNetwork && (owner == 1 || owner == 2 || owner == 4))
                continue;
        }
        // In work mode 0 a project segment is shown only if it is buried network of owner 2.
        // Segments from another source pass whatever their type.
        if (workMode == 0 && rowSource == RecordLifeCycle::FromProject &&
            !(type == SurveyCodes::SegmentBuriedNetwork && owner == 2))
            continue;

        QString wkt;
        // No projections are passed, unlike in mapGetDescriptionRoutes: the map gets the
        // coordinates as stored, and no length in metres is needed here.
        if (!convGeoJsonMultilinestring2Wkt(geom, wkt, nullptr, nullptr, nullptr)) {
            qCDebug(lcStore) << "OOPS something gone wrong" << loader << pkid;
            continue;
        }
        std::unique_ptr<Geometry> g;
        // The parser throws on malformed text. Catching it inside the loop skips this segment and
        // lets the rest load.
        try {
            g = geometrytext::readWkt(factory, wkt.toStdString());
        } catch (const geos::util::GEOSException& e) {
            qCWarning(lcStore) << loader << "row" << pkid << "skipped:" << e.what();
            continue;
        }

        // Under the types theme this default stands for segments that are neither aerial nor
        // buried network.
        int value = type;
        if (theme == SurveyCodes::RouteThemeTypes) {
            // Owner 2 is tested first and wins over the other attributes. An aerial segment of
            // owner 1 with posa_area 3 shows as "with laying" and with 0 as plain aerial; a buried
            // one counts as technological only with owner 1 and fl_tecnologica above 0.
            if (type == SurveyCodes::SegmentAerialNetwork)
                value = owner == 2 ? SurveyCodes::ThemeAerialZiv
                                   : (last.toInt() != 0 ? SurveyCodes::ThemeAerialWithLaying
                                                        : SurveyCodes::ThemeAerial);
            else if (type == SurveyCodes::SegmentBuriedNetwork)
                value = owner == 2 ? SurveyCodes::ThemeBuriedZiv
                                   : ((owner == 1 && tecno > 0) ? SurveyCodes::ThemeBuriedPublicTechnological
                                                                : SurveyCodes::ThemeBuried);
        } else if (theme == SurveyCodes::RouteThemePassability) {
            // The status column is the theme value itself; a null status reads as 0.
            value = last.toInt();
        } else {
            value = SurveyCodes::ModeFromProject;
            // Same rule as for nodes, with the photos counted in segment_photos by the segment's
            // code, which is the ninth column under this theme.
            if (rowSource != RecordLifeCycle::FromProject) {
                value = SurveyCodes::ModeChangedWithoutPhoto;
                if (rows.fetch(photos, last.toString()) && photos.value(0).toInt() > 0)
                    value = SurveyCodes::ModeChangedWithPhoto;
                photos.finish();
            }
        }
        QVector<QVariant> values;
        kpx::MetadataDescriptor::setValue(values, themeAt, value);
        kpx::MetadataDescriptor::setValue(values, notesAt,
                                          (notesMode == 1 || notesOnMap > 0) ? notes : QString(""));
        addFeature(source, pkid, std::move(g), values, loader);
    }
    // As in loadNodes, a database error met on the way is reported only after the remaining rows
    // have been tried.
    if (!rows.error.isEmpty()) {
        errorText = errorOn(loader, rows.error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- network plan and parcels

namespace {

// Loads the WKB rows "select pkid,geom[,tipo] from <table> where pkid=:1" of the ids the
// index finds; themeOf turns the third column into the "theme" value when given.
bool loadWkbLayer(SpatialIndex& index, int layer, QSqlDatabase& db, kpx::Source* source,
                  const geos::geom::GeometryFactory* factory, const Envelope& envelope, const QString& sql,
                  const char* loader, const std::function<int(const QVariant&)>& themeOf, QString& errorText)
{
    // Declared before the statement, so the statement is destroyed first and the commit finds no
    // open select.
    ReadTransaction transaction(db);
    RowReader rows(db);
    QSqlQuery row;
    // A failed prepare returns before clearFeatures, so the previous features stay.
    if (!rows.prepare(row, sql)) {
        errorText = errorOn(loader, rows.error);
        return false;
    }
    const int themeAt = source->attributeDescriptor.indexOf("theme");
    source->clearFeatures(true);
    std::vector<int> ids;
    searchIds(index, layer, envelope, ids);
    // The reader builds its geometries with the given factory, so that factory has to outlive them
    // and must be the shared one from sourceFactory.
    geos::io::WKBReader reader(*factory);
    for (int id : ids) {
        if (!rows.fetch(row, id))
            continue;
        const int pkid = row.value(0).toInt();
        const QVariant blob = row.value(1);
        // The third column is read only when themeOf is given, as the statements used without it
        // select just two columns.
        const QVariant kind = themeOf ? row.value(2) : QVariant();
        row.finish();
        std::unique_ptr<Geometry> g = readWkb(reader, blob, pkid, loader);
        // readWkb has already logged the reason, so nothing more is said here.
        if (!g)
            continue;
        QVector<QVariant> values;
        // Without themeOf the feature is added with an empty list of values.
        if (themeOf)
            kpx::MetadataDescriptor::setValue(values, themeAt, themeOf(kind));
        addFeature(source, pkid, std::move(g), values, loader);
    }
    if (!rows.error.isEmpty()) {
        errorText = errorOn(loader, rows.error);
        return false;
    }
    return true;
}

} // namespace

bool VivIvodo::loadPniRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                             const Envelope& envelope, QString& errorText)
{
    const char* const loader = "VivIvodo::loadPniRoutes";
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    // The network classes, looked up on this worker's own connection.
    static const struct
    {
        // Matched with LIKE against the whole description: with % on both sides the words may
        // stand anywhere, without it the text must match in full. So "RETE ED" does not also catch
        // "RETE ED AEREA".
        const char* pattern;
        int theme;
    } patterns[] = {{"%TELECOM PRIMARIA%", SurveyCodes::PlanTelecomPrimary},
                    {"%TELECOM SECONDARIA%", SurveyCodes::PlanTelecomSecondary},
                    {"RETE TECNOLOGICA", SurveyCodes::PlanTechnological},
                    {"RETE TELECOM", SurveyCodes::PlanTelecom},
                    {"RETE ED", SurveyCodes::PlanEdBuried},
                    {"RETE ED AEREA", SurveyCodes::PlanEdAerial},
                    {"%WIND%", SurveyCodes::PlanWind}};
    // Indexed by theme value, so PlanEdAerial must stay the highest theme in the table above; a
    // higher one would write past the end.
    int classId[SurveyCodes::PlanEdAerial + 1] = {};
    {
        // The inner block ends this query before loadWkbLayer opens its transaction on the same
        // connection.
        QSqlQuery q(*db);
        q.setForwardOnly(true);
        if (!q.prepare("SELECT pkid FROM deco_pni_types where descr like :1")) {
            errorText = errorOn(loader, q.lastError().text());
            return false;
        }
        for (const auto& p : patterns) {
            // The statement is prepared once and run again with each pattern.
            q.bindValue(0, QString::fromLatin1(p.pattern));
            if (!q.exec()) {
                errorText = errorOn(loader, q.lastError().text());
                return false;
            }
            // One pkid is kept per class, that of the first row found; a further description
            // matching the same pattern is not tied to this class.
            classId[p.theme] = q.next() ? q.value(0).toInt() : 0;
            q.finish();
        }
    }
    // The array is captured by value, so the function carries its own copy of the ids.
    const auto themeOf = [classId](const QVariant& tipo) {
        const int t = tipo.toInt();
        // Classes are tried in ascending order and the first with the row's tipo wins. If "RETE
        // ED" has pkid 5, tipo 5 gives PlanEdBuried; a tipo that no class holds gives PlanUnknown.
        for (int c = SurveyCodes::PlanTelecomPrimary; c <= SurveyCodes::PlanEdAerial; ++c) {
            if (classId[c] == t)
                return c;
        }
        // The cast keeps both returns of the lambda of type int; with two different types its
        // return type could not be deduced.
        return int(SurveyCodes::PlanUnknown);
    };
    // tipo must stay the third column, since that is the one loadWkbLayer hands to themeOf.
    return loadWkbLayer(spatialIndex, SurveyCodes::IndexPlanRoutes, *db, source, sourceFactory(source),
                        envelope, "select pkid,geom,tipo from pni where pkid=:1", loader, themeOf, errorText);
}

bool VivIvodo::loadPniPlanimetria(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                                  const Envelope& envelope, QString& errorText)
{
    const char* const loader = "VivIvodo::loadPniPlanimetria";
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    // The null themeOf matches the two-column statement: plan drawings get no theme value.
    return loadWkbLayer(spatialIndex, SurveyCodes::IndexPlanDrawings, *db, source, sourceFactory(source),
                        envelope, "select pkid,geom from pni_planimetria where pkid=:1", loader, nullptr,
                        errorText);
}

bool VivIvodo::loadParcels(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                           const Envelope& envelope, QString& errorText)
{
    const char* const loader = "VivIvodo::loadParcels";
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    // Parcels are loaded like the plan drawings, with geometry only and no theme.
    return loadWkbLayer(spatialIndex, SurveyCodes::IndexParcels, *db, source, sourceFactory(source), envelope,
                        "select pkid,geom from parcels where pkid=:1", loader, nullptr, errorText);
}

// ---------------------------------------------------------------- photos

bool VivIvodo::loadPhotos(kpx::WorkerThreadContextBase* context, kpx::Source* source, const char* table,
                          const char* loader, QString& errorText)
{
    // Unlike the other loaders, this one clears first, so a load that then fails leaves the layer
    // empty.
    source->clearFeatures(true);
    const WorkDbContext::Lease lease(context);
    QSqlDatabase* db = workerDb(lease, loader, errorText);
    if (!db)
        return false;
    QSqlQuery q(*db);
    q.setForwardOnly(true);
    // One statement reads the whole table, with no index search and no lookup per row, so no
    // transaction is opened around it. The table name is spliced in and comes from the two short
    // loaders below.
    if (!q.prepare(
            QString("select pkid,code,geom,angleCalc,h_accuracy,v_accuracy from %1 where geom is not null")
                .arg(QLatin1String(table))) ||
        !q.exec()) {
        errorText = errorOn(loader, q.lastError().text());
        return false;
    }
    // Set only after the statement has run, so a failed query leaves the earlier loadseq in the
    // settings.
    kpx::MetadataDescriptor::setValue(source->settings, source->settingsDescriptor.indexOf("loadseq"),
                                      getPhotosChanged());
    const int codeAt = source->attributeDescriptor.indexOf("code");
    const int themeAt = source->attributeDescriptor.indexOf("theme");
    const geos::geom::GeometryFactory* factory = sourceFactory(source);
    while (q.next()) {
        const int pkid = q.value(0).toInt();
        // A photo counts as a point when both accuracies are zero; null reads as 0 and so counts
        // too. One accuracy other than zero makes it directional.
        const bool pointPhoto =
            std::fabs(q.value(4).toDouble()) <= kEpsilon && std::fabs(q.value(5).toDouble()) <= kEpsilon;
        GPoint3d p(0, 0, 0);
        p.fromGeoJsonPoint(q.value(2).toString());
        // The point starts at the origin, so a text that gives no position is dropped here, and so
        // is a photo lying exactly on 0, 0.
        if (p.squaredDistance(GPoint3d(0, 0, 0)) <= kEpsilon)
            continue;
        // For a point photo the end equals the start. The line then has no length, but both kinds
        // of photo share one geometry type, which addFeature requires.
        double x2 = p.x;
        double y2 = p.y;
        if (!pointPhoto) {
            // A compass bearing turned into a mathematical angle.
            double a = 360.0 - q.value(3).toDouble() + 90.0;
            // Bearings run clockwise from north, angles counter-clockwise from east. Bearing 0
            // gives 450 and then 90, which is up; 270 gives 180, which is left; 90 gives 360,
            // which is not reduced but points right just as 0 does.
            if (a > 360.0)
                a -= 360.0;
            // The factor is pi / 180, as cos and sin take radians.
            a *= 0.017453292519943295;
            // The line ends 10 map units from the photo in the direction it was taken, so its
            // length carries no information.
            x2 = p.x + 10.0 * std::cos(a);
            y2 = p.y + 10.0 * std::sin(a);
        }
        auto coords = std::make_unique<geos::geom::CoordinateArraySequence>();
        coords->add(geos::geom::Coordinate(p.x, p.y));
        coords->add(geos::geom::Coordinate(x2, y2));
        // The coordinate sequence is moved into the line, so coords must not be used after this.
        std::unique_ptr<Geometry> line(factory->createLineString(std::move(coords)));
        QVector<QVariant> values;
        kpx::MetadataDescriptor::setValue(values, codeAt, q.value(1).toString());
        kpx::MetadataDescriptor::setValue(
            values, themeAt, int(pointPhoto ? SurveyCodes::PhotoPoint : SurveyCodes::PhotoDirectional));
        addFeature(source, pkid, std::move(line), values, loader);
    }
    // next returns false at the end of the rows and on an error alike, so the error has to be
    // checked once the loop is over.
    if (q.lastError().isValid()) {
        errorText = errorOn(loader, q.lastError().text());
        return false;
    }
    return true;
}

bool VivIvodo::loadPhotosNodes(kpx::WorkerThreadContextBase* context, kpx::Source* source, const Envelope&,
                               QString& errorText)
{
    // The envelope is left unnamed because it is not used: the photos of the whole table are
    // loaded, whatever part of the map is in view.
    return loadPhotos(context, source, "node_photos", "VivIvodo::loadPhotosNodes", errorText);
}

bool VivIvodo::loadPhotosRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source, const Envelope&,
                                QString& errorText)
{
    // Same path as for node photos, over segment_photos and again without regard to the envelope.
    return loadPhotos(context, source, "segment_photos", "VivIvodo::loadPhotosRoutes", errorText);
}
