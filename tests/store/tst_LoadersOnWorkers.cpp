// The map-layer loaders on real load workers, each with its own connection, while the GUI
// thread keeps writing the same database file and rebuilding the spatial index.
#include "GPoint3d.h"
#include "GisMapNotifications.h"
#include "ModelFixture.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "WorkDbContext.h"
#include "WorkerLoadThread.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <QtTest>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <random>

namespace {

// The application map's part of the worker contract: a WorkDbContext per worker, opened on
// the worker's thread before its loads.
class MapOwner : public kpx::GisMapNotifications
{
public:
    QString dbFilePath;
    // Atomic because contexts may be requested from several threads. The test compares the total
    // with the number of workers, so a context made anew for each load would show up.
    QAtomicInt contexts = 0;

    kpx::WorkerThreadContextBase* createWorkerContext(int workerIndex) override
    {
        auto* context = new WorkDbContext(workerIndex);
        context->dbFilePath = dbFilePath;
        contexts.ref();
        return context;
    }
    void prepareWorkerContext(kpx::WorkerThreadContextBase* context, const QString&, kpx::Source*) override
    {
        // The cast holds because createWorkerContext makes no other kind of context.
        static_cast<WorkDbContext*>(context)->open();
    }
};

// Builds a MultiLineString with one line of two points. The default format of arg keeps six
// significant digits, so 1234.5678 is written as 1234.57.
QString line(double x1, double y1, double x2, double y2)
{
    return QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4]]]}")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2);
}

} // namespace

class TestLoadersOnWorkers : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

private slots:
    // Qt Test runs init and cleanup around each test, so no test sees rows that another one wrote.
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { f.tearDown(); }

    void loadWhileTheGuiThreadWrites()
    {
        VivIvodo* model = f.model.get();
        model->themeStore.initNodes(0, 1);
        model->themeStore.initRoutes(0, 1);
        QVERIFY(
            f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode) values(1,'p','p','d',1)"));
        // The fixed seed repeats the same sequence of coordinates on each run. The order of events
        // still varies, through thread timing and the random choice of nodes in the edit loop.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> coord(0, 2000);
        // One transaction spares a commit for each of the 200 nodes and 200 segments.
        QVERIFY(model->transaction());
        for (int i = 0; i < 200; ++i) {
            QVERIFY(
                model->createNode(QString(), GPoint3d(coord(rng), coord(rng), 0), 0, QString(), QString()));
            QString code;
            QVERIFY(
                model->addNewSegmentGeom(line(coord(rng), coord(rng), coord(rng), coord(rng)), 0, 0, code));
        }
        QVERIFY(model->commit());
        // Gives the photo loader a row to read; the point's GeoJSON is bound as a parameter.
        QVERIFY(f.exec("insert into node_photos(code,dt_exec,code_node,geom,angleCalc,h_accuracy,v_accuracy) "
                       "values('P1','d','ab_N1',?,30,2,2)",
                       {GPoint3d(5, 5, 0).toGeoJson()}));
        model->refreshSpatialIndex(0);

        MapOwner owner;
        owner.dbFilePath = model->getDbFilePath();
        auto factory = geos::geom::GeometryFactory::create();
        // The bag gets a plain pointer to the factory. The factory is declared first and so is
        // destroyed after the bag.
        kpx::SourceBag bag(&owner, factory.get());
        QMutex errorsMutex;
        QStringList errors;
        QAtomicInt loads = 0;
        using Loader = bool (VivIvodo::*)(kpx::WorkerThreadContextBase*, kpx::Source*,
                                          const geos::geom::Envelope&, QString&);
        // Registers one loader as a source in the bag. The function stored there runs on the
        // workers, so what it shares with this thread is either atomic or guarded by errorsMutex.
        const auto add = [&](const char* name, int type, const char* attributes, const char* settings,
                             Loader loader) {
            kpx::Source* s = bag.createSource(
                name,
                [&, loader](kpx::WorkerThreadContextBase* context, kpx::Source* source,
                            const geos::geom::Envelope& envelope) {
                    QString error;
                    (model->*loader)(context, source, envelope, error);
                    loads.ref();
                    if (!error.isEmpty()) {
                        QMutexLocker locker(&errorsMutex);
                        errors << error;
                    }
                    // The error text alone decides whether a load succeeded; the loader's own
                    // return value is not used.
                    return error.isEmpty();
                },
                type);
            s->attributeDescriptor.create(attributes);
            s->settingsDescriptor.create(settings);
            s->settings = {1, 0};
            s->addUsers(1);
            s->setLoadMode(3); // queued at every view change
        };
        add("nodes", 0, "theme,notes", "notes_mode,filter", &VivIvodo::loadNodes);
        add("routes", 5, "theme,notes", "notes_mode,filter", &VivIvodo::loadRoutes);
        add("ph_nodes", 1, "code,theme", "loadseq", &VivIvodo::loadPhotosNodes);

        std::vector<std::unique_ptr<kpx::WorkerLoadThread>> workers;
        for (int i = 0; i < 3; ++i) {
            workers.emplace_back(new kpx::WorkerLoadThread(nullptr, &owner, &bag, i));
            workers.back()->start();
        }

        // Edits beside the loads for three seconds at least, and until 30 loads have run, however long
        // they take on a loaded machine.
        QElapsedTimer clock;
        clock.start();
        int step = 0;
        while (clock.elapsed() < 3000 || loads.loadAcquire() < 30) {
            // Each round of five steps creates one node and deletes one, so the table stays near
            // its first 200 nodes and there is normally one to pick.
            const int pkid = f.scalar("select pkid from nodes order by random() limit 1").toInt();
            // The five kinds of edit take turns. Their results are not checked here; the test
            // looks at whether the loads report errors meanwhile.
            switch (step++ % 5) {
            case 0:
                model->createNode(QString(), GPoint3d(coord(rng), coord(rng), 0), 0, QString(), QString());
                break;
            case 1:
                model->moveNode(pkid, GPoint3d(coord(rng), coord(rng), 0));
                break; // rebuilds the index
            case 2:
                model->saveNode(model->getNttCode(0, pkid), 3, 0, 0, 0, 0, 0, 0, "n", "", "", "", -1, 0, 0, 1,
                                0, 0, "", 0, "");
                break;
            case 3: {
                QString code;
                model->addNewSegmentGeom(line(coord(rng), coord(rng), coord(rng), coord(rng)), 0, 0, code);
                break;
            }
            case 4:
                model->deleteNode(pkid);
                break;
            }
            const double x = coord(rng);
            const double y = coord(rng);
            // Envelope takes both x values before the y values. The window is 600 by 600 at a
            // random place, so successive loads read different parts of the data.
            bag.requestLoad(geos::geom::Envelope(x, x + 600, y, y + 600), 15);
            // The loop never returns to the event loop, so events queued for the GUI thread are
            // delivered here.
            QCoreApplication::processEvents();
        }

        // All workers are told to stop before they are woken, so that one waking up finds the
        // request and does not go back to waiting.
        for (auto& w : workers)
            w->requestStop();
        bag.wakeAllWorkers();
        for (auto& w : workers)
            QVERIFY(w->wait(testutils::untilTestLimit));
        // The workers are destroyed while the bag and the owner they point to still exist.
        workers.clear();

        // No lock is needed any more, since all the threads that add errors have ended.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(int(owner.contexts), 3);
    }

    // A worker holds its read transaction open, as a load of a very large view does for as long as it
    // reads: the surveyor's note saved on the GUI thread meanwhile goes through, and the worker keeps
    // seeing the view as its load began until the load ends.
    void saveWhileAWorkerReads()
    {
        QVERIFY(f.model->createNode(QString(), GPoint3d(10, 10, 0), 0, QString(), QString()));
        const QString code = f.scalar("select code from nodes").toString();
        // Both start at zero and fix the order: the worker reads, this thread saves, then the
        // worker reads again.
        QSemaphore reading, saved;
        bool workerOk = false;
        QStringList seen;
        QThread* worker = QThread::create([&] {
            // Created inside the thread because a Qt database connection may be used only by the
            // thread that made it.
            WorkDbContext context(0);
            context.dbFilePath = f.model->getDbFilePath();
            const auto notes = [&] {
                QSqlQuery q(context.db);
                // A failed query gives "?", which cannot be mistaken for an empty note.
                return q.exec("select notes from nodes") && q.next() ? q.value(0).toString() : QString("?");
            };
            workerOk = context.open() && context.db.transaction();
            // The first reading comes before release, so the transaction has already read the
            // table when the save begins.
            seen << notes();
            reading.release();
            saved.acquire();
            seen << notes();
            // commit stands first in the expression, so it runs even if opening or starting the
            // transaction failed.
            workerOk = context.db.commit() && workerOk;
            seen << notes();
        });
        worker->start();
        reading.acquire();
        // The result is kept and checked later. A failed check at this point would return while
        // the worker still waits for saved and uses locals of this function.
        const bool ok = f.model->saveNode(code, 3, 0, 0, 0, 0, 0, 0, "chiusino rotto", "", "", "", -1, 0, 0,
                                          1, 0, 0, "", 0, "");
        saved.release();
        QVERIFY(worker->wait(testutils::untilTestLimit));
        delete worker;
        QVERIFY(ok);
        QVERIFY(workerOk);
        // The first two readings fall inside the transaction, before and after the save, and both
        // show the empty note. The third follows the commit and sees the new one.
        QCOMPARE(seen, (QStringList{"", "", "chiusino rotto"}));
        QCOMPARE(f.model->getNodeDetail(code).value("notes").toString(), QString("chiusino rotto"));
    }
};

QTEST_MAIN(TestLoadersOnWorkers)
#include "tst_LoadersOnWorkers.moc"
