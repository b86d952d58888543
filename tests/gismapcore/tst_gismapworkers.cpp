// The map item's load workers over its life in a real Qt Quick scene: every way a screen lets an item go
// (destroy(), a page popped from a stack, a loader unloading, its parent, window, view or engine going)
// stops and joins the workers before the item's destruction begins, as they call back into it; an item
// taken out of its window and put back gets its workers again.

#include "GisMap.h"
#include "KpxGisRegistration.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "WorkerThreadContextBase.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// What the workers of the watched map did; it outlives the map.
struct Probe
{
    std::atomic<int> contextsMade{0};
    std::atomic<int> workersRunning{0};
    std::atomic<bool> going{false};
    std::atomic<int> callsWhileGoing{0};
    int runningWhenGoing = -1;

    void reset()
    {
        contextsMade = 0;
        workersRunning = 0;
        going = false;
        callsWhileGoing = 0;
        runningWhenGoing = -1;
    }
};
Probe g_probe;

// A worker makes its context when it starts and deletes it when it ends: the context's life is the
// worker's.
class CountedContext : public kpx::WorkerThreadContextBase
{
public:
    CountedContext()
    {
        ++g_probe.contextsMade;
        ++g_probe.workersRunning;
    }
    ~CountedContext() override { --g_probe.workersRunning; }
};

class WatchedMap : public kpx::GisMap
{
public:
    ~WatchedMap() override
    {
        g_probe.runningWhenGoing = g_probe.workersRunning;
        g_probe.going = true;
        // A worker still running calls in at once when woken with nothing queued.
        sourceBag().wakeAllWorkers();
    }

    void setupMap() override
    {
        latest = this;
        setLoadWorkers(2);
    }

    kpx::WorkerThreadContextBase* createWorkerContext(int) override
    {
        record();
        return new CountedContext;
    }
    kpx::WorkerThreadContextBase* workerIdle(kpx::WorkerThreadContextBase* context) override
    {
        record();
        return context;
    }

    static QPointer<WatchedMap> latest;

private:
    static void record()
    {
        if (g_probe.going)
            ++g_probe.callsWhileGoing;
    }
};
QPointer<WatchedMap> WatchedMap::latest;

QString scene(const QString& body)
{
    return QStringLiteral("import QtQuick 2.12\nimport QtQuick.Controls 2.12\nimport QtQuick.Window 2.12\n"
                          "import KpxGisTest 1.0\n") +
           body;
}

bool run(QObject* scope, const QString& expression)
{
    QQmlExpression e(qmlContext(scope), scope, expression);
    e.evaluate();
    if (e.hasError())
        qWarning() << e.error();
    return !e.hasError();
}

} // namespace

class TstGisMapWorkers : public QObject
{
    Q_OBJECT

public:
    // Where the scene is shown.
    enum Host
    {
        InWindow,    // an item scene made by a component and put in a window of the test
        OwnWindow,   // a Window scene made by a component
        Application, // a Window scene loaded by an application engine
        View,        // an item scene shown by a view
    };
    Q_ENUM(Host)

    // How the map goes.
    enum Going
    {
        DestroyCalled,
        PagePopped,
        LoaderUnloaded,
        ParentDeleted,
        WindowDeleted,
        EngineDeleted,
        ViewDeleted,
    };
    Q_ENUM(Going)

private slots:
    void initTestCase()
    {
        testutils::useTestLocations();
        kpx::registerKpxGisTypes();
        qmlRegisterType<WatchedMap>("KpxGisTest", 1, 0, "WatchedMap");
    }

    void init() { g_probe.reset(); }

    void workersEndBeforeTheItemGoes_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Going>("going");
        QTest::addColumn<QString>("action"); // run in the scene's root

        const QString map = QStringLiteral("WatchedMap { width: 200; height: 100 }");
        QTest::newRow("destroy()") << InWindow << "Item { " + map + " }" << DestroyCalled
                                   << "children[0].destroy()";
        QTest::newRow("popped from a stack")
            << InWindow
            << "Item { property alias stack: stack\n"
               "StackView { id: stack; initialItem: Item {} }\n"
               "Component { id: page; " +
                   map +
                   " }\n"
                   "Component.onCompleted: stack.push(page, {}, StackView.Immediate) }"
            << PagePopped << "stack.pop(StackView.Immediate)";
        QTest::newRow("loader unloaded") << InWindow
                                         << "Item { property alias loader: loader\n"
                                            "Loader { id: loader; sourceComponent: Component { " +
                                                map + " } } }"
                                         << LoaderUnloaded << "loader.active = false";
        QTest::newRow("parent deleted") << InWindow << "Item { Item { objectName: 'parent'; " + map + " } }"
                                        << ParentDeleted << QString();
        QTest::newRow("window deleted")
            << OwnWindow << "Window { width: 200; height: 100; Item { " + map + " } }" << WindowDeleted
            << QString();
        // As the application ends: its engine deletes the window, whose stack holds the map's page.
        QTest::newRow("application engine deleted")
            << Application
            << "ApplicationWindow { width: 200; height: 100\n"
               "StackView { anchors.fill: parent; initialItem: Item {}\n"
               "Component.onCompleted: push(page, {}, StackView.Immediate) }\n"
               "Component { id: page; Item { " +
                   map + " } } }"
            << EngineDeleted << QString();
        QTest::newRow("view deleted")
            << View << "Item { width: 200; height: 100; " + map + " }" << ViewDeleted << QString();
    }
    void workersEndBeforeTheItemGoes()
    {
        QFETCH(Host, host);
        QFETCH(QString, body);
        QFETCH(Going, going);
        QFETCH(QString, action);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QQuickWindow> window;
        std::unique_ptr<QObject> root;
        std::unique_ptr<QQuickView> view;
        if (host == Application) {
            auto* application = new QQmlApplicationEngine;
            engine.reset(application);
            application->loadData(scene(body).toUtf8());
            QVERIFY(!application->rootObjects().isEmpty());
        } else if (host == View) {
            const QString file = dir.filePath(QStringLiteral("scene.qml"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(scene(body).toUtf8());
            out.close();
            view = std::make_unique<QQuickView>();
            view->setSource(QUrl::fromLocalFile(file));
            QCOMPARE(view->status(), QQuickView::Ready);
        } else {
            engine = std::make_unique<QQmlEngine>();
            QQmlComponent component(engine.get());
            component.setData(scene(body).toUtf8(), QUrl());
            root.reset(component.create());
            QVERIFY2(root, qPrintable(component.errorString()));
            if (host == InWindow) {
                window = std::make_unique<QQuickWindow>();
                qobject_cast<QQuickItem*>(root.get())->setParentItem(window->contentItem());
            }
        }
        const QPointer<WatchedMap> map = WatchedMap::latest;
        QVERIFY(map);
        QVERIFY(map->window());
        QTRY_COMPARE_WITH_TIMEOUT(g_probe.workersRunning.load(), 2, testutils::untilTestLimit);

        switch (going) {
        case DestroyCalled:
        case PagePopped:
        case LoaderUnloaded:
            QVERIFY(run(root.get(), action));
            break;
        case ParentDeleted:
            delete root->findChild<QQuickItem*>(QStringLiteral("parent"));
            break;
        case WindowDeleted:
            root.reset();
            break;
        case EngineDeleted:
            engine.reset();
            break;
        case ViewDeleted:
            view.reset();
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(map.isNull(), testutils::untilTestLimit);

        QCOMPARE(g_probe.runningWhenGoing, 0);
        QCOMPARE(g_probe.callsWhileGoing.load(), 0);
        QCOMPARE(g_probe.contextsMade.load(), 2);
    }

    void workersFollowTheItemOutOfItsWindowAndBack()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(scene("WatchedMap { width: 200; height: 100 }").toUtf8(), QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        WatchedMap* map = WatchedMap::latest;
        QVERIFY(map);
        QQuickWindow window;
        map->setParentItem(window.contentItem());
        QTRY_COMPARE_WITH_TIMEOUT(g_probe.workersRunning.load(), 2, testutils::untilTestLimit);

        // Out of the window: the workers have ended when the item is out, the count is kept.
        map->setParentItem(nullptr);
        QCOMPARE(g_probe.workersRunning.load(), 0);
        QCOMPARE(map->getLoadWorkers(), 2);
        map->setParentItem(window.contentItem());
        QTRY_COMPARE_WITH_TIMEOUT(g_probe.workersRunning.load(), 2, testutils::untilTestLimit);

        // A count set while out of any window starts its workers there, and joining a window then
        // starts no more.
        map->setParentItem(nullptr);
        map->setLoadWorkers(1);
        map->setParentItem(window.contentItem());
        map->setLoadWorkers(0);
        QCOMPARE(g_probe.workersRunning.load(), 0);
        QCOMPARE(g_probe.contextsMade.load(), 2 + 2 + 1);
    }
};

QTEST_MAIN(TstGisMapWorkers)
#include "tst_gismapworkers.moc"
