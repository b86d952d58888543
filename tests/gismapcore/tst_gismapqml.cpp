// The map item's QML surface in a real Qt Quick engine: the registered type, the meta-object's methods
// in their published order, enum values, properties, the layer switcher lists, the completion step
// with the set-up hook and the load workers it starts.

#include "GisMap.h"
#include "KpxGisRegistration.h"
#include "Layer.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "MetadataDescriptor.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// A map whose set-up hook creates one loaded source, as the application's map items do.
class SetupMap : public kpx::GisMap
{
public:
    // The hook runs while the engine is still completing the item, before the test gets hold of
    // it. What it sees there is therefore kept in members that the test reads afterwards: the
    // completion state, the number of loader calls and the thread they ran on.
    void setupMap() override
    {
        kpx::Source* source = sourceBag().createSource(
            QStringLiteral("probe"),
            [this](kpx::WorkerThreadContextBase*, kpx::Source*, const geos::geom::Envelope&) {
                // thread() is the thread the item lives in, so the comparison turns true when a
                // worker runs the loader. The flag is stored before the counter is raised, because
                // the test waits for loads to reach 1 and then reads the flag straight away. In
                // the opposite order it could still read the initial false.
                loadedOnWorker = QThread::currentThread() != thread();
                ++loads;
                return true;
            },
            geos::geom::GEOS_POINT);
        source->setLoadMode(1);
        source->setLoaded(false);
        layerBag().createLayerVector(QStringLiteral("probe"), source, QStringLiteral("vectormap"));
        // Sampled inside the hook, since by the time create() returns the item is complete and the
        // difference could no longer be seen.
        completeDuringSetup = isComplete();
        // The worker count is set last, after the source and its layer exist. The test later
        // expects getLoadWorkers() to return this same 2, so the completion step must leave a
        // count chosen here alone.
        setLoadWorkers(2);
    }

    // Atomic because a worker thread writes these while the test's thread polls them.
    std::atomic<int> loads{0};
    std::atomic<bool> loadedOnWorker{false};
    // Starts as true, the value the test rejects, so a hook that never ran fails the test just
    // like one that ran too late.
    bool completeDuringSetup = true;
};

// The alias on the root gives the tests two ways to the same item: C++ reads it with
// root->property("map"), and expressions evaluated with the root as scope simply write map.
const char* kScene = R"(
import QtQuick 2.12
import KpxGis 1.0
Item {
    width: 320; height: 240
    property alias map: theMap
    GisMap {
        id: theMap
        anchors.fill: parent
    }
}
)";

// Evaluates one expression with the scope object's properties visible by name, so "map.zoomIn()"
// reaches the item through the root's alias. An expression that throws is logged as a warning and
// yields an invalid QVariant. Several statements can be given at once, separated by semicolons.
QVariant evaluate(QQmlEngine& engine, QObject* scope, const QString& expression)
{
    Q_UNUSED(engine)
    // The scene's own context carries its imports, so type names such as GisMap resolve.
    QQmlExpression e(qmlContext(scope), scope, expression);
    const QVariant v = e.evaluate();
    if (e.hasError())
        qWarning() << e.error();
    return v;
}

} // namespace

// The tests that need QML build an engine and a scene of their own, so no item state passes from
// one to the next. layerSwitcherLists and screenshot create the map directly in C++ instead.
class TstGisMapQml : public QObject
{
    Q_OBJECT

private slots:
    // Type registration is process-wide and has to precede the first component that imports the
    // module, hence its place here. SetupMap goes into a module of its own, which keeps the KpxGis
    // module the same as the one registerKpxGisTypes() sets up.
    void initTestCase()
    {
        testutils::useTestLocations();
        kpx::registerKpxGisTypes();
        qmlRegisterType<SetupMap>("KpxGisTest", 1, 0, "SetupMap");
    }

    void methodsInPublishedOrder()
    {
        // The meta-object holds signals first, then slots, then other invokable methods, each kind
        // in order of declaration. Moving a declaration in the header therefore changes this list
        // even when no signature changes. An overload or a default argument has an entry of its
        // own, which is why setClickMode and clearSelection appear twice.
        const QStringList expected{
            "loadWorkersChanged()",
            "basemapMaskChanged()",
            "askDownload(QUrl,eDownloadVerb,QString,int)",
            "askDownloadData(QUrl,eDownloadVerb,QString,int,QByteArray,QString)",
            "askDownloadTiledImage(QUrl,eDownloadVerb,QString,int,int,int,int,int)",
            "refreshLayerSelector()",
            "clickedOnPoint(double,double)",
            "optionsOnPoint(double,double)",
            "startQueuedNetwork()",
            "onLoadedSource()",
            "enqueueDownload(QUrl,eDownloadVerb,QString,int)",
            "enqueueDownloadData(QUrl,eDownloadVerb,QString,int,QByteArray,QString)",
            "enqueueDownloadTiledImage(QUrl,eDownloadVerb,QString,int,int,int,int,int)",
            "allDownloadsFinished()",
            "doStartQueuedNetwork()",
            "wheelTimeout()",
            "isDebug()",
            "isDesktop()",
            "getAndroidApi()",
            "setMapNote(QString,QString)",
            "zoomIn()",
            "zoomOut()",
            "setCenter(double,double)",
            "getCenter()",
            "setRotation(double)",
            "takeScreenshot(QQuickItemGrabResult*,QString)",
            "setClickMode(eClickMode,eEditGeomType)",
            "setClickMode(eClickMode)",
            "setSelectionRadius(double)",
            "setSelectionMode(eSelectionMode)",
            "getSelectionMode()",
            "clearSelection()",
            "clearSelection(QString)",
            "countFeatures(QString,bool)",
            "screenToWorld(double,double)",
            "getGroups()",
            "getGroupLayers(QString)",
            "setLayerVisible(QString,bool)",
            "addToLayerList(QString,bool)",
            "isInLayerList(QString)",
            "isMobileDevice()",
            "editClear(eEditGeomType)",
            "editCountVertexes(eEditGeomType)",
            "editSuggestAngle(eEditGeomType)",
            "editAddPoint(eEditGeomType,double,double)",
            "editSetDist(eEditGeomType,int,double)",
            "editSetAngle(eEditGeomType,double)",
            "editAddPoint3D(eEditGeomType,double,double,double)",
            "editUndo(eEditGeomType)",
            "editGetKWT(eEditGeomType)",
            "editSetKWT(eEditGeomType,QString)",
        };
        const QMetaObject& meta = kpx::GisMap::staticMetaObject;
        QStringList actual;
        // Starting at methodOffset() leaves out what the base classes declare. The signatures are
        // in Qt's normalized form, without const and reference marks, so a const QString&
        // parameter reads as QString.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            actual << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(actual, expected);
        // The property must name its change signal, as QML bindings on it are re-evaluated through
        // that signal.
        QCOMPARE(meta.property(meta.indexOfProperty("loadWorkers")).notifySignal().name(),
                 QByteArray("loadWorkersChanged"));
        QCOMPARE(meta.property(meta.indexOfProperty("basemapMask")).notifySignal().name(),
                 QByteArray("basemapMaskChanged"));
    }

    void enumValues_data()
    {
        // The expected value of a row is the index of its name, so the arrays must keep the order
        // of the enums, counted from 0: ClickDrawBox, the sixth name, has to be 5. The loop bounds
        // are written by hand and have to follow when a name is added.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        const char* click[] = {"ClickSelect",         "ClickNotify",  "ClickEditVertexes", "ClickFindNearest",
                               "ClickDrawLineString", "ClickDrawBox", "ClickDrawPolygon",  "ClickDrawPoint"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(click[i]) << QString::fromLatin1(click[i]) << i;
        const char* selection[] = {"SelectionReplace", "SelectionAppend", "SelectionSingle"};
        for (int i = 0; i < 3; ++i)
            QTest::newRow(selection[i]) << QString::fromLatin1(selection[i]) << i;
        const char* edit[] = {"EditLineString", "EditPolarMove", "EditBox", "EditPolygon", "EditPoint"};
        for (int i = 0; i < 5; ++i)
            QTest::newRow(edit[i]) << QString::fromLatin1(edit[i]) << i;
    }

    void enumValues()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        // Declaration order matters here: locals are destroyed in reverse, so the scene goes
        // first, then the component, and the engine they depend on last.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The value is looked up on the type, not on an instance. For the row ClickNotify the
        // expression is "GisMap.ClickNotify" and has to give 1.
        QCOMPARE(evaluate(engine, root.get(), QStringLiteral("GisMap.") + name).toInt(), value);
    }

    void surfaceFromQml()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The cast gives null when the alias holds an object of another class, so the check below
        // also proves which C++ type the QML name GisMap stands for.
        auto* map = qvariant_cast<kpx::GisMap*>(root->property("map"));
        QVERIFY(map);
        // create() returns after the engine has run the completion step, so no event loop is
        // needed before this holds.
        QVERIFY(map->isComplete());

        QCOMPARE(evaluate(engine, root.get(), "map.isDesktop() && !map.isDebug() && !map.isMobileDevice()"),
                 QVariant(true));
        // Off Android the API level reads as 0, in line with isMobileDevice() being false above.
        QCOMPARE(evaluate(engine, root.get(), "map.getAndroidApi()").toInt(), 0);

        const QVariantList groups = evaluate(engine, root.get(), "map.getGroups()").toList();
        // Both the number of groups and their order are fixed, since the loop compares by index.
        // The name is the key that getGroupLayers() and createLayerVector() take, the descr is the
        // title to show: "vectormap" is shown as "Map".
        QCOMPARE(groups.size(), 3);
        const QStringList names{"basemap", "overlay", "vectormap"};
        const QStringList titles{"Basemap", "Overlay", "Map"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(groups.at(i).toMap().value("name").toString(), names.at(i));
            QCOMPARE(groups.at(i).toMap().value("descr").toString(), titles.at(i));
        }

        evaluate(engine, root.get(), "map.setCenter(1000, 2000)");
        const QPointF centre = evaluate(engine, root.get(), "map.getCenter()").toPointF();
        QCOMPARE(centre, QPointF(1000, 2000));
        evaluate(engine, root.get(), "map.zoomIn()");
        // A single step in ends at 16, so the map opens below that level. layerSwitcherLists
        // relies on the same start: there a layer with minimum zoom 16 counts as out of zoom on a
        // map that was never zoomed.
        QCOMPARE(map->view().zoom(), 16);
        // Called with one argument, which takes the short form of setClickMode; the refused call
        // further down uses the form with two.
        evaluate(engine, root.get(), "map.setClickMode(GisMap.ClickDrawPoint)");
        QCOMPARE(map->clickMode(), kpx::GisMap::ClickDrawPoint);
        evaluate(engine, root.get(), "map.editAddPoint(GisMap.EditPoint, 1, 2)");
        // The text carries six decimals for each coordinate, so the whole numbers 1 and 2 come
        // back as 1.000000 and 2.000000.
        QCOMPARE(evaluate(engine, root.get(), "map.editGetKWT(GisMap.EditPoint)").toString(),
                 QStringLiteral("POINT(1.000000 2.000000)"));
        // An unsupported combination and a refused text do not raise anything in QML.
        evaluate(engine, root.get(), "map.setClickMode(GisMap.ClickEditVertexes, GisMap.EditPolarMove)");
        // The refused combination leaves the mode as it was, so ClickDrawPoint from the earlier
        // call is still in force.
        QCOMPARE(map->clickMode(), kpx::GisMap::ClickDrawPoint);
        // The ring is not closed: it ends at 1 0 but starts at 0 0.
        evaluate(engine, root.get(), "map.editSetKWT(GisMap.EditPolygon, 'POLYGON((0 0,1 1,1 0))')");
        evaluate(engine, root.get(), "map.setMapNote('nota', 'altra')");
        // The note is handed on to the scale bar, the first argument as its main text and the
        // second as its alternative text.
        QCOMPARE(map->scaleBar()->text(), QStringLiteral("nota"));
        QCOMPARE(map->scaleBar()->textAlt(), QStringLiteral("altra"));
    }

    void propertiesNotifyOnlyOnChange()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* map = qvariant_cast<kpx::GisMap*>(root->property("map"));
        // The spies are connected after the scene has been created, so signals emitted during
        // creation do not count.
        QSignalSpy workers(map, &kpx::GisMap::loadWorkersChanged);
        QSignalSpy mask(map, &kpx::GisMap::basemapMaskChanged);
        // These are the values the properties already have after creation, so assigning them must
        // stay silent. A setter that emitted without comparing first would show up here with a
        // count of 1.
        evaluate(engine, root.get(), "map.loadWorkers = 0; map.basemapMask = false");
        QCOMPARE(workers.count(), 0);
        QCOMPARE(mask.count(), 0);
        evaluate(engine, root.get(), "map.loadWorkers = 2; map.basemapMask = true");
        QCOMPARE(workers.count(), 1);
        QCOMPARE(mask.count(), 1);
        QCOMPARE(evaluate(engine, root.get(), "map.loadWorkers").toInt(), 2);
        // The same rule for a value that is not the default: 2 is already set, so the count stays
        // at 1.
        evaluate(engine, root.get(), "map.loadWorkers = 2");
        QCOMPARE(workers.count(), 1);
        // Destroying the scene stops and joins the two workers.
        root.reset();
    }

    void layerSwitcherLists()
    {
        kpx::GisMap map;
        // Of the two base maps, the first one added, osm, is expected to be the visible one
        // further down, and bing to start hidden.
        map.addOsmBasemap(false);
        map.addBingBasemap(QStringLiteral("key"), false);
        kpx::SourceBag& sources = map.sourceBag();
        kpx::LayerBag& layers = map.layerBag();
        // Creates a vector layer on a source without a loader. The settings text lists setting
        // names separated by commas, and a name's position is the index that setValue() takes;
        // with an empty text the layer gets no settings at all.
        auto vector = [&](const QString& name, const QString& settings) {
            kpx::Source* s = sources.createSource(name, kpx::Source::Loader(), geos::geom::GEOS_POINT);
            kpx::Layer* layer = layers.createLayerVector(name, s, QStringLiteral("vectormap"));
            if (!settings.isEmpty())
                layer->settingsDescriptor.create(settings);
            return layer;
        };
        vector(QStringLiteral("plain"), QString());
        kpx::Layer* hidden =
            vector(QStringLiteral("hidden"), QStringLiteral("description,description_original"));
        // Index 1 is description_original, so the description at index 0 stays empty. That is what
        // keeps the layer out of the switcher.
        kpx::MetadataDescriptor::setValue(hidden->settings, 1, QStringLiteral("Catasto"));
        kpx::Layer* named = vector(QStringLiteral("named"), QStringLiteral("description"));
        kpx::MetadataDescriptor::setValue(named->settings, 0, QStringLiteral("Nodi"));
        // One level above the map's current zoom, which makes the layer out of zoom without
        // removing it from the list.
        named->setMinZoom(16);
        // The refresh comes after the settings and the zoom limit have been changed, so the
        // queries below see the final state.
        layers.refresh();

        QVariantList basemaps = map.getGroupLayers(QStringLiteral("basemap"));
        QCOMPARE(basemaps.size(), 2);
        QCOMPARE(basemaps.at(0).toMap().value("name").toString(), QStringLiteral("osm"));
        QCOMPARE(basemaps.at(0).toMap().value("descr").toString(), QStringLiteral("Open street map"));
        QCOMPARE(basemaps.at(0).toMap().value("isVisible").toBool(), true);
        QCOMPARE(basemaps.at(1).toMap().value("descr").toString(), QStringLiteral("Bing aerial"));
        QCOMPARE(basemaps.at(1).toMap().value("isVisible").toBool(), false);

        QVariantList vectors = map.getGroupLayers(QStringLiteral("vectormap"));
        QStringList listed;
        for (const QVariant& v : vectors)
            listed << v.toMap().value("descr").toString();
        // The layer without settings is listed under its own name, "plain", while the one with a
        // description shows that instead of its name: "named" appears as "Nodi".
        QCOMPARE(listed, QStringList({"plain", "Nodi"})); // "hidden" has an empty description
        QCOMPARE(vectors.at(1).toMap().value("outOfZoom").toBool(), true);
        QCOMPARE(vectors.at(0).toMap().value("outOfZoom").toBool(), false);
        QCOMPARE(map.getGroupLayers(QStringLiteral("nothing")).size(), 0);

        QCOMPARE(map.isInLayerList(QStringLiteral("plain")), true);
        QCOMPARE(map.isInLayerList(QStringLiteral("unknown")), false);
        QCOMPARE(map.isInLayerList(QStringLiteral("hidden")), false);
        // Adding works here because the layer has a description_original to go by. The group grows
        // from two entries to three, and the call with false takes it back out.
        map.addToLayerList(QStringLiteral("hidden"), true);
        QCOMPARE(map.isInLayerList(QStringLiteral("hidden")), true);
        QCOMPARE(map.getGroupLayers(QStringLiteral("vectormap")).size(), 3);
        map.addToLayerList(QStringLiteral("hidden"), false);
        QCOMPARE(map.isInLayerList(QStringLiteral("hidden")), false);
        map.addToLayerList(QStringLiteral("named"), false); // no "description_original": unchanged
        QCOMPARE(map.isInLayerList(QStringLiteral("named")), true);

        // The spy is created here so that it counts just the two setLayerVisible() calls that
        // follow.
        QSignalSpy refreshed(&map, &kpx::GisMap::refreshLayerSelector);
        map.setLayerVisible(QStringLiteral("bing"), true);
        // Base maps exclude one another: showing bing hides osm without a separate call.
        QCOMPARE(map.getGroupLayers(QStringLiteral("basemap")).at(0).toMap().value("isVisible").toBool(),
                 false);
        QCOMPARE(map.getGroupLayers(QStringLiteral("basemap")).at(1).toMap().value("isVisible").toBool(),
                 true);
        map.setLayerVisible(QStringLiteral("unknown"), true);
        // The unknown name changes no layer, yet the signal is emitted for it as well, which
        // brings the count to 2.
        QCOMPARE(refreshed.count(), 2);
    }

    void setupHookRunsBeforeTheFirstLoad()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.12\nimport KpxGisTest 1.0\nSetupMap { width: 200; height: 100 }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // SetupMap has no Q_OBJECT of its own, so qobject_cast cannot tell it from its base class.
        // The component's root type is known from the QML text above, which makes the static cast
        // correct.
        auto* map = static_cast<SetupMap*>(root.get());
        QVERIFY(!map->completeDuringSetup);
        QVERIFY(map->isComplete());
        QCOMPARE(map->getLoadWorkers(), 2);
        // The completion queues the first loads; a worker runs the loader on its own thread.
        QTRY_VERIFY_WITH_TIMEOUT(map->loads.load() >= 1, testutils::untilTestLimit);
        QVERIFY(map->loadedOnWorker.load());
        // Deleted directly, never in a window: its workers end first. A destructor of this class
        // would come too late, as QML made the item as a subclass of it whose destructor runs first.
        map->stopLoadWorkers();
        root.reset();
    }

    void screenshot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = QDir::currentPath();
        // File names given to takeScreenshot() are relative and end up in the current directory,
        // so the test moves into a temporary one. The old directory is restored at the end, before
        // the temporary one is removed with its object.
        QDir::setCurrent(dir.path());
        QQuickWindow window;
        window.resize(100, 80);
        auto* map = new kpx::GisMap(window.contentItem());
        map->setSize(QSizeF(100, 80));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testutils::untilTestLimit));
        QSharedPointer<QQuickItemGrabResult> grab = map->grabToImage();
        QVERIFY(grab);
        // grabToImage() only schedules the grab. The image is there once ready has been emitted,
        // so takeScreenshot() must not be called before this wait is over.
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        QVERIFY(ready.wait(testutils::untilTestLimit));

        // Only the exact name "clipboard" goes to the clipboard; any other name is a file.
        QGuiApplication::clipboard()->clear();
        map->takeScreenshot(grab.data(), QStringLiteral("Clipboard.png"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Clipboard.png"))));
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        map->takeScreenshot(grab.data(), QStringLiteral("clipboard"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("clipboard"))));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), grab->image().size());
        // A null grab result must be ignored: no crash and no file.
        map->takeScreenshot(nullptr, QStringLiteral("x.png"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.png"))));
        delete map;
        QDir::setCurrent(previous);
    }
};

// The macro supplies main(). The moc output is included below because the Q_OBJECT class is
// defined in this source file rather than in a header.
QTEST_MAIN(TstGisMapQml)
#include "tst_gismapqml.moc"
