// Map-layer loaders on a real survey database, through a worker connection: theme values,
// filters, notes, geometries, rows that cannot be drawn, and error reports.
#include "Feature.h"
#include "GPoint3d.h"
#include "GisMapNotifications.h"
#include "ModelFixture.h"
#include "Source.h"
#include "SourceBag.h"
#include "WorkDbContext.h"

#include <QtTest>
#include <geos/geom/Coordinate.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/io/WKBWriter.h>
#include <geos/io/WKTReader.h>
#include <sstream>

using geos::geom::Envelope;
using Loader = bool (VivIvodo::*)(kpx::WorkerThreadContextBase*, kpx::Source*, const Envelope&, QString&);

namespace {

// The corner order is min x, max x, min y, max y, as a GEOS Envelope takes it. The box reaches a
// billion units each way, so tests that use it select by table content and not by position.
const Envelope everywhere(-1e9, 1e9, -1e9, 1e9);

// Gives the geometry text that nodes and photos hold in their geom column. The z value is passed
// as 0 because these tests compare x and y alone.
QString point(double x, double y)
{
    return GPoint3d(x, y, 0).toGeoJson();
}

// Builds a multi-line of one part with two points. Chained arg calls fill the lowest marker still
// left, so the calls must stay in the order x1, y1, x2, y2.
QString line(double x1, double y1, double x2, double y2)
{
    return QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4]]]}")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2);
}

// Turns readable WKT into the binary form that the plan and parcel tables hold, whereas nodes and
// segments hold GeoJSON text. WKT that cannot be parsed makes the reader throw, so callers pass
// well-formed text.
QByteArray wkb(const QString& wkt)
{
    // Declared before the geometry so that it is destroyed after it: a GEOS geometry keeps
    // referring to the factory that made it.
    auto factory = geos::geom::GeometryFactory::create();
    geos::io::WKTReader reader(*factory);
    std::unique_ptr<geos::geom::Geometry> g = reader.read(wkt.toStdString());
    std::ostringstream out;
    geos::io::WKBWriter().write(*g, out);
    const std::string bytes = out.str();
    // The length is passed explicitly because WKB contains zero bytes (a coordinate of 0 is eight
    // of them), and a plain C string would end at the first one.
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace

// Tests write rows with SQL through the fixture, run one loader over the worker connection into a
// map source, then compare the features of that source with what the rows should give. Feature ids
// are the pkid values of the rows, which is how a test finds its feature again. Tests that call a
// loader directly instead of through load() must take and release the source lock themselves.
class TestVivIvodoLoaders : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;
    // Lent to the source bag as a raw pointer. It and owner stand before bag because members are
    // destroyed in reverse order, so both outlive the bag that points to them.
    geos::geom::GeometryFactory::Ptr factory = geos::geom::GeometryFactory::create();
    kpx::GisMapNotifications owner;
    // Built anew for each test row, so no feature or setting of one row can be seen by the next.
    std::unique_ptr<kpx::SourceBag> bag;
    // Stands in for the map worker: it has its own connection to the same database file, apart
    // from the one the model writes with.
    std::unique_ptr<WorkDbContext> context;

    // Creates a layer whose attribute names fix the positions in each feature's value list. The
    // geomType numbers used here agree with the GEOS type ids: 0 point, 1 line string, 5
    // multi-line, 6 multi-polygon. The bag hands out the pointer and the tests do not delete it.
    kpx::Source* source(const QString& name, int geomType, const QString& attributes,
                        const QString& settings = QString())
    {
        kpx::Source* s = bag->createSource(name, nullptr, geomType);
        s->attributeDescriptor.create(attributes);
        // Plan and parcel layers pass no settings, so their settings descriptor is left as
        // created.
        if (!settings.isEmpty())
            s->settingsDescriptor.create(settings);
        return s;
    }
    // The values must follow the order of the names "notes_mode,filter": tests later change
    // settings[0] to switch the notes and leave settings[1], the filter, alone.
    kpx::Source* nodes(int notesMode = 0, int filter = 0)
    {
        kpx::Source* s = source("nodes", 0, "theme,notes", "notes_mode,filter");
        s->settings = {notesMode, filter};
        return s;
    }
    // The parameters come in the opposite order to nodes(): routes(2) sets filter 2, while
    // nodes(2) would set notes mode 2. The stored list keeps the same order in both.
    kpx::Source* routes(int filter = 0, int notesMode = 0)
    {
        kpx::Source* s = source("routes", 5, "theme,notes", "notes_mode,filter");
        s->settings = {notesMode, filter};
        return s;
    }

    // Runs one loader the way a map refresh needs it: index first, then the source locked for the
    // loader, then a check that the connection is idle. The result is false if either the loader
    // fails or a transaction is still open.
    bool load(Loader loader, kpx::Source* s, QString& error, const Envelope& envelope = everywhere)
    {
        // The tests insert and change rows with plain SQL, past the model's own methods, so the
        // index has to be brought up to date before a loader searches it.
        f.model->refreshSpatialIndex(0);
        s->lock(kpx::Source::LockLoader);
        // The ->* operator needs a raw pointer, hence get(). The result is kept in a variable so
        // that the unlock below happens on failure as well.
        const bool ok = (f.model.get()->*loader)(context.get(), s, envelope, error);
        s->unlock();
        // A load leaves no transaction open on the worker's connection: it would keep the GUI
        // thread's writes waiting.
        if (!context->db.transaction()) {
            // SQLite does not nest transactions, so beginning one fails if the loader left its own
            // open. It also fails on a closed connection, so a loader that closed the database
            // ends up here too.
            qWarning() << "the load left a transaction open";
            return false;
        }
        // The transaction was begun just as a probe. Left open, it would make the same probe fail
        // at the next load in the test.
        context->db.rollback();
        return ok;
    }
    // The strict form for tests that expect a clean load: a loader that returns true but still
    // fills the error text counts as failed. The text is printed, since QVERIFY alone would show
    // nothing but "false".
    bool load(Loader loader, kpx::Source* s)
    {
        QString error;
        const bool ok = load(loader, s, error);
        if (!error.isEmpty())
            qWarning() << error;
        return ok && error.isEmpty();
    }
    QVariant value(kpx::Source* s, int id, const char* attribute)
    {
        kpx::Feature* feature = s->getFeatureById(id);
        if (!feature)
            return QVariant("<none>");
        const int at = s->attributeDescriptor.indexOf(attribute);
        // A feature may carry fewer values than the layer has names; the attribute then reads as
        // an invalid QVariant instead of running past the end of the list.
        return at < feature->values.size() ? feature->values.at(at) : QVariant();
    }
    // Inserts a node and returns its pkid, found again by code, so codes must be unique within a
    // test.
    int node(const QString& code, int type, int source, double x = 10, double y = 10)
    {
        // The box is the truncated position widened by one on each side: a node at 10 gets 9 to
        // 11, one at 5000 gets 4999 to 5001.
        f.exec("insert into nodes(code,node_type,source,geom,xmin,ymin,xmax,ymax) values(?,?,?,?,?,?,?,?)",
               {code, type, source, point(x, y), int(x) - 1, int(y) - 1, int(x) + 1, int(y) + 1});
        return f.scalar("select pkid from nodes where code=?", {code}).toInt();
    }
    // A segment needs two rows with the same code: geometry and box in segments; type, owner and
    // state in segment_details. The returned pkid is the one from segments, which is also the
    // feature id.
    int segment(const QString& code, int type, int owner, int source,
                const QString& geom = line(0, 0, 10, 10))
    {
        // The box is fixed at 0 to 10 whatever the geometry says, so a segment with an unreadable
        // geometry still has a valid box.
        f.exec("insert into segments(code,geom,xmin,ymin,xmax,ymax) values(?,?,0,0,10,10)", {code, geom});
        f.exec("insert into segment_details(code,segment_type,proprietario,source) values(?,?,?,?)",
               {code, type, owner, source});
        return f.scalar("select pkid from segments where code=?", {code}).toInt();
    }
    // Replaces the row instead of adding one, because init() has already written mode 1 when a
    // test asks for another mode.
    void workMode(int mode)
    {
        f.exec("delete from net_reference");
        f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode) values(1,'p','p','d',?)", {mode});
    }

private slots:
    // The order matters: the fixture must have made the model before its file path can be read,
    // and the context needs that path before it opens.
    void init()
    {
        QVERIFY(f.setUp());
        bag.reset(new kpx::SourceBag(&owner, factory.get()));
        context.reset(new WorkDbContext(0));
        context->dbFilePath = f.model->getDbFilePath();
        QVERIFY(context->open());
        // Test rows with theme 0 call no theme loader, so they rely on the state set by these two
        // calls.
        f.model->themeStore.initNodes(0, 1);
        f.model->themeStore.initRoutes(0, 1);
        // Mode 1 is the default for the tests because mode 0 hides unchanged server segments,
        // which would empty several of the expected layers.
        workMode(1);
    }
    // The worker connection and the sources go first, while the model and its file still exist. A
    // test may have reset the context already; resetting an empty pointer does nothing.
    void cleanup()
    {
        context.reset();
        bag.reset();
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    // Theme 0 expects a value made from the node type, theme 1 a value made from its state and
    // photos.
    void nodeThemeValues_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("ziv");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("expected");
        // Type 3 is split by ziv_type: 1 gives 1001 and 3 gives 1002. Type 9 has no such split and
        // gives its own number.
        QTest::newRow("types, manhole") << 0 << 3 << 1 << 0 << 0 << 1001;
        QTest::newRow("types, chamber") << 0 << 3 << 3 << 0 << 0 << 1002;
        QTest::newRow("types, plain") << 0 << 9 << 0 << 1 << 0 << 9;
        // Under theme 1 the type no longer counts: a node with source 1 or 2 gives 1 without
        // photos and 2 with at least one, so two photos still give 2.
        QTest::newRow("modes, added without photo") << 1 << 9 << 0 << 1 << 0 << 1;
        QTest::newRow("modes, added with photo") << 1 << 9 << 0 << 1 << 1 << 2;
        QTest::newRow("modes, changed with photos") << 1 << 9 << 0 << 2 << 2 << 2;
        // A photo alone does not make a server node count as changed: with source 0 the value
        // stays 0.
        QTest::newRow("modes, unchanged server node with photo") << 1 << 9 << 0 << 0 << 1 << 0;
    }
    void nodeThemeValues()
    {
        QFETCH(int, theme);
        QFETCH(int, type);
        QFETCH(int, ziv);
        QFETCH(int, source);
        QFETCH(int, photos);
        QFETCH(int, expected);
        if (theme == 1)
            f.model->themeStore.loadNodeModes();
        const int pkid = node("N1", type, source);
        // No where clause is needed, since the table holds a single node at this point.
        QVERIFY(f.exec("update nodes set ziv_type=?", {ziv}));
        for (int i = 0; i < photos; ++i)
            QVERIFY(f.exec("insert into node_photos(code,dt_exec,code_node,geom) values(?,'d','N1','x')",
                           {QString("P%1").arg(i)}));
        kpx::Source* s = nodes();
        QVERIFY(load(&VivIvodo::loadNodes, s));
        QCOMPARE(s->countFeatures(), 1);
        QCOMPARE(value(s, pkid, "theme").toInt(), expected);
        const geos::geom::Geometry* g = s->getFeatureById(pkid)->geometry;
        QCOMPARE(g->getCoordinate()->x, 10.0);
    }

    // The name is a QVariant so that a row can stand for a node without one, which differs from a
    // node with an empty name.
    void nodeFiltersAndNotes_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("nome");
        QTest::addColumn<bool>("shown");
        QTest::newRow("all") << 0 << 18 << QVariant() << true;
        // Filter 1 drops type 18 and lets other types such as 3 through.
        QTest::newRow("no buildings: building") << 1 << 18 << QVariant("9") << false;
        QTest::newRow("no buildings: manhole") << 1 << 3 << QVariant() << true;
        // Filter 2 asks for type 18 or 19 and a name that reads as a number of at least 8: 8
        // passes, 7 does not, and " 12" passes despite its leading space. A text or missing name
        // fails, and so does type 3 even with 20.
        QTest::newRow("big buildings: 8 units") << 2 << 18 << QVariant("8") << true;
        QTest::newRow("big buildings: 12 units, point of interest") << 2 << 19 << QVariant(" 12") << true;
        QTest::newRow("big buildings: 7 units") << 2 << 18 << QVariant("7") << false;
        QTest::newRow("big buildings: not a number") << 2 << 18 << QVariant("abc") << false;
        QTest::newRow("big buildings: no name") << 2 << 18 << QVariant() << false;
        QTest::newRow("big buildings: other type") << 2 << 3 << QVariant("20") << false;
        QTest::newRow("sites: cabinet") << 3 << 10 << QVariant() << true;
        QTest::newRow("sites: central") << 3 << 14 << QVariant() << true;
        QTest::newRow("sites: manhole") << 3 << 3 << QVariant() << false;
        // A filter number the loader does not know hides nothing, so a bad setting cannot empty
        // the map.
        QTest::newRow("unknown filter") << 7 << 18 << QVariant() << true;
    }
    void nodeFiltersAndNotes()
    {
        QFETCH(int, filter);
        QFETCH(int, type);
        QFETCH(QVariant, nome);
        QFETCH(bool, shown);
        const int pkid = node("N1", type, 1);
        // A typed null is bound for a node without a name, so the column holds NULL. The note is
        // filled but its map flag is off, which lets the three note cases below differ by one
        // change at a time.
        QVERIFY(f.exec("update nodes set nome=?, notes='nota', notes_on_map=0",
                       {nome.isNull() ? QVariant(QVariant::String) : nome}));
        node("GONE", type, 3, 12, 12); // tombstones are never drawn
        kpx::Source* s = nodes(0, filter);
        QVERIFY(load(&VivIvodo::loadNodes, s));
        QCOMPARE(s->countFeatures(), shown ? 1 : 0);
        if (shown) {
            // With notes mode 0 and the flag off the attribute is an empty text, although the row
            // has a note.
            QCOMPARE(value(s, pkid, "notes").toString(), QString(""));
            // The setting is changed on the same source, which shows that settings are read at
            // each load and not just when the layer is created.
            s->settings[0] = 1; // notes always
            QVERIFY(load(&VivIvodo::loadNodes, s));
            QCOMPARE(value(s, pkid, "notes").toString(), QString("nota"));
            s->settings[0] = 0;
            // Back in mode 0, the flag on the row alone is enough to show its note.
            QVERIFY(f.exec("update nodes set notes_on_map=1"));
            QVERIFY(load(&VivIvodo::loadNodes, s));
            QCOMPARE(value(s, pkid, "notes").toString(), QString("nota"));
        }
    }

    // Leaving a node out, for its position or for its geometry, is not an error: the load succeeds
    // with an empty error text.
    void nodesOutsideTheEnvelopeOrWithoutPointAreNotDrawn()
    {
        const int before = node("N1", 3, 1, 100, 100);
        // The unreadable node is inserted between two good ones, so a loader that stopped at the
        // first bad row would lose N3 and fail the count.
        const int broken = node("N2", 3, 1, 110, 110);
        const int after = node("N3", 3, 1, 120, 120);
        const int far = node("N4", 3, 1, 5000, 5000);
        // N2 keeps a valid box inside the envelope; just its geometry text is spoiled.
        QVERIFY(f.exec("update nodes set geom='no point here' where pkid=?", {broken}));
        kpx::Source* s = nodes();
        QString error;
        // N1 to N3 lie between 100 and 120, inside the 0 to 1000 square. N4 has a box from 4999 to
        // 5001 and stays out.
        QVERIFY(load(&VivIvodo::loadNodes, s, error, Envelope(0, 1000, 0, 1000)));
        QVERIFY(error.isEmpty());
        QCOMPARE(s->countFeatures(), 2);
        QVERIFY(!s->getFeatureById(broken));
        QVERIFY(!s->getFeatureById(far));
        // Checking both positions by id shows that the skipped row did not shift geometries from
        // one feature to another.
        QCOMPARE(s->getFeatureById(before)->geometry->getCoordinate()->x, 100.0);
        QCOMPARE(s->getFeatureById(after)->geometry->getCoordinate()->x, 120.0);
    }

    // The loader is called directly because load() would refresh the index first, and this test
    // needs the doubled entry exactly as it makes it.
    void idHeldTwiceByTheIndexIsDrawnOnce()
    {
        const int pkid = node("N1", 3, 1, 100, 100);
        f.model->refreshSpatialIndex(0);
        // The refresh has already entered the row, so this adds the same id a second time at the
        // same place.
        f.model->index().insertPoint(0, pkid, GPoint3d(100, 100, 0));
        kpx::Source* s = nodes();
        QString error;
        s->lock(kpx::Source::LockLoader);
        QVERIFY(f.model->loadNodes(context.get(), s, everywhere, error));
        s->unlock();
        QVERIFY(error.isEmpty());
        QCOMPARE(s->countFeatures(), 1);
    }

    void routeThemeValues_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("extra"); // posa_area, or status, or the number of photos
        QTest::addColumn<int>("tecno");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("expected");
        // Type 10 looks at the owner first: owner 2 gives 51. For owner 5 the laying decides, with
        // 3 giving 50 and 0 giving 52.
        QTest::newRow("aerial owned by 2") << 0 << 10 << 2 << 0 << 0 << 1 << 51;
        QTest::newRow("aerial, laying given") << 0 << 10 << 5 << 3 << 0 << 1 << 50;
        QTest::newRow("aerial, no laying") << 0 << 10 << 5 << 0 << 0 << 1 << 52;
        // For type 11, owner 2 gives 60 even with the technological flag set. With owner 1 that
        // flag decides between 70 and 61.
        QTest::newRow("underground owned by 2") << 0 << 11 << 2 << 0 << 1 << 1 << 60;
        QTest::newRow("public technological") << 0 << 11 << 1 << 0 << 1 << 1 << 70;
        QTest::newRow("public, not technological") << 0 << 11 << 1 << 0 << 0 << 1 << 61;
        QTest::newRow("other type") << 0 << 7 << 1 << 0 << 0 << 1 << 7;
        // Theme 1 passes the status through unchanged, so status 3 gives 3 and type and owner have
        // no part in it.
        QTest::newRow("passability") << 1 << 7 << 1 << 3 << 0 << 1 << 3;
        // As with nodes, a photo does not lift an unchanged segment above 0; changed segments give
        // 1 without a photo and 2 with one.
        QTest::newRow("modes, unchanged") << 2 << 11 << 2 << 1 << 0 << 0 << 0;
        QTest::newRow("modes, changed without photo") << 2 << 7 << 1 << 0 << 0 << 2 << 1;
        QTest::newRow("modes, changed with photo") << 2 << 7 << 1 << 1 << 0 << 2 << 2;
    }
    void routeThemeValues()
    {
        QFETCH(int, theme);
        QFETCH(int, type);
        QFETCH(int, owner);
        QFETCH(int, extra);
        QFETCH(int, tecno);
        QFETCH(int, source);
        QFETCH(int, expected);
        if (theme == 1)
            f.model->themeStore.loadRoutePassability();
        if (theme == 2)
            f.model->themeStore.loadRouteModes();
        const int pkid = segment("S1", type, owner, source);
        // The extra column goes to posa_area or to status depending on the theme, with 0 in the
        // other, so a value meant for one theme cannot influence another.
        QVERIFY(f.exec("update segment_details set posa_area=?, status=?, fl_tecnologica=?",
                       {theme == 0 ? extra : 0, theme == 1 ? extra : 0, tecno}));
        // The theme is part of the loop condition: without it the passability row, whose extra is
        // 3, would insert three photos.
        for (int i = 0; theme == 2 && i < extra; ++i)
            QVERIFY(
                f.exec("insert into segment_photos(code,dt_exec,code_segment,geom) values(?,'d','S1','x')",
                       {QString("P%1").arg(i)}));
        kpx::Source* s = routes();
        QVERIFY(load(&VivIvodo::loadRoutes, s));
        QCOMPARE(value(s, pkid, "theme").toInt(), expected);
        // In GEOS, type id 5 is a multi-line string, the same number that routes() gives the
        // layer.
        QCOMPARE(int(s->getFeatureById(pkid)->geometry->getGeometryTypeId()), 5);
    }

    void routeFilters_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("shown");
        // Filter 1 needs both conditions, type 11 and owner 1; changing either one hides the
        // segment.
        QTest::newRow("public only: public") << 1 << 1 << 11 << 1 << 0 << true;
        QTest::newRow("public only: other owner") << 1 << 1 << 11 << 3 << 0 << false;
        QTest::newRow("public only: other type") << 1 << 1 << 7 << 1 << 0 << false;
        // Filter 2 hides types 1, 5 and 6 whoever owns them. For types 10 and 11 the owner
        // decides, and the rows sit on both sides of each limit: 4 hidden and 5 shown for type 10,
        // 2 hidden and 3 shown for type 11.
        QTest::newRow("cadastre: type 1") << 1 << 2 << 1 << 9 << 0 << false;
        QTest::newRow("cadastre: type 5") << 1 << 2 << 5 << 9 << 0 << false;
        QTest::newRow("cadastre: type 6") << 1 << 2 << 6 << 9 << 0 << false;
        QTest::newRow("cadastre: aerial owned by 4") << 1 << 2 << 10 << 4 << 0 << false;
        QTest::newRow("cadastre: aerial owned by 5") << 1 << 2 << 10 << 5 << 0 << true;
        QTest::newRow("cadastre: underground owned by 2") << 1 << 2 << 11 << 2 << 0 << false;
        QTest::newRow("cadastre: underground owned by 3") << 1 << 2 << 11 << 3 << 0 << true;
        // In mode 0 an unchanged segment of type 7 is hidden, while source 2 makes the same
        // segment visible. Type 11 with owner 2 is shown even when unchanged.
        QTest::newRow("mode 0: unchanged server segment") << 0 << 0 << 7 << 1 << 0 << false;
        QTest::newRow("mode 0: changed segment") << 0 << 0 << 7 << 1 << 2 << true;
        QTest::newRow("mode 0: public underground by 2") << 0 << 0 << 11 << 2 << 0 << true;
        // Source 3 hides a segment even in mode 1 with no filter, where nothing else would.
        QTest::newRow("tombstone") << 1 << 0 << 7 << 1 << 3 << false;
    }
    void routeFilters()
    {
        QFETCH(int, mode);
        QFETCH(int, filter);
        QFETCH(int, type);
        QFETCH(int, owner);
        QFETCH(int, source);
        QFETCH(bool, shown);
        workMode(mode);
        segment("S1", type, owner, source);
        kpx::Source* s = routes(filter);
        QVERIFY(load(&VivIvodo::loadRoutes, s));
        QCOMPARE(s->countFeatures(), shown ? 1 : 0);
    }

    void unreadableRouteIsSkipped()
    {
        const int good = segment("S1", 7, 1, 1);
        const int notJson = segment("S2", 7, 1, 1, "not json");
        // The expected text contains the pkid, so the segment must exist before this call, and the
        // call must come before the load. QtTest fails the test if the announced message does not
        // appear.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QString("OOPS something gone wrong VivIvodo::loadRoutes %1").arg(notJson)));
        // This text is valid JSON, but its one part has no points. It must be left out as well,
        // and no message is announced for it.
        segment("S3", 7, 1, 1, "{\"type\":\"MultiLineString\",\"coordinates\":[[]]}");
        kpx::Source* s = routes();
        QVERIFY(load(&VivIvodo::loadRoutes, s));
        QCOMPARE(s->countFeatures(), 1);
        QVERIFY(s->getFeatureById(good));
    }

    // The type is a QVariant so that a row can pass NULL, which is a case apart from the number 0.
    void networkPlanClasses_data()
    {
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<int>("expected");
        QTest::newRow("primary") << QVariant(11) << 1;
        QTest::newRow("secondary") << QVariant(12) << 2;
        QTest::newRow("technological") << QVariant(13) << 3;
        QTest::newRow("aerial ED") << QVariant(17) << 7;
        // Type 99 has no row in the type table, so it belongs to no class and gives 0.
        QTest::newRow("unknown id") << QVariant(99) << 0;
        // No row matches "RETE ED" or "%WIND%": both classes are 0, and the first of them
        // in class order (5) takes the routes without a type.
        QTest::newRow("no type") << QVariant() << 5;
        QTest::newRow("type 0") << QVariant(0) << 5;
    }
    void networkPlanClasses()
    {
        QFETCH(QVariant, tipo);
        QFETCH(int, expected);
        // The descriptions decide which id belongs to which class. "RETE ED AEREA" makes 17 class
        // 7 and does not count as "RETE ED".
        for (const auto& row : QVector<QPair<int, QString>>{{11, "RETE AEREA TELECOM PRIMARIA"},
                                                            {12, "RETE AEREA TELECOM SECONDARIA"},
                                                            {13, "RETE TECNOLOGICA"},
                                                            {14, "RETE TELECOM"},
                                                            {17, "RETE ED AEREA"}})
            QVERIFY(f.exec("insert into deco_pni_types(pkid,descr) values(?,?)", {row.first, row.second}));
        QVERIFY(
            f.exec("insert into pni(pkid,tipo,geom,xmin,ymin,xmax,ymax) values(1,?,?,0,0,10,10)",
                   {tipo.isNull() ? QVariant(QVariant::Int) : tipo, wkb("MULTILINESTRING((0 0,10 10))")}));
        kpx::Source* s = source("pni_routes", 5, "theme");
        QVERIFY(load(&VivIvodo::loadPniRoutes, s));
        QCOMPARE(value(s, 1, "theme").toInt(), expected);
    }

    void planAndParcelGeometries()
    {
        // Good rows, a blob that is no geometry, a NULL blob and a geometry of the wrong type.
        QVERIFY(f.exec("insert into pni_planimetria(pkid,geom,xmin,ymin,xmax,ymax) values(1,?,0,0,10,10)",
                       {wkb("MULTILINESTRING((0 0,10 10),(1 1,2 2))")}));
        QVERIFY(
            f.exec("insert into pni_planimetria(pkid,geom,xmin,ymin,xmax,ymax) values(2,x'0102',0,0,10,10)"));
        // This blob is a readable geometry but a polygon, which a layer of multi-lines must not
        // accept.
        QVERIFY(f.exec("insert into pni_planimetria(pkid,geom,xmin,ymin,xmax,ymax) values(3,?,0,0,10,10)",
                       {wkb("POLYGON((0 0,10 0,10 10,0 0))")}));
        QVERIFY(f.exec("insert into parcels(pkid,comune,sezione,foglio,numero,geom,xmin,ymin,xmax,ymax) "
                       "values(1,'c','s','f','n',?,0,0,10,10)",
                       {wkb("MULTIPOLYGON(((0 0,10 0,10 10,0 0)))")}));
        QVERIFY(f.exec("insert into pni(pkid,tipo,geom,xmin,ymin,xmax,ymax) values(1,1,null,0,0,10,10)"));
        kpx::Source* plan = source("pni_planimetria", 5, "");
        QVERIFY(load(&VivIvodo::loadPniPlanimetria, plan));
        QCOMPARE(plan->countFeatures(), 1);
        // Both parts of the multi-line arrive, so the loader does not cut a plan down to its first
        // line.
        QCOMPARE(int(plan->getFeatureById(1)->geometry->getNumGeometries()), 2);
        kpx::Source* parcels = source("parcels", 6, "");
        QVERIFY(load(&VivIvodo::loadParcels, parcels));
        QCOMPARE(parcels->countFeatures(), 1);
        kpx::Source* pni = source("pni_routes", 5, "theme");
        // A NULL geometry is skipped without an error: the load succeeds and the layer is empty.
        QVERIFY(load(&VivIvodo::loadPniRoutes, pni));
        QCOMPARE(pni->countFeatures(), 0);
    }

    // A photo is drawn as a line from its position, 10 units long, in the direction of its angle,
    // measured clockwise from north: x + 10 sin(angle), y + 10 cos(angle). Angle 0 takes (100,200)
    // to (100,210) and angle 90 takes it to (110,200).
    void photoLines()
    {
        struct Photo
        {
            const char* code;
            double x, y, angle, h, v;
        };
        // POINT has both accuracies at 0 and NOWHERE has the position (0,0); those are the two
        // special cases checked below.
        const Photo photos[] = {{"NORTH", 100, 200, 0, 3, 3},
                                {"EAST", 100, 200, 90, 0, 5},
                                {"POINT", 50, 60, 45, 0, 0},
                                {"NOWHERE", 0, 0, 10, 3, 3}};
        for (const Photo& p : photos)
            QVERIFY(
                f.exec("insert into node_photos(code,dt_exec,code_node,geom,angleCalc,h_accuracy,v_accuracy) "
                       "values(?,'d','N1',?,?,?,?)",
                       {p.code, point(p.x, p.y), p.angle, p.h, p.v}));
        f.model->photosChanged = 17;
        kpx::Source* s = source("ph_nodes", 1, "code,theme", "loadseq");
        QVERIFY(load(&VivIvodo::loadPhotosNodes, s));
        // The loader copies the model's photo counter into the first setting of the layer, so the
        // layer records which state of the photos it shows.
        QCOMPARE(s->settings.value(0).toInt(), 17);
        // Three of the four photos are drawn: the one at (0,0) is left out.
        QCOMPARE(s->countFeatures(), 3);
        // Returns the far end of the photo's line, or (-1,-1) when the feature is not a line; no
        // expected end lies there. The photo must have been drawn, since the feature is used
        // unchecked.
        const auto endOf = [&](const char* code) {
            const int pkid = f.scalar("select pkid from node_photos where code=?", {code}).toInt();
            auto* l = dynamic_cast<geos::geom::LineString*>(s->getFeatureById(pkid)->geometry);
            return l ? QPointF(l->getPointN(1)->getX(), l->getPointN(1)->getY()) : QPointF(-1, -1);
        };
        // A tolerance is needed because the sine and cosine of an angle such as 90 degrees are not
        // exact in floating point.
        const auto near = [](QPointF a, QPointF b) { return (a - b).manhattanLength() < 1e-9; };
        QVERIFY(near(endOf("NORTH"), QPointF(100, 210)));
        QVERIFY(near(endOf("EAST"), QPointF(110, 200)));
        // With both accuracies at 0 the line ends where it starts, so the angle of 45 has no
        // effect.
        QVERIFY(near(endOf("POINT"), QPointF(50, 60)));
        // From here on this variable hides the point() helper, which is used for the inserts
        // above.
        const int point = f.scalar("select pkid from node_photos where code='POINT'").toInt();
        QCOMPARE(value(s, point, "theme").toInt(), 0);
        QCOMPARE(value(s, point, "code").toString(), QString("POINT"));
        // EAST has accuracies 0 and 5: one that is not 0 is enough for theme 1.
        QCOMPARE(
            value(s, f.scalar("select pkid from node_photos where code='EAST'").toInt(), "theme").toInt(), 1);

        kpx::Source* r = source("ph_routes", 1, "code,theme", "loadseq");
        // No segment photo was inserted, and an empty table is a successful load with no features.
        QVERIFY(load(&VivIvodo::loadPhotosRoutes, r));
        QCOMPARE(r->countFeatures(), 0);
    }

    // A reset while the map is open: the worker's connection goes with the old file and comes back on
    // the new one at its next load, which no longer finds the old rows; closing it afterwards leaves
    // the new file whole.
    void resetWhileTheMapIsOpen()
    {
        const int pkid = node("N1", 3, 1);
        kpx::Source* s = nodes();
        QVERIFY(load(&VivIvodo::loadNodes, s));
        QVERIFY(s->getFeatureById(pkid));

        QVERIFY(f.model->resetDb());
        // The reset closes the worker's connection itself; the context object stays and is used
        // again below.
        QVERIFY(!context->db.isOpen());
        // The index still names the old row.
        QString error;
        // load() is avoided here because it would refresh the index and drop the stale entry this
        // test depends on.
        s->lock(kpx::Source::LockLoader);
        QVERIFY(f.model->loadNodes(context.get(), s, everywhere, error));
        s->unlock();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(context->db.isOpen());
        QCOMPARE(s->countFeatures(), 0);

        // The worker's connection is closed before the write, so the values read back below also
        // show that closing it did no harm to the file.
        context.reset();
        QVERIFY(f.model->setMetadata("last_user", "after"));
        {
            // A third connection reads the file independently of the model's own. The block ends
            // before removeDatabase because Qt requires that no database or query object still
            // uses the connection then.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "after_reset");
            other.setDatabaseName(f.model->getDbFilePath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            // Two subselects in one select return one row even if a table is empty, so a missing
            // value shows as NULL in the comparisons and not as a failed next().
            QVERIFY(q.exec(
                "select (select install_prefix from first_run), (select last_user from sync_metadata)"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString("ab"));
            QCOMPARE(q.value(1).toString(), QString("after"));
            q.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase("after_reset");
    }

    // Goes through the ways a load can fail and checks that each one comes back as false with an
    // error naming the loader, so that the map thread has no exception to catch.
    void failuresAreReportedNotThrown()
    {
        const int pkid = node("N1", 3, 1);
        kpx::Source* s = nodes();
        QVERIFY(load(&VivIvodo::loadNodes, s));
        // Renaming the table makes the queries fail while the index still holds the node, so the
        // loader does reach the database.
        QVERIFY(f.exec("alter table nodes rename to nodes_away"));
        QString error;
        {
            // A connection that sees the table gone cannot prepare: the source keeps its features.
            WorkDbContext fresh(1);
            fresh.dbFilePath = f.model->getDbFilePath();
            QVERIFY(fresh.open());
            s->lock(kpx::Source::LockLoader);
            QVERIFY(!f.model->loadNodes(&fresh, s, everywhere, error));
            s->unlock();
            QVERIFY2(error.startsWith("Error on VivIvodo::loadNodes: "), qPrintable(error));
            QVERIFY(s->getFeatureById(pkid));
        }
        // Row reads that fail are reported too (the source was emptied for the new load).
        error.clear();
        s->lock(kpx::Source::LockLoader);
        // This context was opened and used before the rename, so the failure comes later than with
        // the fresh connection, while rows are being read.
        QVERIFY(!f.model->loadNodes(context.get(), s, everywhere, error));
        s->unlock();
        QVERIFY2(error.startsWith("Error on VivIvodo::loadNodes: "), qPrintable(error));
        QVERIFY(f.exec("alter table nodes_away rename to nodes"));
        // The same source and connection load normally once the table is back, so the failures
        // left no lasting state behind.
        QVERIFY(load(&VivIvodo::loadNodes, s));

        // A theme the loader does not know leaves the source as it is.
        f.model->themeStore.nodeTheme = 9;
        error.clear();
        // An unknown theme is not an error: the load returns true with an empty text, and the
        // feature from the previous load is still there.
        QVERIFY(load(&VivIvodo::loadNodes, s, error));
        QVERIFY(error.isEmpty());
        QVERIFY(s->getFeatureById(pkid));

        // A context whose connection is not open.
        WorkDbContext closed(7);
        error.clear();
        // This context was given no path and was not opened, and the loader answers with an error
        // text.
        QVERIFY(!f.model->loadRoutes(&closed, routes(), everywhere, error));
        QVERIFY(error.startsWith("Error on VivIvodo::loadRoutes: "));
        error.clear();
        // A missing context gets the same answer as a closed one: false and a text, without a
        // crash.
        QVERIFY(!f.model->loadPhotosNodes(nullptr, source("ph_nodes", 1, "code,theme", "loadseq"), everywhere,
                                          error));
        QVERIFY(error.startsWith("Error on VivIvodo::loadPhotosNodes: "));
    }
};

// QTEST_MAIN supplies main and the application object that Qt's SQL drivers need. The moc output
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestVivIvodoLoaders)
#include "tst_VivIvodoLoaders.moc"
