// Source bag: the load queue (which sources, which envelope, coalescing), the pixmap pool, selection
// through the bag, and real load workers: results, failures, exceptions, reloads asked during a load,
// clearing during a load, call-backs on the GUI thread, contexts and stopping.
#include "Feature.h"
#include "FeatureRaster.h"
#include "GisMapNotifications.h"
#include "KpxException.h"
#include "LayerBag.h"
#include "LayerRaster.h"
#include "LayerVector.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "WorkerLoadThread.h"
#include "WorkerThreadContextBase.h"

#include <geos/geom/GeometryFactory.h>
#include <geos/geom/Point.h>

#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Workers log from their own threads while the test counts lines, so the list is touched only
// under this mutex.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The guard ends with the inner block, before the message is passed on. The previous
        // handler therefore runs without the mutex and cannot block on it by logging.
        QMutexLocker guard(&g_logMutex);
        g_log.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Counts the messages that contain the text, with case respected; a message containing it twice
// counts once.
int logged(const QString& text)
{
    QMutexLocker guard(&g_logMutex);
    return g_log.filter(text).size();
}

// Counts contexts from construction to destruction, so that a test can see that stopping the
// workers freed them all.
std::atomic<int> g_contextsAlive{0};

struct Context : kpx::WorkerThreadContextBase
{
    explicit Context(int index) : index(index) { ++g_contextsAlive; }
    ~Context() override { --g_contextsAlive; }
    int index;
    int prepared = 0;
};

// Plays the owner of the bag and the workers. Its counters are atomic because the workers call it
// from their own threads while the test reads them.
struct Owner : kpx::GisMapNotifications
{
    std::atomic<int> created{0};
    std::atomic<int> prepared{0};
    std::atomic<int> changes{0};
    kpx::WorkerThreadContextBase* createWorkerContext(int index) override
    {
        ++created;
        // The owner keeps no pointer to the context, so it is not the one to free it. The tests
        // expect the count of living contexts to be back at 0 once the workers have stopped.
        return new Context(index);
    }
    void prepareWorkerContext(kpx::WorkerThreadContextBase* context, const QString&, kpx::Source*) override
    {
        // The cast holds because createWorkerContext above makes nothing but this type.
        ++static_cast<Context*>(context)->prepared;
        ++prepared;
    }
    void sourcesChanged() override { ++changes; }
};

// A one-shot gate a loader can wait at, so that the test acts while the load is running.
struct Gate
{
    // Released by the loader when it arrives; the test acquires it to know that a load is really
    // running.
    QSemaphore entered;
    // Released by the test to let one loader through. A semaphore keeps its permits, so it may be
    // released before the loader gets here, and that loader then passes without stopping.
    QSemaphore open;
    void pass()
    {
        entered.release();
        open.acquire();
    }
};

// Counts the workers' results as they reach the test's thread. A signal spy would record each on the
// worker that sends it, while the test reads the spy.
struct ResultCounter : QObject
{
    // Has to be made after the workers are started, since it connects to the ones in the list at
    // that moment.
    explicit ResultCounter(const QVector<kpx::WorkerLoadThread*>& workers)
    {
        for (kpx::WorkerLoadThread* worker : workers)
            connect(
                worker, &kpx::WorkerLoadThread::resultReady, this, [this] { ++count; }, Qt::QueuedConnection);
    }
    int count = 0;
};

// An empty string means that no KpxException came; exceptions of other types are not caught here.
QString thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const kpx::KpxException& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// The first tests need no threads: they take requests from the bag themselves, as a worker would.
// The later ones start real workers, hold a loader at a gate where timing matters, and wait for
// states rather than for a fixed time.
class TestSourceBag : public QObject
{
    Q_OBJECT

private:
    geos::geom::GeometryFactory::Ptr factory = geos::geom::GeometryFactory::create();
    // Filled by startWorkers and emptied once they have stopped. The workers use the test's local
    // bag and owner, so they have to end before those go out of scope.
    QVector<kpx::WorkerLoadThread*> workers;

    // A loader that puts one point in the middle of the requested area.
    kpx::Source::Loader pointLoader(std::atomic<int>* calls = nullptr, Gate* gate = nullptr)
    {
        // Counter and gate are captured as pointers, so the test has to keep both alive until its
        // workers have stopped.
        return [this, calls, gate](kpx::WorkerThreadContextBase*, kpx::Source* s,
                                   const geos::geom::Envelope& e) {
            if (calls)
                ++*calls;
            // Waits before anything is changed, so while the gate is shut the source still holds
            // its old features and the load holds the lock word.
            if (gate)
                gate->pass();
            // Clearing restarts the numbering, so the new point gets id 1 and earlier ids vanish.
            s->clearFeatures(true);
            geos::geom::Coordinate c;
            e.centre(c);
            s->addFeature(s->createFeature(0, factory->createPoint(c)));
            return true;
        };
    }

    // The workers are asleep in their wait before the test queues anything, so that each request
    // reaches them through a wake.
    void startWorkers(Owner* owner, kpx::SourceBag* bag, int n)
    {
        // The owner's count may already include earlier workers, so the wait below is for n more
        // and not for a total.
        const int before = owner->created;
        for (int i = 0; i < n; ++i) {
            auto* w = new kpx::WorkerLoadThread(nullptr, owner, bag, i);
            workers.append(w);
            w->start();
        }
        QTRY_COMPARE_WITH_TIMEOUT(owner->created.load(), before + n, testutils::untilTestLimit);
        // A worker that has its context may not be waiting yet, so the bag's own count of sleepers
        // is awaited as well.
        QTRY_COMPARE_WITH_TIMEOUT(bag->waitingWorkers(), n, testutils::untilTestLimit);
    }
    void stopWorkers(kpx::SourceBag* bag)
    {
        // All are asked to stop before the first is waited for, so they finish side by side. The
        // wake reaches those asleep, and the wait must come before the deletion because a running
        // thread object must not be destroyed.
        for (auto* w : qAsConst(workers))
            w->requestStop();
        bag->wakeAllWorkers();
        for (auto* w : qAsConst(workers))
            w->wait();
        qDeleteAll(workers);
        workers.clear();
    }

    // Plays a worker without a thread: it takes the next request, which arrives with its source
    // locked, stores a result for the requested envelope and unlocks. The stamp is read on the
    // spot, so no reload can come between and the result is accepted.
    static void settle(kpx::SourceBag& bag, kpx::Source* s, const geos::geom::Envelope& view, bool ok = true)
    {
        kpx::LoadRequest r = bag.takeRequest();
        QCOMPARE(r.source, s);
        s->storeLoadResult(ok, r.envelope, s->loadGeneration());
        bag.unlockSource(s);
        Q_UNUSED(view)
    }

private slots:
    // The previous handler is kept so that messages still reach the normal test output, and it is
    // put back after the last test.
    void initTestCase() { g_previous = qInstallMessageHandler(capture); }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }
    void init()
    {
        QMutexLocker guard(&g_logMutex);
        // Emptied before each test, so that counted messages belong to that test alone.
        g_log.clear();
    }

    void createSource()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::Source* nodes = bag.createSource("nodes", nullptr, 0);
        QCOMPARE(bag.getSource("nodes"), nodes);
        // Names are matched with case, so this finds nothing.
        QVERIFY(!bag.getSource("Nodes"));
        QCOMPARE(thrown([&] { bag.createSource("nodes", nullptr, 1); }),
                 QStringLiteral("Error on kpx::SourceBag::createSource: source nodes already exists"));
        kpx::Source* osm = bag.createRasterSource("osm", false, nullptr);
        QVERIFY(osm->isRaster());
        QVERIFY(!osm->useTileCache());
        QCOMPARE(osm->loadMode(), 2);
        // A raster source starts in mode 2 and unloaded, so its first request queues it, unlike a
        // new source in mode 0.
        QVERIFY(!osm->isLoaded());
    }

    void whichSourcesAreQueued()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* never = bag.createSource("a_never", nullptr, 0); // mode 0
        kpx::Source* once = bag.createSource("b_once", nullptr, 0);
        once->setLoadMode(1);
        kpx::Source* always = bag.createSource("c_always", nullptr, 0);
        always->setLoadMode(3);
        kpx::Source* detail = bag.createSource("d_detail", nullptr, 0);
        // Mode 2 alone would queue it, but the zoom of 14 used first is under its minimum of 16.
        detail->setLoadMode(2);
        detail->setMinZoom(16);
        kpx::Source* hidden = bag.createSource("e_hidden", nullptr, 0);
        hidden->setLoadMode(2);
        for (kpx::Source* s : {never, once, always, detail, hidden})
            layers.createLayerVector(s->name(), s, "vectormap");
        kpx::Layer* hiddenLayer = layers.getLayer("e_hidden");
        // Hidden before the first request: a source with no visible layer is not queued, although
        // it has never been loaded.
        layers.setLayerVisible(hiddenLayer, false);

        const geos::geom::Envelope view(0, 100, 0, 50);
        bag.requestLoad(view, 14);
        QCOMPARE(logged("under z d_detail"), 1);
        // Of five sources two qualify. One has mode 0, one is under its minimum zoom, which is
        // logged, and one is hidden.
        QCOMPARE(bag.queuedCount(), 2);
        settle(bag, once, view);
        settle(bag, always, view);

        bag.requestLoad(view, 14);
        QCOMPARE(bag.queuedCount(), 1); // the once-loaded source stays loaded; mode 3 always comes
        settle(bag, always, view);

        layers.setLayerVisible(hiddenLayer, true);
        bag.requestLoad(view, 16);
        // The mode 3 source comes every time, and the other two now pass the zoom and visibility
        // checks. The source in mode 1 has its data and stays out.
        QCOMPARE(bag.queuedCount(), 3);
        QCOMPARE(bag.takeRequest().source, always);
        // Taking a request locks its source, so it has to be unlocked even though no result is
        // stored.
        bag.unlockSource(always);
        QCOMPARE(bag.takeRequest().source, detail);
        bag.unlockSource(detail);
        QCOMPARE(bag.takeRequest().source, hidden);
        bag.unlockSource(hidden);
        // An empty queue gives a request without a source, which is how a caller sees that there
        // is nothing to do.
        QVERIFY(!bag.takeRequest().source);
    }

    void vectorMarginAndRasterEquality()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* nodes = bag.createSource("nodes", nullptr, 0);
        nodes->setLoadMode(2);
        kpx::Source* osm = bag.createRasterSource("osm", true, nullptr);
        layers.createLayerVector("nodes", nodes, "vectormap");
        layers.createLayerRaster("osm", osm, "basemap");

        const geos::geom::Envelope view(1000, 1200, 5000, 5100); // larger side 200: margin 60
        bag.requestLoad(view, 15);
        QCOMPARE(bag.queuedCount(), 2);
        kpx::LoadRequest first = bag.takeRequest();
        QCOMPARE(first.source, nodes);
        // The margin of 60 goes on all four sides: 1000 - 60 = 940, 1200 + 60 = 1260, 5000 - 60 =
        // 4940 and 5100 + 60 = 5160.
        QCOMPARE(first.envelope, geos::geom::Envelope(940, 1260, 4940, 5160));
        nodes->storeLoadResult(true, first.envelope, nodes->loadGeneration());
        bag.unlockSource(nodes);
        kpx::LoadRequest second = bag.takeRequest();
        QCOMPARE(second.source, osm);
        // Raster sources are asked for exactly the view, without a margin.
        QCOMPARE(second.envelope, view);
        osm->storeLoadResult(true, second.envelope, osm->loadGeneration());
        bag.unlockSource(osm);

        bag.requestLoad(view, 15);
        // The view is inside the vector source's loaded area and equal to the raster source's, so
        // neither needs a load.
        QCOMPARE(bag.queuedCount(), 0);

        // A pan inside the margin reloads only the raster source; one past it reloads both.
        bag.requestLoad(geos::geom::Envelope(1050, 1250, 5050, 5150), 15);
        // The view's 1050 to 1250 by 5050 to 5150 lies inside 940 to 1260 by 4940 to 5160, so the
        // vector source has it all. The raster source needs an equal envelope and is queued for
        // any shift.
        QCOMPARE(bag.queuedCount(), 1);
        QCOMPARE(bag.takeRequest().source, osm);
        bag.unlockSource(osm);
        // The right edge at 1261 is one unit beyond the loaded 1260, which is enough to reload the
        // vector source.
        bag.requestLoad(geos::geom::Envelope(1061, 1261, 5000, 5100), 15);
        QCOMPARE(bag.queuedCount(), 2);
    }

    void requestsCoalesce()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* a = bag.createSource("a", nullptr, 0);
        kpx::Source* b = bag.createRasterSource("b", true, nullptr);
        a->setLoadMode(2);
        layers.createLayerVector("a", a, "vectormap");
        layers.createLayerRaster("b", b, "basemap");
        bag.requestLoad(geos::geom::Envelope(0, 10, 0, 10), 15);
        const geos::geom::Envelope newest(100, 110, 0, 10);
        // Nothing was taken since the first request, so both sources are still queued. They keep a
        // single entry each, and only the envelope is replaced by the newest.
        bag.requestLoad(newest, 15);
        QCOMPARE(bag.queuedCount(), 2);
        kpx::LoadRequest r = bag.takeRequest();
        QCOMPARE(r.source, a);
        // The larger side is 10, so the margin is 3, giving 97 to 113 and -3 to 13 around the
        // newest view; nothing of the first view is left.
        QCOMPARE(r.envelope, geos::geom::Envelope(97, 113, -3, 13));
        bag.unlockSource(a);
        r = bag.takeRequest();
        QCOMPARE(r.source, b);
        QCOMPARE(r.envelope, newest);
        bag.unlockSource(b);
    }

    void pixmapPool()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        QVector<QPixmap*> taken;
        for (int i = 0; i < 60; ++i)
            taken.append(bag.acquirePixmap());
        QVERIFY(!taken.contains(nullptr));
        QCOMPARE(logged("pixamp cache is full"), 0);
        // All 60 are out and the pool makes no more: it gives null and logs once, so a caller has
        // to be ready for a tile without a pooled pixmap.
        QVERIFY(!bag.acquirePixmap());
        QCOMPARE(logged("pixamp cache is full"), 1);
        bag.releasePixmap(taken[7]);
        bag.releasePixmap(taken[9]);
        QCOMPARE(bag.acquirePixmap(), taken[9]); // most recently released first
        QCOMPARE(bag.pixmapsCreated(), 60);
        for (QPixmap* p : qAsConst(taken))
            bag.releasePixmap(p); // the bag deletes them
    }

    void selectionThroughTheBag()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* nodes = bag.createSource("nodes", nullptr, 0);
        kpx::Source* other = bag.createSource("other", nullptr, 0);
        for (kpx::Source* s : {nodes, other}) {
            layers.createLayerVector(s->name(), s, "vectormap");
            // Both sources get a feature with the same id at the same place, so only the pickable
            // flag decides which one a pick can hit.
            s->addFeature(s->createFeature(1, factory->createPoint(geos::geom::Coordinate(0, 0))));
        }
        // Layers are visible and features lie under the pick, yet no source is pickable until one
        // is named.
        QCOMPARE(bag.selectAt(0, 0, 1, false, false), 0); // nothing pickable yet
        bag.setPickSource("nodes");
        QVERIFY(nodes->isPickable());
        QVERIFY(!other->isPickable());

        int holder = -1;
        int calls = 0;
        nodes->onSelectionChanged = [&](kpx::Source* s) {
            holder = s->lockHolder();
            ++calls;
        };
        QCOMPARE(bag.selectAt(0, 0, 1, false, false), 1);
        QCOMPARE(calls, 1);
        // The bag does the locking around the pick, and the call-back comes after its release, as
        // the free word shows.
        QCOMPARE(holder, 0);
        QCOMPARE(owner.changes.load(), 1);
        QCOMPARE(bag.clearSelection(), 1);
        QCOMPARE(calls, 2);
        QCOMPARE(holder, 0);

        // A second visible layer over the same source must not toggle the pick straight back.
        layers.createLayerVector("nodes_labels", nodes, "overlay");
        QCOMPARE(bag.selectAt(0, 0, 1, true, false), 1);
        QVERIFY(nodes->isSelected(1));
        // The hit is counted although the toggle takes it out of the selection.
        QCOMPARE(bag.selectAt(0, 0, 1, true, false), 1);
        QVERIFY(!nodes->isSelected(1));
        // Hidden first, so that hiding the other layer below leaves the source without any visible
        // layer. One remaining visible layer would still allow the pick.
        layers.setLayerVisible(layers.getLayer("nodes_labels"), false);

        layers.setLayerVisible(layers.getLayer("nodes"), false);
        QCOMPARE(bag.selectAt(0, 0, 1, false, false), 0);
        // A name that matches no source takes the flag away from the one that had it.
        bag.setPickSource("nobody");
        QVERIFY(!nodes->isPickable());
    }

    void lockWords()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::Source* s = bag.createSource("s", nullptr, 0);
        QVERIFY(bag.tryLockSource(s));
        // The bag's try takes the word under code 3 and its blocking lock under code 4, so the
        // holder tells the two apart.
        QCOMPARE(s->lockHolder(), 3);
        // The lock does not nest: even the thread that took the word is refused a second time.
        QVERIFY(!bag.tryLockSource(s));
        bag.unlockSource(s);
        bag.lockSource(s);
        QCOMPARE(s->lockHolder(), 4);
        bag.unlockSource(s);
        QCOMPARE(s->lockHolder(), 0);
    }

    // ----- real worker threads

    void workersLoadAndReport()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* a = bag.createSource("a", pointLoader(), 0);
        kpx::Source* b = bag.createSource("b", pointLoader(), 0);
        for (kpx::Source* s : {a, b}) {
            s->setLoadMode(2);
            layers.createLayerVector(s->name(), s, "vectormap");
        }
        startWorkers(&owner, &bag, 3);
        // Connected before the request is made, so that no result can be sent unheard.
        ResultCounter results(workers);
        const geos::geom::Envelope view(0, 100, 0, 100);
        bag.requestLoad(view, 15);
        // The loaded flag is set while the word is still held, so the features are read only once
        // both words are free as well.
        QTRY_VERIFY_WITH_TIMEOUT(a->isLoaded() && b->isLoaded() && a->lockHolder() == 0 &&
                                     b->lockHolder() == 0,
                                 testutils::untilTestLimit);
        QTRY_COMPARE_WITH_TIMEOUT(results.count, 2, testutils::untilTestLimit);
        QCOMPARE(a->countFeatures(), 1);
        // The view is 100 on each side, so the margin is 30.
        QCOMPARE(a->loadedEnvelope(), geos::geom::Envelope(-30, 130, -30, 130));
        QCOMPARE(bag.queuedCount(), 0);
        // One worker may have served both sources, so only at least one preparation is certain.
        QVERIFY(owner.prepared.load() >= 1);
        QCOMPARE(g_contextsAlive.load(), 3);
        stopWorkers(&bag);
        QCOMPARE(g_contextsAlive.load(), 0);
        // The exit lines come from the workers themselves; stopWorkers has waited for them to end,
        // so all three are in the log.
        QCOMPARE(logged("WorkerLoadThread exit"), 3);
    }

    void failingLoaderIsRequeued()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        std::atomic<int> calls{0};
        kpx::Source::Loader ok = pointLoader();
        kpx::Source* flaky = bag.createSource(
            "flaky",
            [&](kpx::WorkerThreadContextBase* c, kpx::Source* src, const geos::geom::Envelope& e) {
                // The first call reports failure, the second throws and the third loads. With a
                // single worker, calls cannot change between the two checks.
                if (++calls == 1)
                    return false;
                if (calls == 2)
                    throw std::runtime_error("disk on fire");
                return ok(c, src, e);
            },
            0);
        flaky->setLoadMode(1);
        layers.createLayerVector("flaky", flaky, "vectormap");
        startWorkers(&owner, &bag, 1);
        ResultCounter results(workers);
        const geos::geom::Envelope view(0, 10, 0, 10);

        bag.requestLoad(view, 15);
        // The counter rises when the loader starts, so the free lock word is needed too to know
        // that the failed load is over.
        QTRY_VERIFY_WITH_TIMEOUT(calls == 1 && flaky->lockHolder() == 0, testutils::untilTestLimit);
        QVERIFY(!flaky->isLoaded());
        bag.requestLoad(view, 15); // mode 1, but the failed load is retried
        QTRY_VERIFY_WITH_TIMEOUT(calls == 2 && flaky->lockHolder() == 0, testutils::untilTestLimit);
        QVERIFY(!flaky->isLoaded());
        // The text of the exception goes to the log, which is awaited because the worker writes it
        // on its own thread.
        QTRY_COMPARE_WITH_TIMEOUT(logged("disk on fire"), 1, testutils::untilTestLimit);
        QVERIFY(workers.first()->isRunning()); // the exception did not end the worker
        bag.requestLoad(view, 15);
        QTRY_VERIFY_WITH_TIMEOUT(flaky->isLoaded(), testutils::untilTestLimit);
        QCOMPARE(calls.load(), 3);
        // Of the three runs only the successful one is expected to send a result.
        QTRY_COMPARE_WITH_TIMEOUT(results.count, 1, testutils::untilTestLimit);
        stopWorkers(&bag);
    }

    // A reload asked for while a load runs is not swallowed by that load's result.
    void reloadDuringLoadIsNotLost()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        Gate gate;
        std::atomic<int> calls{0};
        kpx::Source* s = bag.createSource("nodes", pointLoader(&calls, &gate), 0);
        s->setLoadMode(2);
        layers.createLayerVector("nodes", s, "vectormap");
        startWorkers(&owner, &bag, 2);
        ResultCounter results(workers);
        const geos::geom::Envelope view(0, 10, 0, 10);

        bag.requestLoad(view, 15);
        QVERIFY(gate.entered.tryAcquire(1, testutils::untilTestLimit));
        // Changes the load stamp while the loader is held at the gate, so the running load hands
        // in an outdated one.
        s->setLoaded(false); // the data changed while the loader was reading
        gate.open.release();
        // The finished load is still reported to the GUI, even though its result is not accepted
        // and the source stays unloaded.
        QTRY_COMPARE_WITH_TIMEOUT(results.count, 1, testutils::untilTestLimit);
        QTRY_COMPARE_WITH_TIMEOUT(s->lockHolder(), 0, testutils::untilTestLimit);
        QVERIFY(!s->isLoaded());

        // The permit is stored in the gate, so the second load does not stop there.
        gate.open.release(); // let the next load through at once
        bag.requestLoad(view, 15);
        QTRY_VERIFY_WITH_TIMEOUT(s->isLoaded(), testutils::untilTestLimit);
        QCOMPARE(calls.load(), 2);
        stopWorkers(&bag);
    }

    // Hiding the last base-map layer empties its raster source even while a load of it runs, and that
    // load does not mark the emptied source loaded.
    void clearWhileLoading()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        Gate gate;
        QSemaphore loaderDone;
        kpx::Source* osm = bag.createRasterSource(
            "osm", true, [&](kpx::WorkerThreadContextBase*, kpx::Source* s, const geos::geom::Envelope& e) {
                // One tile is added before the gate and one after it, so the clearing has to
                // remove what was there when the hiding began as well as what the load added
                // later.
                kpx::FeatureRaster* tile = s->createFeatureRaster(e, 0);
                tile->setPixmap(bag.acquirePixmap());
                s->addFeature(tile);
                gate.pass();
                tile = s->createFeatureRaster(e, 0);
                tile->setPixmap(bag.acquirePixmap());
                s->addFeature(tile);
                loaderDone.release();
                return true;
            });
        kpx::Layer* layer = layers.createLayerRaster("osm", osm, "basemap");
        startWorkers(&owner, &bag, 1);
        bag.requestLoad(geos::geom::Envelope(0, 10, 0, 10), 15);
        QVERIFY(gate.entered.tryAcquire(1, testutils::untilTestLimit));

        std::atomic<bool> hiding{false};
        // Hiding blocks on the lock word until the load ends. On the test's own thread it would
        // never return, as the gate is opened by that thread.
        std::thread gui([&] {
            hiding = true;
            layers.setLayerVisible(layer, false);
        });
        // The hiding thread waits for the lock word before the load goes on.
        QTRY_COMPARE_WITH_TIMEOUT(osm->lockWaiters(), 1, testutils::untilTestLimit);
        QVERIFY(hiding);
        gate.open.release();
        // Once the thread has ended the layer is hidden and the clearing is done; what remains is
        // for the worker to finish its side.
        gui.join();
        QVERIFY(loaderDone.tryAcquire(1, testutils::untilTestLimit));
        QTRY_COMPARE_WITH_TIMEOUT(osm->lockHolder(), 0, testutils::untilTestLimit);
        QTRY_COMPARE_WITH_TIMEOUT(bag.queuedCount(), 0, testutils::untilTestLimit);

        QCOMPARE(osm->countFeatures(), 0);
        QVERIFY(!osm->isLoaded());
        QCOMPARE(osm->lockHolder(), 0);
        // Both tiles' pooled pixmaps went back to the pool.
        QCOMPARE(bag.pixmapsCreated(), 2);
        QPixmap* p1 = bag.acquirePixmap();
        QPixmap* p2 = bag.acquirePixmap();
        // Two pixmaps come out and the number created stays at 2, so both came from the pool and
        // neither was kept by a removed tile.
        QCOMPARE(bag.pixmapsCreated(), 2);
        bag.releasePixmap(p1);
        bag.releasePixmap(p2);
        stopWorkers(&bag);
    }

    // A load that drops selected features tells the selection call-back on the GUI thread, after the
    // lock word is released.
    void prunedSelectionReportedOnGuiThread()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        kpx::Source* s = bag.createSource("nodes", pointLoader(), 0);
        // Mode 3 queues the source whatever its loaded state, so the feature and selection
        // prepared by hand do not stand in the way.
        s->setLoadMode(3);
        layers.createLayerVector("nodes", s, "vectormap");
        // The id 42 cannot come back from the load: the loader clears the source, which restarts
        // the numbering, and its point gets id 1.
        s->addFeature(s->createFeature(42, factory->createPoint(geos::geom::Coordinate(1, 1))));
        // Done before the call-back is set, so the only call counted is the one caused by the
        // load.
        s->selectAt(1, 1, 1, false, false, nullptr);
        QCOMPARE(s->selectionCount(), 1);

        QThread* seenThread = nullptr;
        int seenHolder = -1;
        std::atomic<int> calls{0};
        s->onSelectionChanged = [&](kpx::Source* src) {
            seenThread = QThread::currentThread();
            seenHolder = src->lockHolder();
            ++calls;
        };
        startWorkers(&owner, &bag, 1);
        bag.requestLoad(geos::geom::Envelope(0, 10, 0, 10), 15);
        // The call arrives through this thread's event loop, which runs while the check waits. A
        // blocking wait here would keep it from ever coming.
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, testutils::untilTestLimit);
        QCOMPARE(seenThread, QThread::currentThread());
        QCOMPARE(seenHolder, 0);
        QCOMPARE(s->selectionCount(), 0);
        stopWorkers(&bag);
    }

    void stopWhileWaiting()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        // No source exists, so the workers have nothing to load and can be ended only out of their
        // wait.
        startWorkers(&owner, &bag, 3);
        QTRY_COMPARE_WITH_TIMEOUT(owner.created.load(), 3, testutils::untilTestLimit);
        stopWorkers(&bag);
        QCOMPARE(logged("WorkerLoadThread exit"), 3);
        QCOMPARE(g_contextsAlive.load(), 0);
    }

    // A stop request reaches a worker asleep in its wait at once, not when the wait times out; one that
    // is loading stops after its load.
    void stopRequestWakesTheWorker()
    {
        Owner owner;
        kpx::SourceBag bag(&owner, factory.get());
        kpx::LayerBag layers(nullptr);
        Gate gate;
        kpx::Source* s = bag.createSource("nodes", pointLoader(nullptr, &gate), 0);
        s->setLoadMode(3);
        layers.createLayerVector("nodes", s, "vectormap");
        startWorkers(&owner, &bag, 2);
        bag.requestLoad(geos::geom::Envelope(0, 10, 0, 10), 15);
        QVERIFY(gate.entered.tryAcquire(1, testutils::untilTestLimit));
        // Now one worker is held at the gate and the other is asleep, the two states in which a
        // stop request is tested.
        QTRY_COMPARE_WITH_TIMEOUT(bag.waitingWorkers(), 1, testutils::untilTestLimit);
        // Only the stop requests: no separate wake. The idle worker ends well before its wait would: the
        // bounds are half the wait's own time-out, which a worker left asleep would take whole, and a
        // woken one needs a small part of even on a loaded machine.
        for (kpx::WorkerLoadThread* w : qAsConst(workers))
            w->requestStop();
        QVERIFY(workers.first()->isStopRequested());
        // Either worker may have picked up the load, so whichever has finished was the idle one
        // and the other is the busy one.
        QTRY_VERIFY_WITH_TIMEOUT(workers.first()->isFinished() || workers.last()->isFinished(),
                                 int(kpx::SourceBag::kWaitMs / 2));
        kpx::WorkerLoadThread* busy = workers.first()->isFinished() ? workers.last() : workers.first();
        // The stop request does not break into a running load: this worker is still held at the
        // gate.
        QVERIFY(busy->isRunning());
        gate.open.release();
        // Once the loader is let through, the worker sees the request and ends instead of waiting
        // for more work.
        QVERIFY(busy->wait(kpx::SourceBag::kWaitMs / 2));
        QTRY_COMPARE_WITH_TIMEOUT(s->lockHolder(), 0, testutils::untilTestLimit);
        // Both threads have ended, so they are deleted directly. stopWorkers would add the
        // separate wake that this test does without.
        qDeleteAll(workers);
        workers.clear();
        QCOMPARE(g_contextsAlive.load(), 0);
    }
};

// The tests need an application object both for pixmaps and for the event loop that delivers the
// workers' queued calls.
QTEST_MAIN(TestSourceBag)
#include "tst_SourceBag.moc"
