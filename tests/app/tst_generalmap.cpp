// The application map item on a fixture project: set-up, loads, editing operations, coordinates and
// the three-word address look-ups against a local server.

#include "AppQml.h"
#include "ApplicationModel.h"
#include "DownloadManager.h"
#include "Feature.h"
#include "GeneralMap.h"
#include "GeneralMapCoords.h"
#include "GeometryText.h"
#include "LayerRaster.h"
#include "LayerVector.h"
#include "MapFixture.h"
#include "ScaleBar.h"
#include "Source.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUrlQuery>
#include <memory>
#include <thread>

using kpx::GeneralMap;
using kpx::Source;
using testutils::MapFixture;

namespace {

// Log lines come from the load workers too.
QMutex g_logMutex;
// Shared by the threads that log and the test that reads, so both sides take g_logMutex. It is
// never emptied and fills only while recordLog is installed, which w3wReverse does for its first
// request.
QStringList g_log;
// Holds what qInstallMessageHandler returned, so it is null until w3wReverse has installed
// recordLog. recordLog forwards to it, and w3wReverse puts it back when it has seen enough.
QtMessageHandler g_previousHandler = nullptr;

// Keeps the text and then passes the message on, so the test output still shows it. The inner
// block gives up the mutex before forwarding: QMutex is not recursive, so a previous handler that
// logged something itself would otherwise block on its own thread.
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker locker(&g_logMutex);
        g_log << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Returns a copy taken under the lock. The caller can walk through the list while workers go on
// logging, because an append then works on a list of its own.
QStringList loggedLines()
{
    QMutexLocker locker(&g_logMutex);
    return g_log;
}

// The tests delete their map items themselves. Like QML, they take an item out of its window first: the
// item ends its load workers there, while it is still whole.
struct LeaveWindowThenDelete
{
    // A unique_ptr does not call its deleter for a null pointer, so a createMap that failed and
    // returned null needs no check here.
    void operator()(GeneralMap* map) const
    {
        map->setParentItem(nullptr);
        delete map;
    }
};
using MapItem = std::unique_ptr<GeneralMap, LeaveWindowThenDelete>;

} // namespace

// Drives the map item as QML creates it and checks the results in three places: the item, the
// application model and the database. Set-up builds one project, engine, window and local server
// that the tests share, while each test creates its own item. init puts back settings and
// selection before every test row but not the nodes and segments, so an edit stays in the project
// for later tests. That is why the editing tests work on different grid nodes and segments; a new
// test should pick ones that are still free.
class TestGeneralMap : public QObject
{
    Q_OBJECT

private:
    // Declared first and therefore destroyed last: the directory is removed after the model that
    // works in it, even when cleanupTestCase did not get to run to its end.
    QTemporaryDir home;
    std::unique_ptr<VivIvodo> model;
    // Has this object as its parent, but cleanupTestCase deletes it by hand, because it has to go
    // before the model and not with the test object.
    QQmlEngine* engine = nullptr;
    std::unique_ptr<QQuickWindow> window;
    // One server serves the whole run. The address tests call reset() first, so replies and
    // request counts of an earlier test do not reach them.
    testutils::TestServer server;

    // A fresh map item in a 1280x800 window, set up and complete.
    GeneralMap* createMap()
    {
        // The import resolves only after registerQml has run in initTestCase. The text is compiled
        // from memory, so an error in it shows up at once as a null result from create().
        QQmlComponent component(engine);
        component.setData("import KpxGis 1.0\nGeneralMap { width: 1280; height: 800 }", QUrl());
        auto* map = qobject_cast<GeneralMap*>(component.create());
        if (!map) {
            qWarning() << component.errorString();
            return nullptr;
        }
        // This makes the item part of the window's scene but does not hand over ownership. The
        // caller still owns the item and has to delete it, which the tests do by putting it into a
        // MapItem.
        map->setParentItem(window->contentItem());
        return map;
    }

    // Returns the first column of the first row, read over the test's own connection. A failed
    // query and an empty result both give an invalid QVariant, which toInt() turns into 0 and
    // toString() into an empty string.
    QVariant scalar(const QString& sql)
    {
        QSqlDatabase db = QSqlDatabase::database("TESSA_TEST");
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // Executes a statement that no map operation offers, such as changing the edit mode or adding
    // a trigger. A failure is logged with its SQL, and callers for which it matters wrap the call
    // in QVERIFY.
    bool run(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database("TESSA_TEST"));
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning() << sql << q.lastError().text();
        return ok;
    }

    // Polls while the event loop keeps running, so results that workers post to this thread are
    // still delivered. A source that is loaded but empty does not count, so waiting for a layer
    // that should stay empty would use up the whole time limit and return false.
    static bool waitLoaded(Source* source)
    {
        // The workers fill the source meanwhile: it is read under its lock word.
        return QTest::qWaitFor(
            [source] {
                // The lock lasts for one poll. Between polls it is free, so the workers being
                // waited for can take it and go on.
                kpx::SourceLocker locker(source);
                return source->isLoaded() && source->countFeatures() > 0;
            },
            testutils::untilTestLimit);
    }

    // The position of the map centre for a grid node.
    static void centreOnGrid(GeneralMap* map, int column, int row)
    {
        map->setCenter(MapFixture::nodeX(column), MapFixture::nodeY(row));
    }

    // The view is fixed on node (8, 5), so callers vary nothing but the zoom. The 'f' format
    // matters: by default arg() would write a value such as 1262100.5 as 1.2621e+06 and lose the
    // position.
    static QString viewJson(int zoom)
    {
        return QString("{\"x\":%1,\"y\":%2,\"zoom\":%3,\"rotation\":0}")
            .arg(MapFixture::nodeX(8), 0, 'f', 1)
            .arg(MapFixture::nodeY(5), 0, 'f', 1)
            .arg(zoom);
    }

    // Uses the same JSON form as the "initial_view" metadata, but applies it to an existing item.
    // The loads run on workers, so callers follow this with waitLoaded before they look at a
    // source.
    void setView(GeneralMap* map, int zoom)
    {
        map->view().fromJson(viewJson(zoom));
        map->requestLoadForView();
    }

private slots:
    // The steps depend on each other: the tables must exist before the fixture fills them, the
    // model must be published before an item is created, and the QML types must be registered
    // before createMap imports them.
    void initTestCase()
    {
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        model = std::make_unique<VivIvodo>("VINDO");
        QVERIFY(model->openDb());
        QVERIFY(model->createDbStructure());
        QVERIFY(MapFixture::build(model.get()));
        setApplicationModel(model.get());
        // A second connection to the same file sees what has been committed, not what the model's
        // connection still holds in an open transaction. The checks on stored rows rely on this.
        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "TESSA_TEST");
        check.setDatabaseName(model->getDbFilePath());
        QVERIFY(check.open());

        engine = new QQmlEngine(this);
        appqml::registerQml(engine, {});
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 800);

        QVERIFY(server.start("server.json"));
        server.trustForQt();
        // A static setting, so it holds for every map item created afterwards. The address
        // look-ups then go to the local server.
        kpx::GeneralMapCoords::setW3wBaseUrl(server.address());
    }

    // Takes things down in the reverse order of their use: the window and engine first, then the
    // check connection, and the model last. The global model pointer is cleared before the model
    // is destroyed, so it never points to a deleted object.
    void cleanupTestCase()
    {
        window.reset();
        delete engine;
        engine = nullptr;
        // The temporary QSqlDatabase is gone at the end of this statement. Qt warns that a
        // connection is still in use when a handle to it is alive while removeDatabase runs.
        QSqlDatabase::database("TESSA_TEST").close();
        QSqlDatabase::removeDatabase("TESSA_TEST");
        setApplicationModel(nullptr);
        model.reset();
    }

    // Runs before every data row, not just once per test function. It undoes what tests change
    // outside their items: the saved view, the offline setting, the edit mode, the obsolete mark
    // and the selection.
    void init()
    {
        model->setMetadata("initial_view", QString());
        model->setMetadata("mapsOffline", "Y");
        run("update net_reference set editmode = 0");
        model->setIsObsolete(false);
        // Belongs to the update of editmode above: the table alone does not change what the model
        // answers. readOnlyProjectRefusesEdits uses the same pair of steps to switch the project
        // to read-only.
        model->refreshSpatialIndex(0);
        model->setSelNode(0);
        model->setSelRoute(0);
    }

    // ------------------------------------------------------------ set-up

    void setupLayers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("minZoom");
        QTest::addColumn<int>("loadMode");
        // Does double duty: it is the expected title, and an empty one also means that the layer
        // must be missing from the layer list.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("original");
        // The order counts, because setupLayers compares each name with its position in the
        // source's descriptor.
        QTest::addColumn<QString>("attributes"); // feature attribute names, comma separated
        QTest::newRow("gps") << "gps" << true << 0 << 0 << "Posizione GPS"
                             << ""
                             << "";
        QTest::newRow("parcels") << "parcels" << false << 0 << 2 << "Particelle"
                                 << ""
                                 << "";
        QTest::newRow("pni_planimetria") << "pni_planimetria" << false << 16 << 2 << ""
                                         << ""
                                         << "";
        QTest::newRow("pni_routes") << "pni_routes" << true << 15 << 2 << ""
                                    << ""
                                    << "theme";
        QTest::newRow("routes") << "routes" << true << 0 << 2 << "Tratte"
                                << ""
                                << "theme,notes";
        QTest::newRow("nodes") << "nodes" << true << 0 << 2 << "Nodi"
                               << ""
                               << "theme,notes";
        // The photo layers have an empty description but keep their title as the original one, so
        // they are expected to be absent from the layer list.
        QTest::newRow("ph_nodes") << "ph_nodes" << false << 0 << 1 << ""
                                  << "Foto nodi"
                                  << "code,theme";
        QTest::newRow("ph_routes") << "ph_routes" << false << 0 << 1 << ""
                                   << "Foto tratte"
                                   << "code,theme";
    }
    void setupLayers()
    {
        QFETCH(QString, name);
        QFETCH(bool, visible);
        QFETCH(int, minZoom);
        QFETCH(int, loadMode);
        QFETCH(QString, description);
        QFETCH(QString, original);
        QFETCH(QString, attributes);
        MapItem map(createMap());
        QVERIFY(map);
        kpx::Layer* layer = map->layerBag().getLayer(name);
        QVERIFY(layer);
        QCOMPARE(layer->isVisible(), visible);
        QCOMPARE(layer->minZoom(), minZoom);
        QCOMPARE(layer->source()->minZoom(), minZoom);
        QCOMPARE(layer->source()->loadMode(), loadMode);
        // Settings are stored by position, and the descriptor turns a name into that position.
        // Feature values and attributeDescriptor work the same way.
        QCOMPARE(layer->settings.value(layer->settingsDescriptor.indexOf("description")).toString(),
                 description);
        QCOMPARE(layer->settings.value(layer->settingsDescriptor.indexOf("description_original")).toString(),
                 original);
        QCOMPARE(map->isInLayerList(name), !description.isEmpty());
        // For "code,theme" the loop expects code at 0 and theme at 1. A layer without attributes
        // gives no rounds at all, because SkipEmptyParts drops the one empty string that split
        // would otherwise return.
        int position = 0;
        for (const QString& attribute : attributes.split(',', Qt::SkipEmptyParts))
            QCOMPARE(layer->source()->attributeDescriptor.indexOf(attribute), position++);
    }

    void setupDefaults()
    {
        MapItem map(createMap());
        QVERIFY(map);
        QCOMPARE(map->getLoadWorkers(), 3);
        // The nodes filter starts at 1, unlike the routes filter. valuesMarkForReload depends on
        // this: setting it to 0 there is a real change.
        QCOMPARE(map->getNodesFilter(), 1);
        QCOMPARE(map->getRoutesFilter(), 0);
        QCOMPARE(map->getShowAllNotes(), 0);
        QVERIFY(map->layerBag().getLayer("gps")->isOverlay());
        QCOMPARE(map->photoNodesSource()->geomType(), 1);
        // Drawing order: base map, then the survey layers in creation order.
        QStringList order;
        for (kpx::Layer* layer : map->layerBag().orderedLayers())
            order << layer->name;
        // Compares just the last eight names, so the number of base maps before them does not
        // matter. The lists are wrapped in parentheses because the macro would otherwise split its
        // arguments at their commas.
        QCOMPARE(order.mid(order.size() - 8), QStringList({"gps", "parcels", "pni_planimetria", "pni_routes",
                                                           "routes", "nodes", "ph_nodes", "ph_routes"}));
        QVERIFY(order.indexOf("osm") < order.indexOf("gps"));
    }

    void baseMapDownloads_data()
    {
        QTest::addColumn<QString>("offline");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("Y") << "Y" << false;
        // The setting is compared with its case: a small "y" does not switch to offline work, so
        // downloads stay on.
        QTest::newRow("y") << "y" << true;
        QTest::newRow("N") << "N" << true;
    }
    void baseMapDownloads()
    {
        QFETCH(QString, offline);
        QFETCH(bool, downloads);
        // Written before the item is created, since the item takes the setting over during its
        // set-up. init has just stored "Y", so the other rows would test the wrong value without
        // this.
        QVERIFY(model->setMetadata("mapsOffline", offline));
        MapItem map(createMap());
        QVERIFY(map);
        kpx::Layer* osm = map->layerBag().getLayer("osm");
        kpx::Layer* bing = map->layerBag().getLayer("bing");
        QVERIFY(osm && bing);
        QVERIFY(osm->isVisible());
        QVERIFY(!bing->isVisible());
        QCOMPARE(osm->source()->isDownloadEnabled(), downloads);
        // The hidden base map has to follow the setting too, not just the one on show.
        QCOMPARE(bing->source()->isDownloadEnabled(), downloads);
        // Nothing leaves the machine for a base map while the project works offline: once the base map
        // has loaded the view and its tiles have been handed on, no request runs or waits.
        if (!downloads) {
            setView(map.get(), 17);
            QVERIFY(waitLoaded(osm->source()));
            // Delivers at once what is queued for this thread. A tile request that was handed over
            // as an event would otherwise still be waiting in the event queue and be missing from
            // the counts below.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(map->downloadManager()->runningCount() + map->downloadManager()->queuedCount(), 0);
        }
    }

    void viewRestoredOrCentred()
    {
        // No saved view: centred on the nodes at the default zoom.
        {
            // The inner block ends this item before the next one is created, so the view can reach
            // the second item only through what saveCurrentView stored.
            MapItem map(createMap());
            const QPointF centre = model->getInitialCenter();
            const QPointF c = map->getCenter();
            KPX_COMPARE_FUZZY(c.x(), centre.x(), 1.0);
            KPX_COMPARE_FUZZY(c.y(), centre.y(), 1.0);
            QCOMPARE(map->view().zoom(), 15);
            // Saved with the item's own operation, restored by the next item.
            map->setCenter(MapFixture::nodeX(2), MapFixture::nodeY(3));
            // The default zoom of 15 plus 2 gives the 17 that the second item must show.
            map->view().zoomIn(2);
            QVERIFY(map->saveCurrentView());
        }
        MapItem map(createMap());
        const QPointF c = map->getCenter();
        KPX_COMPARE_FUZZY(c.x(), MapFixture::nodeX(2), 0.01);
        KPX_COMPARE_FUZZY(c.y(), MapFixture::nodeY(3), 0.01);
        QCOMPARE(map->view().zoom(), 17);
        // Moves the map away first; without this, the restored centre could not be told from one
        // that never changed.
        map->setCenter(0, 0);
        QVERIFY(map->restoreCurrentView());
        KPX_COMPARE_FUZZY(map->getCenter().x(), MapFixture::nodeX(2), 0.01);
        // An empty value counts as no saved view, so restoring has to report failure. init uses
        // the same value to clear the view between tests.
        model->setMetadata("initial_view", QString());
        QVERIFY(!map->restoreCurrentView());
    }

    // ------------------------------------------------------------ loads

    void loadsAtMinimumZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("pniRoutes");
        QTest::addColumn<bool>("planimetria"); // after its layer is shown
        // The three zooms lie around the minimum zooms checked in setupLayers, 15 for pni_routes
        // and 16 for pni_planimetria. At 14 neither loads, at 15 just the first, at 16 both, so a
        // layer's minimum zoom itself is included.
        QTest::newRow("14") << 14 << false << false;
        QTest::newRow("15") << 15 << true << false;
        QTest::newRow("16") << 16 << true << true;
    }
    void loadsAtMinimumZoom()
    {
        QFETCH(int, zoom);
        QFETCH(bool, pniRoutes);
        QFETCH(bool, planimetria);
        // The first view is already at that zoom: no earlier load at another zoom.
        QVERIFY(model->setMetadata("initial_view", viewJson(zoom)));
        MapItem map(createMap());
        // This layer is hidden after set-up, and hidden layers are not loaded. Without this call
        // it would stay empty at zoom 16 as well.
        map->setLayerVisible("pni_planimetria", true);
        map->requestLoadForView();
        QVERIFY(waitLoaded(map->nodesSource()));
        QVERIFY(waitLoaded(map->routesSource()));
        // Waits just for the layers that should have features; for the others waitLoaded would run
        // into the time limit.
        if (pniRoutes)
            QVERIFY(waitLoaded(map->pniRoutesSource()));
        if (planimetria)
            QVERIFY(waitLoaded(map->pniPlanimetriaSource()));
        // Stopping the workers joins them once they have served every load the view asked for.
        map->setLoadWorkers(0);
        // With the workers gone nothing fills the sources any more. The counts can be read without
        // the lock word, and a zero is final rather than a load that has not arrived yet.
        QCOMPARE(map->pniRoutesSource()->countFeatures() > 0, pniRoutes);
        QCOMPARE(map->pniPlanimetriaSource()->countFeatures() > 0, planimetria);
        // Hidden layers are not loaded at any zoom.
        QCOMPARE(map->parcelsSource()->countFeatures(), 0);
        QCOMPARE(map->photoNodesSource()->countFeatures(), 0);
    }

    void loadedFeaturesCarryThemes()
    {
        MapItem map(createMap());
        setView(map.get(), 16);
        QVERIFY(waitLoaded(map->nodesSource()));
        Source* nodes = map->nodesSource();
        // The feature belongs to the source, and a reload may replace it. So the theme is copied
        // while the lock is held, and afterwards the pointer is only compared with null. The
        // checks come after unlock() because a failing QVERIFY returns from the function and would
        // leave the source locked.
        nodes->lock(Source::LockGui);
        const kpx::Feature* node = nodes->getFeatureById(MapFixture::nodeId(3, 2));
        const QVariant theme =
            node ? node->values.value(nodes->attributeDescriptor.indexOf("theme")) : QVariant();
        nodes->unlock();
        QVERIFY(node);
        // For node (3, 2) the expected theme is (3 + 2) % 14 = 5.
        QCOMPARE(theme.toInt(), (3 + 2) % 14);
    }

    // ------------------------------------------------------------ nodes

    void nodeCreateMoveDelete()
    {
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        // The offsets keep the new node away from the grid node at (8, 5).
        const double x = MapFixture::nodeX(8) + 13, y = MapFixture::nodeY(5) + 17;
        const QString code = map->nodesAdd(x, y);
        QVERIFY(!code.isEmpty());
        // nodesAdd answers with the code, while moving and deleting take the pkid, so the row is
        // looked up. A missing row would read as 0, which the next check catches.
        const int pkid = scalar(QString("select pkid from nodes where code = '%1'").arg(code)).toInt();
        QVERIFY(pkid > 0);
        // The layer was reloaded and shows the new node.
        QVERIFY(QTest::qWaitFor(
            [&] {
                Source* nodes = map->nodesSource();
                nodes->lock(Source::LockGui);
                const bool shown = nodes->getFeatureById(pkid) != nullptr;
                nodes->unlock();
                return shown;
            },
            testutils::untilTestLimit));

        // Called without waiting for the layer: the result is read from the stored geometry, which
        // must be up to date as soon as the call returns.
        map->nodesMove(pkid, x + 5, y + 6);
        GPoint3d moved;
        moved.fromGeoJsonPoint(
            scalar(QString("select geom from nodes where pkid = %1").arg(pkid)).toString());
        KPX_COMPARE_FUZZY(moved.x, x + 5, 0.001);
        KPX_COMPARE_FUZZY(moved.y, y + 6, 0.001);

        QCOMPARE(map->nodesDelete(pkid), QString("OK"));
        // Accepts both outcomes of a deletion: the row has been removed, or it is still there with
        // source 3.
        QCOMPARE(
            scalar(QString("select count(*) from nodes where pkid = %1 and source <> 3").arg(pkid)).toInt(),
            0);
    }

    void nodeDeleteRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("source"); // the row's source, unchanged
        // This node has source 1, unlike the one in the next row, so here the segment is the
        // reason for the refusal.
        QTest::newRow("end of a segment") << 2 << 5 << "LINKED" << 1;
        QTest::newRow("known to the server") << 3 << 0 << "NOT_CREATED" << 0;
    }
    void nodeDeleteRefused()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, answer);
        QFETCH(int, source);
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        const int pkid = MapFixture::nodeId(column, row);
        QCOMPARE(map->nodesDelete(pkid), answer);
        // The refused call must not have changed the row on its way to the answer.
        QCOMPARE(scalar(QString("select source from nodes where pkid = %1").arg(pkid)).toInt(), source);
        // A refusal reloads nothing.
        QVERIFY(map->nodesSource()->isLoaded());
    }

    void readOnlyProjectRefusesEdits_data()
    {
        QTest::addColumn<bool>("obsolete");
        QTest::newRow("read-only project") << false;
        QTest::newRow("obsolete application version") << true;
    }
    // Reaches the refusal by two routes, the stored edit mode and the obsolete mark, and runs the
    // same operations for both. Each kind of operation refuses in its own way: an empty code, "KO"
    // or false. nodesMove returns nothing that is checked here, so its refusal shows only in the
    // unchanged geometry.
    void readOnlyProjectRefusesEdits()
    {
        QFETCH(bool, obsolete);
        if (obsolete) {
            // The version check comes after the project was opened: the edit mode still says 0.
            model->setIsObsolete(true);
            QCOMPARE(model->getCurrentEditMode(), 0);
        } else {
            run("update net_reference set editmode = 1");
            // The edit mode was written behind the model's back; after this call the model answers
            // 1.
            model->refreshSpatialIndex(0);
            QCOMPARE(model->getCurrentEditMode(), 1);
        }
        MapItem map(createMap());
        const QString segmentsBefore = scalar("select group_concat(geom, ';') from segments").toString();
        const int nodes = scalar("select count(*) from nodes").toInt();
        const int segments = scalar("select count(*) from segments").toInt();
        const QString before =
            scalar(QString("select geom from nodes where pkid = %1").arg(MapFixture::nodeId(9, 9)))
                .toString();
        QCOMPARE(map->nodesAdd(MapFixture::nodeX(1), MapFixture::nodeY(1) + 7), QString());
        map->nodesMove(MapFixture::nodeId(9, 9), 0, 0);
        QCOMPARE(map->nodesDelete(MapFixture::nodeId(9, 9)), QString("KO"));
        // Two points are enough for a segment in a writable project, as
        // segmentWithoutEndNodesEdited shows. The empty answer below therefore comes from the
        // refusal and not from a line that is too short.
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(1), MapFixture::nodeY(1) + 9);
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(2), MapFixture::nodeY(1) + 9);
        QCOMPARE(map->routeSaveDrawn(), QString());
        QCOMPARE(map->routeSaveLinked(MapFixture::nodeId(1, 1), MapFixture::nodeId(1, 2)), QString());
        QCOMPARE(map->routeDelete(MapFixture::segmentId(3, 3)), QString("KO"));
        // The two edit calls take no id and work on the model's selected segment, so one has to be
        // selected for the refusal to mean anything.
        model->setSelRoute(MapFixture::segmentId(3, 3));
        QVERIFY(!map->routeEditDrawn());
        QVERIFY(!map->routeSaveEdited());
        model->setIsObsolete(false);
        QCOMPARE(scalar("select count(*) from nodes").toInt(), nodes);
        QCOMPARE(scalar("select count(*) from segments").toInt(), segments);
        QCOMPARE(scalar(QString("select geom from nodes where pkid = %1").arg(MapFixture::nodeId(9, 9)))
                     .toString(),
                 before);
        QCOMPARE(scalar("select group_concat(geom, ';') from segments").toString(), segmentsBefore);
    }

    // ------------------------------------------------------------ selection and links

    void selectionUpdatesModelAndNotes()
    {
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        map->setCurrentPickSource("nodes");
        const int picked = MapFixture::nodeId(8, 5);
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(8), MapFixture::nodeY(5), 2.0, false, true) > 0);
        // The pick reaches the model through the event loop and not within selectAt, so the value
        // is polled.
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), picked, testutils::untilTestLimit);
        QVERIFY(!map->scaleBar()->text().isEmpty());

        // Both text fields must be emptied along with the selection, or the notes of a node that
        // is no longer selected would stay on the scale bar.
        map->clearSelection();
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), 0, testutils::untilTestLimit);
        QCOMPARE(map->scaleBar()->text(), QString());
        QCOMPARE(map->scaleBar()->textAlt(), QString());
    }

    // A reload on a load worker that drops the selected node calls the pick handler there; the data
    // model and the notes are then updated on the GUI thread.
    void selectionDroppedOnAWorkerReachesTheGuiThread()
    {
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        map->setCurrentPickSource("nodes");
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(3), MapFixture::nodeY(3), 2.0, false, true) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), MapFixture::nodeId(3, 3),
                                  testutils::untilTestLimit);
        QThread* updatedOn = nullptr;
        QMetaObject::Connection seen = connect(model.get(), &VivIvodo::selNodeChanged, this,
                                               [&] { updatedOn = QThread::currentThread(); });
        kpx::Source* nodes = map->nodesSource();
        // Plays the part of a load worker: it takes the source through the bag, drops the
        // selection and gives the source back, all off the GUI thread.
        std::thread worker([&] {
            map->sourceBag().lockSource(nodes);
            nodes->clearSelection();
            map->sourceBag().unlockSource(nodes);
        });
        // While this thread waits here its event loop stands still, so the update for the model
        // can only be queued. That is why the next line still finds node (3, 3), and the one after
        // it lets events run until the model says 0. A pick handler that waited for the GUI thread
        // would hang at this point.
        worker.join();
        QCOMPARE(model->getSelectedNode(), MapFixture::nodeId(3, 3));
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), 0, testutils::untilTestLimit);
        QCOMPARE(updatedOn, QThread::currentThread());
        QCOMPARE(map->scaleBar()->text(), QString());
        disconnect(seen);
    }

    void pickWhileLinkingDrawsLinkLine()
    {
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        map->setCurrentPickSource("nodes");
        // With a start node set, a pick does more than select: it draws a line from node (7, 4) to
        // the picked one, here (9, 6).
        map->setLinkStart(MapFixture::nodeId(7, 4));
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(9), MapFixture::nodeY(6), 2.0, false, true) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), MapFixture::nodeId(9, 6),
                                  testutils::untilTestLimit);
        QCOMPARE(map->editLinePoints(),
                 QVector<QPointF>({QPointF(MapFixture::nodeX(7), MapFixture::nodeY(4)),
                                   QPointF(MapFixture::nodeX(9), MapFixture::nodeY(6))}));

        // Once the link is cancelled, picks draw nothing.
        map->setLinkStart(0);
        // Ending the link does not by itself prove that the line is gone, so it is cleared here.
        // The empty list at the end then shows that the third pick added nothing.
        map->editClear(GeneralMap::EditLineString);
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(10), MapFixture::nodeY(6), 2.0, false, true) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), MapFixture::nodeId(10, 6),
                                  testutils::untilTestLimit);
        QVERIFY(map->editLinePoints().isEmpty());
    }

    // ------------------------------------------------------------ segments

    void segmentDrawn()
    {
        MapItem map(createMap());
        const int before = scalar("select count(*) from segments").toInt();
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(1), MapFixture::nodeY(3) + 20);
        QCOMPARE(map->routeSaveDrawn(), QString()); // one point is no segment
        QCOMPARE(scalar("select count(*) from segments").toInt(), before);

        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(2), MapFixture::nodeY(3) + 25);
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(3), MapFixture::nodeY(3) + 20);
        const QString code = map->routeSaveDrawn();
        QVERIFY(!code.isEmpty());
        // In SQL "and" binds tighter than "or", so the code is repeated on both sides; otherwise
        // one branch would match other segments. A drawn segment has no start node, whether that
        // is stored as null or as an empty string.
        QCOMPARE(scalar(QString("select count(*) from segments where code = '%1' and node_a is null or "
                                "code = '%1' and node_a = ''")
                            .arg(code))
                     .toInt(),
                 1);
        QVector<GPoint3d> vertices;
        QVERIFY(getMultilinestringVertexes(
            scalar(QString("select geom from segments where code = '%1'").arg(code)).toString(), vertices));
        // The refused save kept its point: that one and the two added later make three vertices.
        QCOMPARE(vertices.size(), 3);
        // A segment consists of a row here and one in segment_details, joined by the code. Saving
        // has to write both.
        QCOMPARE(scalar(QString("select count(*) from segment_details where code = '%1'").arg(code)).toInt(),
                 1);
    }

    void segmentLinked()
    {
        MapItem map(createMap());
        setView(map.get(), 17);
        QVERIFY(waitLoaded(map->nodesSource()));
        const int a = MapFixture::nodeId(4, 7), b = MapFixture::nodeId(4, 8);
        map->setCurrentPickSource("nodes");
        map->setLinkStart(a);
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(4), MapFixture::nodeY(8), 2.0, false, true) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), b, testutils::untilTestLimit);
        const QString code = map->routeSaveLinked(a, b);
        QVERIFY(!code.isEmpty());
        // Joins both end codes into one value so that the direction is checked too. If either were
        // null, the whole expression would be null and the comparison would fail.
        QCOMPARE(scalar(QString("select node_a || '>' || node_b from segments where code = '%1'").arg(code))
                     .toString(),
                 MapFixture::nodeCode(4, 7) + ">" + MapFixture::nodeCode(4, 8));
        // Saving the link also drops the selection, in the model by way of the event loop and in
        // the source itself.
        QTRY_COMPARE_WITH_TIMEOUT(model->getSelectedNode(), 0, testutils::untilTestLimit);
        QCOMPARE(map->nodesSource()->selectionCount(), 0);
        map->setLinkStart(0);
    }

    void segmentEdited()
    {
        MapItem map(createMap());
        const int segment = MapFixture::segmentId(5, 9);
        model->setSelRoute(segment);
        QVERIFY(map->routeEditDrawn());
        QCOMPARE(map->editLinePoints(),
                 QVector<QPointF>({QPointF(MapFixture::nodeX(5), MapFixture::nodeY(9)),
                                   QPointF(MapFixture::nodeX(6), MapFixture::nodeY(9))}));
        // editLinePoints() gives access to the item's own list, so these two lines edit the drawn
        // line directly, as dragging would. The new point goes between the two ends, and the last
        // point moves by (3, 4).
        map->editLinePoints().insert(1, QPointF(MapFixture::nodeX(5) + 20, MapFixture::nodeY(9) + 10));
        map->editLinePoints().last() += QPointF(3, 4);
        QVERIFY(map->routeSaveEdited());
        QVector<GPoint3d> vertices;
        QVERIFY(getMultilinestringVertexes(
            scalar(QString("select geom from segments where pkid = %1").arg(segment)).toString(), vertices));
        QCOMPARE(vertices.size(), 3);
        // The end node followed the segment's last vertex.
        GPoint3d end;
        end.fromGeoJsonPoint(
            scalar(QString("select geom from nodes where pkid = %1").arg(MapFixture::nodeId(6, 9)))
                .toString());
        // Segment (5, 9) ends at node (6, 9), so that node must have moved by the same (3, 4) as
        // the last vertex.
        KPX_COMPARE_FUZZY(end.x, MapFixture::nodeX(6) + 3, 0.001);
        KPX_COMPARE_FUZZY(end.y, MapFixture::nodeY(9) + 4, 0.001);
    }

    void segmentWithoutEndNodesEdited()
    {
        MapItem map(createMap());
        // Twenty units off the grid row, so the drawn line does not run through the nodes there.
        const double y = MapFixture::nodeY(12) + 20;
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(2), y);
        map->editAddPoint(GeneralMap::EditLineString, MapFixture::nodeX(4), y);
        const QString code = map->routeSaveDrawn();
        QVERIFY(!code.isEmpty());
        const int pkid = scalar(QString("select pkid from segments where code = '%1'").arg(code)).toInt();
        // The inner query fixes the order, since group_concat alone promises none. The string
        // covers every node, so a change to a single geometry shows up in the comparison.
        const QString allNodes = "select group_concat(geom, ';') from (select geom from nodes order by pkid)";
        const QString nodesBefore = scalar(allNodes).toString();
        model->setSelRoute(pkid);
        QVERIFY(map->routeEditDrawn());
        QCOMPARE(map->editLinePoints().size(), 2);
        map->editLinePoints().insert(1, QPointF(MapFixture::nodeX(3), y + 15));
        QVERIFY(map->routeSaveEdited());
        QVector<GPoint3d> vertices;
        QVERIFY(getMultilinestringVertexes(
            scalar(QString("select geom from segments where pkid = %1").arg(pkid)).toString(), vertices));
        QCOMPARE(vertices.size(), 3);
        KPX_COMPARE_FUZZY(vertices.at(1).y, y + 15, 0.001);
        // No node was touched.
        QCOMPARE(scalar(allNodes).toString(), nodesBefore);
    }

    void segmentEditFailureWritesNothing()
    {
        MapItem map(createMap());
        const int segment = MapFixture::segmentId(7, 10);
        model->setSelRoute(segment);
        QVERIFY(map->routeEditDrawn());
        // Moving the last vertex is what makes the save touch a node: the end node has to follow
        // it, and there the trigger below stops the update.
        map->editLinePoints().last() += QPointF(9, 9);
        const QString before =
            scalar(QString("select geom from segments where pkid = %1").arg(segment)).toString();
        // The end nodes cannot be moved: neither may the segment.
        QVERIFY(run("create trigger fixture_no_node_move before update of geom on nodes "
                    "begin select raise(abort, 'node locked'); end"));
        // The result is kept and checked only after the trigger has been dropped. A QVERIFY that
        // failed here would return at once and leave the trigger in the shared project, where
        // every later node move would fail.
        const bool saved = map->routeSaveEdited();
        QVERIFY(run("drop trigger fixture_no_node_move"));
        QVERIFY(!saved);
        // Segment and end nodes are saved as a whole: when the nodes cannot follow, the segment's
        // new geometry must not remain either.
        QCOMPARE(scalar(QString("select geom from segments where pkid = %1").arg(segment)).toString(),
                 before);
    }

    void multiPartSegmentNotEdited()
    {
        MapItem map(createMap());
        // The id after the last grid segment is the fixture's extra segment with several parts.
        model->setSelRoute(MapFixture::segmentCount() + 1);
        map->editAddPoint(GeneralMap::EditLineString, 1, 2);
        QVERIFY(!map->routeEditDrawn());
        // A refused edit leaves the line that was already being drawn as it was.
        QCOMPARE(map->editLinePoints(), QVector<QPointF>({QPointF(1, 2)}));
    }

    void segmentDeleted()
    {
        MapItem map(createMap());
        const int segment = MapFixture::segmentId(11, 12);
        QCOMPARE(map->routeDelete(segment), QString("OK"));
        QCOMPARE(scalar(QString("select count(*) from segments where pkid = %1").arg(segment)).toInt(), 0);

        // One the server knows stays, unmarked.
        setView(map.get(), 17);
        // The routes must be loaded first; otherwise the check at the end, that a refusal reloads
        // nothing, would say nothing.
        QVERIFY(waitLoaded(map->routesSource()));
        const int known = MapFixture::segmentId(4, 0);
        QCOMPARE(map->routeDelete(known), QString("NOT_CREATED"));
        // The source value is kept in segment_details, so the segment's pkid is followed to it by
        // way of the code.
        QCOMPARE(scalar(QString("select d.source from segments s join segment_details d on d.code = s.code "
                                "where s.pkid = %1")
                            .arg(known))
                     .toInt(),
                 0);
        QVERIFY(map->routesSource()->isLoaded());
    }

    // ------------------------------------------------------------ filters, themes, notes, reloads

    void valuesMarkForReload()
    {
        MapItem map(createMap());
        setView(map.get(), 16);
        QVERIFY(waitLoaded(map->nodesSource()));
        QVERIFY(waitLoaded(map->routesSource()));
        map->setNodesTheme(5); // no such theme: only a reload
        QVERIFY(!map->nodesSource()->isLoaded());
        QCOMPARE(map->getNodesTheme(), 0);
        map->requestLoadForView();
        // The layer has to be loaded again here, or the cleared mark after the next setter could
        // still be the one from the theme.
        QVERIFY(waitLoaded(map->nodesSource()));

        map->setNodesFilter(0);
        QCOMPARE(map->getNodesFilter(), 0);
        QVERIFY(!map->nodesSource()->isLoaded());
        map->setRoutesTheme(1);
        QCOMPARE(map->getRoutesTheme(), 1);
        QVERIFY(!map->routesSource()->isLoaded());
        map->setShowAllNotes(1);
        QCOMPARE(map->getShowAllNotes(), 1);
        map->setRoutesTheme(0);
    }

    void reloadsAfterModelChanges()
    {
        MapItem map(createMap());
        setView(map.get(), 16);
        QVERIFY(waitLoaded(map->routesSource()));
        // Stands for a change made elsewhere in the application, which leaves this flag on the
        // model. processReloads acts on it and clears it, so the next call finds nothing to do.
        model->routesNeedReload = true;
        map->processReloads();
        QVERIFY(!model->routesNeedReload);
        QVERIFY(waitLoaded(map->routesSource()));
        // Nothing flagged: nothing reloaded.
        map->processReloads();
        QVERIFY(map->routesSource()->isLoaded());
    }

    void photoLayersReloadOncePerChange()
    {
        MapItem map(createMap());
        // The photo layer is hidden after set-up and would not be loaded without this.
        map->setLayerVisible("ph_nodes", true);
        setView(map.get(), 16);
        QVERIFY(waitLoaded(map->photoNodesSource()));
        // A counter and not a flag: the item compares it with the value it last loaded at, so
        // nobody has to reset it.
        model->photosChanged += 1;
        map->processMapZoom();
        QVERIFY(waitLoaded(map->photoNodesSource()));
        // The loader stored the counter it loaded at: a second call reloads nothing.
        map->processMapZoom();
        QVERIFY(map->photoNodesSource()->isLoaded());
    }

    void parcelList()
    {
        MapItem map(createMap());
        // Leftover ids from an earlier selection. With no parcel selected the call reports false
        // and must still empty the list, so that nobody goes on with the old ones.
        model->parcelIds = {1, 2};
        QVERIFY(!map->setParcelList());
        QVERIFY(model->parcelIds.isEmpty());

        map->setLayerVisible("parcels", true);
        setView(map.get(), 16);
        QVERIFY(waitLoaded(map->parcelsSource()));
        map->setCurrentPickSource("parcels");
        // In this mode the second pick adds to the first instead of replacing it, which is how
        // both parcels end up in the list.
        map->setSelectionMode(GeneralMap::SelectionAppend);
        const double y = MapFixture::nodeY(0) - 150;
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(0) + 50, y, 1.0, true, false) > 0);
        QVERIFY(map->sourceBag().selectAt(MapFixture::nodeX(3) + 50, y, 1.0, true, false) > 0);
        QVERIFY(map->setParcelList());
        // Compared as sets, because the order in which the selected parcels are listed does not
        // matter.
        QCOMPARE(QSet<int>(model->parcelIds.begin(), model->parcelIds.end()), QSet<int>({700, 701}));
    }

    // ------------------------------------------------------------ GPS and points of interest

    void gpsPosition()
    {
        MapItem map(createMap());
        map->setCenter(10, 20);
        map->centerGPSPosition(); // no position yet
        QCOMPARE(map->getCenter(), QPointF(10, 20));
        // A reading that is no position places no marker.
        map->setGPSPosition(qQNaN(), 9.2);
        QCOMPARE(map->gpsSource()->countFeatures(), 0);
        map->setGPSPosition(45.5, 9.2);
        map->setGPSPosition(45.6, 9.3);
        // The second reading moves the marker instead of adding another one.
        QCOMPARE(map->gpsSource()->countFeatures(), 1);
        // ... nor moves the last one.
        for (const QPointF& bad : {QPointF(95, 9.3), QPointF(45.6, 200), QPointF(qInf(), 9.3)})
            map->setGPSPosition(bad.x(), bad.y());
        QCOMPARE(map->gpsSource()->countFeatures(), 1);
        map->centerGPSPosition();
        QPointF expected;
        // The projection takes x before y, so longitude comes first here, while setGPSPosition
        // takes latitude first. The last accepted reading, 45.6 and 9.3, is therefore written as
        // (9.3, 45.6).
        QVERIFY(map->proj().project(map->proj().getProjection(4326), map->proj().getProjection(3857),
                                    QPointF(9.3, 45.6), expected));
        KPX_COMPARE_FUZZY(map->getCenter().x(), expected.x(), 0.01);
        KPX_COMPARE_FUZZY(map->getCenter().y(), expected.y(), 0.01);
    }

    void pointOfInterestAtCentre()
    {
        MapItem map(createMap());
        // addPoi takes a text but no position, so the centre is set beforehand.
        map->setCenter(MapFixture::nodeX(3), MapFixture::nodeY(3));
        QVERIFY(map->addPoi("Cantiere"));
        QCOMPARE(scalar("select count(*) from poi where descr = 'Cantiere'").toInt(), 1);
    }

    // ------------------------------------------------------------ coordinates

    void coordinatesMoveTheMap_data()
    {
        QTest::addColumn<QString>("text");
        // Carried as int in the table and turned back into the enum at the call.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("moves");
        QTest::newRow("projected") << "1262100.5,5544200.25" << int(GeneralMap::FormatProjected) << true;
        QTest::newRow("lat lon") << "45.5,9.2" << int(GeneralMap::FormatLatLon) << true;
        QTest::newRow("monte mario 1") << "1515000,5040000" << int(GeneralMap::FormatMonteMarioZone1) << true;
        QTest::newRow("semicolon") << "45.5;9.2" << int(GeneralMap::FormatLatLon) << false;
        QTest::newRow("one number") << "45.5" << int(GeneralMap::FormatProjected) << false;
        QTest::newRow("three numbers") << "45.5,9.2,0" << int(GeneralMap::FormatMonteMarioZone2) << false;
        QTest::newRow("letters") << "a,b" << int(GeneralMap::FormatLatLon) << false;
        QTest::newRow("not finite") << "nan,5" << int(GeneralMap::FormatProjected) << false;
        // Well formed, but no latitude goes beyond 90. The text has to be refused for its range,
        // not its form.
        QTest::newRow("latitude 95") << "95,9" << int(GeneralMap::FormatLatLon) << false;
    }
    void coordinatesMoveTheMap()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(bool, moves);
        MapItem map(createMap());
        // A centre far from each of the typed positions, so a map that stayed where it was can be
        // recognised.
        map->setCenter(100, 200);
        map->gotoFormattedCoords(text, GeneralMap::eFormatType(format));
        if (!moves) {
            QCOMPARE(map->getCenter(), QPointF(100, 200));
            return;
        }
        QVERIFY(map->getCenter() != QPointF(100, 200));
        // Written back in the same format, the centre reads as the typed text.
        QPointF typed;
        kpx::GeneralMapCoords coords(map->proj());
        QVERIFY(coords.parse(text, format, typed));
        KPX_COMPARE_FUZZY(map->getCenter().x(), typed.x(), 0.01);
        KPX_COMPARE_FUZZY(map->getCenter().y(), typed.y(), 0.01);
        // Projected coordinates are written with two rounded decimals: 1475303.123 becomes
        // 1475303.12 and 5183527.987 becomes 5183527.99.
        QCOMPARE(map->getFormattedCoords(QPointF(1475303.123, 5183527.987), GeneralMap::FormatProjected),
                 QString("1475303.12,5183527.99"));
    }

    void w3wReverse()
    {
        MapItem map(createMap());
        server.reset();
        // The outer "json" tells the test server what to send as the body; the object inside it is
        // the reply that the item gets to read.
        server.setReply("/v2/reverse", QJsonObject{{"json", QJsonObject{{"words", "indice.tavolo.mela"}}}});
        QSignalSpy words(map.get(), &GeneralMap::w3wReadyGet);
        g_previousHandler = qInstallMessageHandler(recordLog);
        // The words have to be fetched first, so the call itself answers with an empty string and
        // the result follows with the w3wReadyGet signal.
        QCOMPARE(map->getFormattedCoords(map->getCenter(), GeneralMap::FormatW3W), QString());
        QVERIFY(words.wait(testutils::untilTestLimit));
        QCOMPARE(words.first().first().toString(), QString("indice.tavolo.mela"));
        const QJsonArray requests = server.requests("/v2/reverse");
        QCOMPARE(requests.size(), 1);
        const QJsonArray params = requests.first().toObject().value("params").toArray();
        QCOMPARE(params.at(1).toArray().at(0).toString(), QString("key"));
        QCOMPARE(params.at(1).toArray().at(1).toString(), QString("M7KQ3WXB"));
        // The position is sent with exactly six decimals on both numbers, in the form
        // 45.500000,9.200000.
        QVERIFY(params.at(0).toArray().at(1).toString().contains(
            QRegularExpression("^-?\\d+\\.\\d{6},-?\\d+\\.\\d{6}$")));
        // The key never reaches the log.
        qInstallMessageHandler(g_previousHandler);
        const QStringList lines = loggedLines();
        // Makes sure that the request was logged at all; without this line, an empty log would
        // pass the check for the key.
        QVERIFY(lines.join('\n').contains("/v2/reverse"));
        for (const QString& line : lines)
            QVERIFY2(!line.contains("M7KQ3WXB"), qPrintable(line));

        // A reply without the words emits nothing.
        server.setReply("/v2/reverse", QJsonObject{{"json", QJsonObject{{"language", "it"}}}});
        // No words signal is expected this time, so there is nothing of that kind to wait for. The
        // emptied download queue marks the moment when the reply has been dealt with, and the
        // unchanged count of words means something only after that.
        QSignalSpy handled(map->downloadManager(), &kpx::DownloadManager::downloadQueueIsEmpty);
        map->getFormattedCoords(map->getCenter(), GeneralMap::FormatW3W);
        QVERIFY(handled.wait(testutils::untilTestLimit));
        QCOMPARE(server.requests("/v2/reverse").size(), 2);
        QCOMPARE(words.size(), 1);
    }

    void w3wForward_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("moves");
        const QJsonObject geometry{{"lng", 9.2}, {"lat", 45.5}};
        QTest::newRow("position") << QJsonObject{{"json", QJsonObject{{"geometry", geometry}}}} << true;
        // Carries a perfectly good position, so the status alone has to keep the map from moving.
        QTest::newRow("status 404") << QJsonObject{{"status", 404},
                                                   {"json", QJsonObject{{"geometry", geometry}}}}
                                    << false;
        QTest::newRow("no lat") << QJsonObject{{"json", QJsonObject{{"geometry", QJsonObject{{"lng", 9.2}}}}}}
                                << false;
        QTest::newRow("not json") << QJsonObject{{"body", "<html></html>"}} << false;
        // A valid latitude, but the map's Web Mercator projection ends at about 85 degrees, so
        // there is no place to go to.
        QTest::newRow("off the map")
            << QJsonObject{{"json", QJsonObject{{"geometry", QJsonObject{{"lng", 9.2}, {"lat", 89.9}}}}}}
            << false;
    }
    void w3wForward()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, moves);
        MapItem map(createMap());
        server.reset();
        server.setReply("/v2/forward", reply);
        map->setCenter(100, 200);
        QSignalSpy handled(map->downloadManager(), &kpx::DownloadManager::downloadQueueIsEmpty);
        map->gotoFormattedCoords("///indice.tavolo mela&x", GeneralMap::FormatW3W);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests("/v2/forward").size(), 1, testutils::untilTestLimit);
        const QJsonObject request = server.requests("/v2/forward").first().toObject();
        // The leading slashes are dropped, the space becomes %20 and the ampersand %26. Sent as it
        // is, the ampersand would end the address and start a parameter named x.
        QCOMPARE(request.value("query").toString(),
                 QString("addr=indice.tavolo%20mela%26x&key=M7KQ3WXB&lang=it&format=json"));
        if (moves) {
            QPointF expected;
            QVERIFY(kpx::GeneralMapCoords(map->proj()).fromLatLon(45.5, 9.2, expected));
            QTRY_VERIFY_WITH_TIMEOUT(map->getCenter() != QPointF(100, 200), testutils::untilTestLimit);
            KPX_COMPARE_FUZZY(map->getCenter().x(), expected.x(), 0.01);
        } else {
            // The queue may already have emptied while the request was being awaited above, and
            // wait() notices only signals that arrive after it is called. So the count is looked
            // at first.
            QVERIFY(handled.count() > 0 || handled.wait(testutils::untilTestLimit));
            QCOMPARE(map->getCenter(), QPointF(100, 200));
        }
    }

    // ------------------------------------------------------------ worker connections

    void workerConnectionsPerItem()
    {
        QString first, second;
        {
            MapItem a(createMap());
            MapItem b(createMap());
            // Copied while the items exist, because the names are compared after both have been
            // destroyed.
            first = a->workerConnectionPrefix();
            second = b->workerConnectionPrefix();
            QVERIFY(first != second);
            setView(a.get(), 16);
            setView(b.get(), 16);
            // A finished load shows that the workers have been at the database, so there were
            // connections to clean up.
            QVERIFY(waitLoaded(a->nodesSource()));
            QVERIFY(waitLoaded(b->nodesSource()));
        }
        // Gone with their items.
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(first) && !name.startsWith(second), qPrintable(name));
    }
};

// Provides main() with the application object that the window and the event loop need. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestGeneralMap)
#include "tst_generalmap.moc"
