// Features and sources: ids, type checks, index and search, selection and its notifications, users,
// load state, and raster tiles with pooled pixmaps.
#include "Feature.h"
#include "FeatureRaster.h"
#include "KpxException.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/Point.h>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Takes the place of the bag behind a source or a tile. It counts change notifications and only
// notes the pixmaps handed back, in order, without deleting them, so a test may lend it pixmaps
// that live on its own stack.
struct Recorder : kpx::SourceBagNotifications
{
    int changes = 0;
    QVector<QPixmap*> released;
    void sourcesChanged() override { ++changes; }
    void releasePixmap(QPixmap* p) override { released.append(p); }
};

// A tile's image.
QByteArray png()
{
    // The side of 256 is what tileImageBytes expects back once these bytes are decoded.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test builds its own sources on the stack and drives them directly, with the test playing
// painter, loader and GUI by passing their lock codes. A null bag is used where notifications do
// not matter, and a Recorder where they are counted.
class TestSource : public QObject
{
    Q_OBJECT

private:
    // A member rather than a local, so that it outlives the sources and geometries the tests make
    // from it.
    geos::geom::GeometryFactory::Ptr factory = geos::geom::GeometryFactory::create();

    // The caller owns the result until a feature holding it has been added to a source.
    geos::geom::Geometry* point(double x, double y)
    {
        return factory->createPoint(geos::geom::Coordinate(x, y));
    }
    geos::geom::Geometry* line(double x1, double y1, double x2, double y2)
    {
        // The arguments are the size and the dimension: two positions with x and y only. Both must
        // be set before the line is built from them.
        auto seq = factory->getCoordinateSequenceFactory()->create(std::size_t(2), std::size_t(2));
        seq->setAt(geos::geom::Coordinate(x1, y1), 0);
        seq->setAt(geos::geom::Coordinate(x2, y2), 1);
        // The release gives up the smart pointer's ownership, so that the line can be handed to a
        // feature as a raw pointer, like the points.
        return factory->createLineString(std::move(seq)).release();
    }
    // An id of 0 asks the source to number the feature itself, so the id is read back from the
    // feature rather than taken from the argument.
    int addPoint(kpx::Source& s, int id, double x, double y)
    {
        kpx::Feature* f = s.createFeature(id, point(x, y));
        s.addFeature(f);
        return f->id;
    }
    // Gives the text of a KpxException, or an empty string when nothing was thrown. An exception
    // of another type passes through and fails the test.
    static QString thrown(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const kpx::KpxException& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    // Neither the index nor the selection set promises an order, so results are sorted before they
    // are compared with a list.
    static QVector<int> sorted(QVector<int> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

private slots:
    // A feature added with id 0 gets one more than the highest id used so far. After an explicit
    // 10 the next is 11; an explicit 5 fills in below and does not lower the count, so 12 follows.
    // Clearing starts again at 1.
    void idNumbering()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        QCOMPARE(addPoint(s, 0, 0, 0), 1);
        QCOMPARE(addPoint(s, 0, 1, 1), 2);
        QCOMPARE(addPoint(s, 0, 2, 2), 3);
        QCOMPARE(addPoint(s, 10, 3, 3), 10);
        QCOMPARE(addPoint(s, 0, 4, 4), 11);
        QCOMPARE(addPoint(s, 5, 5, 5), 5);
        QCOMPARE(addPoint(s, 0, 6, 6), 12);
        s.clearFeatures(true);
        QCOMPARE(s.countFeatures(), 0);
        QCOMPARE(addPoint(s, 0, 0, 0), 1);
    }

    // Each refused call must leave the source as it was: it still holds just feature 7 when the
    // later checks ask for a type change.
    void misuseThrows()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        addPoint(s, 7, 1, 1);
        kpx::Feature* wrongType = s.createFeature(5, line(0, 0, 1, 1));
        QCOMPARE(
            thrown([&] { s.addFeature(wrongType); }),
            QStringLiteral("Error on kpx::Source::addFeature: feature with id=5, type=1 is not of type 0"));
        // The refused feature was not taken over by the source, so the test still owns it and
        // frees the geometry through its factory before the feature.
        factory->destroyGeometry(wrongType->geometry);
        delete wrongType;

        kpx::Feature* twice = s.createFeature(7, point(2, 2));
        QCOMPARE(
            thrown([&] { s.addFeature(twice); }),
            QStringLiteral("Error on kpx::Source::addFeature: feature with id=7 is already in features"));
        factory->destroyGeometry(twice->geometry);
        delete twice;

        // This one lives on the stack, so the refusal has to come before the source takes
        // ownership. Only the presence of a message is checked, not its words.
        kpx::Feature noGeometry(3, nullptr);
        QVERIFY(!thrown([&] { s.addFeature(&noGeometry); }).isEmpty());

        QCOMPARE(thrown([&] { s.setGeomType(1); }),
                 QStringLiteral("Error on kpx::Source::setGeomType: features is not empty"));
        // The raster switch is refused with the message of setGeomType, because it changes the
        // geometry type too.
        QCOMPARE(thrown([&] { s.setRaster(true); }),
                 QStringLiteral("Error on kpx::Source::setGeomType: features is not empty"));
        QCOMPARE(thrown([&] { s.createFeatureRaster(geos::geom::Envelope(0, 1, 0, 1), 0); }),
                 QStringLiteral("Error on kpx::Source::createFeatureRaster: operation not allowed if this is "
                                "not a raster layer"));
        QCOMPARE(thrown([&] { s.getFeatureRasterById(7); }),
                 QStringLiteral("Error on kpx::Source::getFeatureRasterById: operation not allowed if this "
                                "is not a raster layer"));
        // The type is fixed only while there are features; once the source is emptied the same
        // call succeeds.
        s.clearFeatures(true);
        s.setGeomType(1);
        QCOMPARE(s.geomType(), 1);
    }

    // Ids 1 to 50 lie at x = (id - 1) * 10, so the box from 95 to 125 holds x = 100, 110 and 120,
    // which are ids 11, 12 and 13.
    void searchAndRemove()
    {
        Recorder bag;
        kpx::Source s(factory.get(), nullptr, "nodes", &bag);
        for (int i = 0; i < 50; ++i)
            addPoint(s, 0, i * 10.0, 0);
        QVector<int> hits;
        QCOMPARE(s.search(geos::geom::Envelope(95, 125, -1, 1), hits, nullptr), 3);
        QCOMPARE(sorted(hits), (QVector<int>{11, 12, 13}));
        // A box without any extent still finds the point it touches. This overload keeps its hits
        // in the source, where searchResult reads them until they are cleared.
        QCOMPARE(s.search(geos::geom::Envelope(100, 100, 0, 0), nullptr), 1); // edges meet
        QCOMPARE(s.searchResult(), QVector<int>{11});
        s.clearSearchResult();
        QVERIFY(s.searchResult().isEmpty());

        const int revision = s.revision();
        // An empty list returns early and leaves the revision alone, while a list of unknown ids
        // counts as a change of revision although nothing is removed. Neither tells the bag.
        s.removeFeatures({});
        QCOMPARE(s.revision(), revision);
        s.removeFeatures({999, 1000});
        QCOMPARE(s.revision(), revision + 1);
        QCOMPARE(bag.changes, 0);

        // The unknown id is passed over and does not stop the removal of 12.
        s.removeFeatures({12, 999});
        QCOMPARE(s.countFeatures(), 49);
        QVERIFY(!s.getFeatureById(12));
        // The removed feature has to leave the index as well as the id table: ids 11 and 13 remain
        // in the box, and 49 features in the whole range.
        QCOMPARE(s.search(geos::geom::Envelope(95, 125, -1, 1), hits, nullptr), 2);
        QCOMPARE(s.search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), nullptr), 49);
    }

    // An empty point has no envelope to index. It is counted and found by id, but no search or
    // pick reaches it, however large the box.
    void emptyGeometryKeptButNotIndexed()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        addPoint(s, 0, 5, 5);
        kpx::Feature* empty = s.createFeature(0, factory->createPoint().release());
        s.addFeature(empty);
        QCOMPARE(s.countFeatures(), 2);
        QCOMPARE(s.getFeatureById(2), empty);
        QVector<int> hits;
        QCOMPARE(s.search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), hits, nullptr), 1);
        QCOMPARE(s.selectAt(0, 0, 100, false, false, nullptr), 1);
        // Removing a feature that was never indexed must not disturb the index: the other point is
        // still found afterwards.
        s.removeFeatures({2});
        QCOMPARE(s.countFeatures(), 1);
        QCOMPARE(s.search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), hits, nullptr), 1);
    }

    void selectAt_data()
    {
        // The count is the number of features hit, not the size of the selection afterwards. In
        // the toggle row both points are hit, which gives 2, yet point 1 was selected and drops
        // out, so only point 2 is left.
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<bool>("nearestOnly");
        QTest::addColumn<QVector<int>>("before");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("after");
        // Points 1 at (0,0), 2 at (3,0); a line 3 from (0,4) to (10,4); pick at (1,0) with tolerance 2.5.
        QTest::newRow("append") << false << false << QVector<int>{} << 2 << QVector<int>{1, 2};
        QTest::newRow("append keeps a selected hit and counts it")
            << false << false << QVector<int>{1} << 2 << QVector<int>{1, 2};
        QTest::newRow("toggle deselects a selected hit")
            << true << false << QVector<int>{1} << 2 << QVector<int>{2};
        // From the pick at x = 1, point 1 is at distance 1 and point 2 at distance 2. Both are
        // within 2.5, and the nearer one wins.
        QTest::newRow("nearest only replaces the selection")
            << true << true << QVector<int>{3} << 1 << QVector<int>{1};
    }
    void selectAt()
    {
        QFETCH(bool, toggle);
        QFETCH(bool, nearestOnly);
        QFETCH(QVector<int>, before);
        QFETCH(int, count);
        QFETCH(QVector<int>, after);
        Recorder bag;
        kpx::Source s(factory.get(), nullptr, "mixed", &bag);
        s.setGeomType(0);
        addPoint(s, 1, 0, 0);
        addPoint(s, 2, 3, 0);
        // A diagonal line whose box meets the pick box but whose geometry does not.
        kpx::Source lines(factory.get(), nullptr, "lines", &bag);
        lines.setGeomType(1);
        lines.addFeature(lines.createFeature(3, line(3.6, 10, 10, 2.6)));
        QCOMPARE(lines.selectAt(1, 0, 2.5, false, false, nullptr), 0);

        // Selects the starting ids with tiny appending picks right on the points, at x = 0 for id
        // 1 and x = 3 otherwise. Ids that this source does not hold are passed over.
        for (int id : before)
            if (s.getFeatureById(id))
                s.selectAt(id == 1 ? 0 : 3, 0, 0.1, false, false, nullptr);
        int calls = 0;
        // Set only after the starting selection is made, so that those picks are not counted in
        // calls.
        s.onSelectionChanged = [&](kpx::Source* src) {
            QCOMPARE(src, &s);
            ++calls;
        };
        // The starting picks have already told the bag, so its count begins again here, and the
        // revision is read afresh for the same reason.
        bag.changes = 0;
        const int revision = s.revision();
        QCOMPARE(s.selectAt(1, 0, 2.5, toggle, nearestOnly, nullptr), count);
        QVector<int> selected = s.selection().values().toVector();
        QCOMPARE(sorted(selected), after);
        // One pick is one change, whatever the number of features it hits: a single call-back, a
        // single notice to the bag and a single step of the revision.
        QCOMPARE(calls, 1);
        QCOMPARE(bag.changes, 1);
        QCOMPARE(s.revision(), revision + 1);
    }

    // Both points are at distance 1 from the pick, so the distance cannot decide. The search
    // covers the same box as the pick, which makes its first hit the expected winner whatever
    // order the index gives.
    void nearestTieKeepsFirstFromIndex()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        addPoint(s, 1, -1, 0);
        addPoint(s, 2, 1, 0);
        QVector<int> order;
        s.search(geos::geom::Envelope(-2, 2, -2, 2), order, nullptr);
        QCOMPARE(s.selectAt(0, 0, 2, false, true, nullptr), 1);
        QCOMPARE(s.firstSelectedId(), order.first());
        // A nearest pick that hits nothing leaves the old selection standing instead of emptying
        // it.
        QCOMPARE(s.selectAt(50, 50, 1, false, true, nullptr), 0);
        QCOMPARE(s.selectionCount(), 1);
    }

    void clearSelectionAndPrune()
    {
        Recorder bag;
        kpx::Source s(factory.get(), nullptr, "nodes", &bag);
        int calls = 0;
        s.onSelectionChanged = [&](kpx::Source*) { ++calls; };
        // Clearing an empty selection is no change and tells nobody. The first selected id is then
        // 0, which cannot be mistaken for a feature, as 0 asks for numbering when features are
        // added.
        QCOMPARE(s.clearSelection(), 0);
        QCOMPARE(calls + bag.changes, 0);
        QCOMPARE(s.firstSelectedId(), 0);

        addPoint(s, 1, 0, 0);
        addPoint(s, 2, 0, 1);
        // The pick lies halfway between the points, 0.5 from each, so both are selected.
        s.selectAt(0, 0.5, 1, false, false, nullptr);
        QCOMPARE(s.selectionCount(), 2);
        calls = 0;

        // A load replaced feature 2: pruning drops it and tells nobody.
        s.lock(kpx::Source::LockLoader);
        s.removeFeatures({1}); // holds back one notification
        QCOMPARE(calls, 0);
        // Nothing is left to prune, because removing feature 1 already took it out of the
        // selection.
        QVERIFY(!s.pruneSelection());
        // A true result says that a notification was held back and now falls to the caller. The
        // plain unlock does not deliver it.
        QVERIFY(s.unlock());
        s.selectAt(0, 1, 0.1, false, false, nullptr);
        // Clearing without notifying keeps id 2 selected although its feature is gone. That is the
        // state a refill leaves behind and pruning has to repair: the new feature has id 5, so 2
        // no longer matches anything.
        s.clearFeatures(false);
        addPoint(s, 5, 0, 0);
        calls = 0;
        QVERIFY(s.pruneSelection());
        QCOMPARE(s.selectionCount(), 0);
        QVERIFY(!s.pruneSelection());
        QCOMPARE(calls, 0);
        s.selectAt(0, 0, 1, false, false, nullptr);
        QCOMPARE(s.clearSelection(), 1);
    }

    // While the lock word is held nothing is called; the release hands the notification over.
    void notificationsAfterTheLockIsReleased()
    {
        Recorder bag;
        kpx::Source s(factory.get(), nullptr, "nodes", &bag);
        addPoint(s, 1, 0, 0);
        // Starts at -1, which is not a lock code, so that a call-back seeing the free word, 0, can
        // be told from no call-back at all.
        int holderSeen = -1;
        int calls = 0;
        s.onSelectionChanged = [&](kpx::Source* src) {
            holderSeen = src->lockHolder();
            ++calls;
        };
        s.lock(kpx::Source::LockSelection);
        QVERIFY(!s.tryLock(kpx::Source::LockPainter));
        // Two changes under one hold, selecting and then clearing, are merged into one pending
        // notification.
        s.selectAt(0, 0, 1, false, false, nullptr);
        s.clearSelection();
        QCOMPARE(calls, 0);
        // Releases the word first and calls afterwards, so the call-back sees holder 0 and could
        // take the lock itself.
        s.unlockAndNotify();
        QCOMPARE(calls, 1);
        QCOMPARE(holderSeen, 0);
        QCOMPARE(bag.changes, 1);
        QVERIFY(!s.unlock()); // nothing left over
        QVERIFY(s.tryLock(kpx::Source::LockPainter));
        QCOMPARE(s.lockHolder(), 3);
        s.unlock();

        // Clearing with notify while locked (a loader refilling) also waits for the release.
        s.selectAt(0, 0, 1, false, false, nullptr);
        calls = 0;
        s.lock(kpx::Source::LockLoader);
        s.clearFeatures(true);
        QCOMPARE(calls, 0);
        QVERIFY(s.unlock());
    }

    // A thread that takes a held word sleeps until the holder releases it, and then holds it: the
    // painter's try is refused meanwhile, and each release wakes the sleeper and hands it the word (a
    // release that did not would leave it asleep until the test's limit). Waiters in turn each get the
    // word.
    void lockWaitsForTheRelease()
    {
        kpx::Source s(factory.get(), nullptr, "s", nullptr);
        for (int round = 0; round < 15; ++round) {
            QVERIFY(s.tryLock(kpx::Source::LockLoader));
            // Atomic, because the other thread sets it while this one reads it.
            std::atomic<bool> taken{false};
            std::thread gui([&] {
                s.lock(kpx::Source::LockGui);
                taken = true;
            });
            // Releasing before the thread is counted as a waiter would not test the wake, as it
            // might find the word already free.
            QTRY_COMPARE_WITH_TIMEOUT(s.lockWaiters(), 1, testutils::untilTestLimit);
            QCOMPARE(s.lockHolder(), int(kpx::Source::LockLoader));
            QVERIFY(!s.tryLock(kpx::Source::LockPainter));
            QVERIFY(!taken);
            s.unlock();
            gui.join();
            QVERIFY(taken);
            // The thread has ended without releasing. The word belongs to a code and not to a
            // thread, so the test's thread can see who holds it and release it below.
            QCOMPARE(s.lockHolder(), int(kpx::Source::LockGui));
            QCOMPARE(s.lockWaiters(), 0);
            s.unlock();
        }

        // Two waiters: the release wakes them, one takes the word, the next release the other.
        QVERIFY(s.tryLock(kpx::Source::LockLoader));
        std::atomic<int> holders{0};
        std::vector<std::thread> waiters;
        // The code is captured by value, since the loop variable is gone by the time a thread
        // runs.
        for (const int code : {int(kpx::Source::LockGui), int(kpx::Source::LockSelection)})
            waiters.emplace_back([&s, &holders, code] {
                s.lock(code);
                ++holders;
            });
        QTRY_COMPARE_WITH_TIMEOUT(s.lockWaiters(), 2, testutils::untilTestLimit);
        s.unlock();
        // Which waiter comes first is not fixed, so only the number is checked. The winner keeps
        // the word, and the other cannot pass until the test releases it on the winner's behalf.
        QTRY_COMPARE_WITH_TIMEOUT(holders.load(), 1, testutils::untilTestLimit);
        QCOMPARE(s.lockWaiters(), 1);
        s.unlock();
        QTRY_COMPARE_WITH_TIMEOUT(holders.load(), 2, testutils::untilTestLimit);
        for (std::thread& w : waiters)
            w.join();
        QCOMPARE(s.lockWaiters(), 0);
        s.unlock();
        QCOMPARE(s.lockHolder(), 0);
    }

    void usersAndBasemapClearing()
    {
        Recorder bag;
        kpx::Source raster(factory.get(), nullptr, "osm", &bag);
        raster.setRaster(true);
        // Base-map users are included in the user count: one of these and one ordinary user make
        // 2.
        raster.addBasemapUsers(1);
        raster.addFeature(raster.createFeatureRaster(geos::geom::Envelope(0, 1, 0, 1), 0));
        raster.setLoaded(true);
        raster.addUsers(1);
        QCOMPARE(raster.userCount(), 2);
        // Losing the last base-map user empties a raster source and marks it unloaded, even though
        // an ordinary user remains, and the lock word is free again afterwards.
        raster.addBasemapUsers(-1);
        QCOMPARE(raster.countFeatures(), 0);
        QVERIFY(!raster.isLoaded());
        QCOMPARE(raster.lockHolder(), 0);
        QCOMPARE(raster.userCount(), 1);

        kpx::Source vector(factory.get(), nullptr, "nodes", &bag);
        addPoint(vector, 1, 0, 0);
        // The same rise and fall on a vector source keeps its features and its loaded state.
        vector.addBasemapUsers(1);
        vector.addBasemapUsers(-1);
        QCOMPARE(vector.countFeatures(), 1);
        QVERIFY(vector.isLoaded());
    }

    void loadMode_data()
    {
        // Moving to another loading mode asks for fresh data. Mode 0 asks for no loading, so what
        // is there still counts as loaded.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("loadedAfter");
        QTest::newRow("same mode keeps loaded") << 1 << 1 << true;
        QTest::newRow("1 to 2 clears loaded") << 1 << 2 << false;
        QTest::newRow("to 0 keeps loaded") << 2 << 0 << true;
    }
    void loadMode()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, loadedAfter);
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        // A new source has mode 0 and counts as loaded, since it waits for nothing.
        QCOMPARE(s.loadMode(), 0);
        QVERIFY(s.isLoaded());
        s.setLoadMode(from);
        // Has to follow the first mode change, which may itself clear the flag.
        s.setLoaded(true);
        s.setLoadMode(to);
        QCOMPARE(s.loadMode(), to);
        QCOMPARE(s.isLoaded(), loadedAfter);
    }

    void loadResultAndReloadStamp()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        QVERIFY(!s.load(nullptr, geos::geom::Envelope(0, 1, 0, 1))); // no loader
        const geos::geom::Envelope area(0, 10, 0, 10);
        // The stamp is read before a load starts and given back with its result, so the source can
        // tell whether a reload was asked for in between.
        quint64 stamp = s.loadGeneration();
        QVERIFY(s.storeLoadResult(true, area, stamp));
        QVERIFY(s.isLoaded());
        QCOMPARE(s.loadedEnvelope(), area);

        stamp = s.loadGeneration();
        s.setLoaded(false); // a reload asked for while that load ran
        // The outdated result is refused whole: neither the loaded flag nor the envelope changes,
        // so the next request loads again.
        QVERIFY(!s.storeLoadResult(true, geos::geom::Envelope(0, 20, 0, 20), stamp));
        QVERIFY(!s.isLoaded());
        QCOMPARE(s.loadedEnvelope(), area);

        stamp = s.loadGeneration();
        // A failed load with a current stamp is refused too, and the envelope goes on describing
        // the last data that was accepted.
        QVERIFY(!s.storeLoadResult(false, geos::geom::Envelope(0, 30, 0, 30), stamp));
        QCOMPARE(s.loadedEnvelope(), area);
    }

    void rasterTiles()
    {
        kpx::SourceBag bag(nullptr, factory.get());
        kpx::Source* s = bag.createRasterSource("osm", true, nullptr);
        QCOMPARE(s->geomType(), 3);
        QCOMPARE(s->loadMode(), 2);
        QVERIFY(s->useTileCache());
        for (int x = 0; x < 3; ++x) {
            // Id 0 lets the source number the tiles 1 to 3, so the tile with x = 1 is feature 2 in
            // the checks below.
            kpx::FeatureRaster* tile = s->createFeatureRaster(geos::geom::Envelope(x, x + 1, 0, 1), 0);
            tile->setTile(1, kpx::TileKey{x, 0, 2});
            tile->setPixmap(bag.acquirePixmap());
            s->addFeature(tile);
        }
        QCOMPARE(s->getFeatureRasterById(2)->tileKey(), (kpx::TileKey{1, 0, 2}));
        QCOMPARE(s->getFeatureRasterById(2)->geometry->getArea(), 1.0);
        QSet<kpx::TileKey> keys;
        QCOMPARE(s->tileKeys(keys), 3);
        QCOMPARE(bag.pixmapsCreated(), 3);

        QPixmap* second = s->getFeatureRasterById(2)->pixmap();
        // The second key matches no tile and is ignored.
        s->removeTiles({kpx::TileKey{1, 0, 2}, kpx::TileKey{7, 7, 7}});
        QCOMPARE(s->countFeatures(), 2);
        QCOMPARE(bag.acquirePixmap(), second); // given back on removal
        // Taken only to see which pixmap comes out, so it goes back to the pool before the bag is
        // destroyed.
        bag.releasePixmap(second);
    }

    void pooledPixmapReplacedGoesBack()
    {
        Recorder pool;
        QPixmap a;
        QPixmap b;
        {
            // The inner block ends the tile's life before the last check, so that the pixmap its
            // destructor gives back is seen too.
            kpx::FeatureRaster tile(1, nullptr, &pool);
            tile.setPixmap(&a);
            QVERIFY(tile.isPooled());
            tile.setPixmap(&b);
            QCOMPARE(pool.released, QVector<QPixmap*>{&a});
            tile.setPixmap(nullptr); // now a pixmap of its own
            QCOMPARE(pool.released, (QVector<QPixmap*>{&a, &b}));
            QVERIFY(!tile.isPooled());
            QVERIFY(tile.pixmap());
            QVERIFY(tile.pixmap() != &b);
            tile.setPixmap(&a); // the own one is deleted (checked by the leak detector)
        }
        QCOMPARE(pool.released, (QVector<QPixmap*>{&a, &b, &a}));
    }

    void tileImageBytes()
    {
        kpx::FeatureRaster tile(1, nullptr, nullptr);
        QVERIFY(!tile.isLoaded());
        // Bytes that cannot be decoded are reported by the return value, yet the tile counts as
        // loaded afterwards. A true isLoaded is therefore no proof of an image; setting a null
        // pixmap resets it.
        QVERIFY(!tile.loadFromData("not an image"));
        QVERIFY(tile.isLoaded());
        tile.setPixmap(nullptr);
        QVERIFY(!tile.isLoaded());
        QVERIFY(tile.loadFromData(png()));
        QCOMPARE(tile.pixmap()->size(), QSize(256, 256));
    }

    void layersList()
    {
        kpx::Source s(factory.get(), nullptr, "nodes", nullptr);
        // Made-up addresses will do, because the list only stores and compares the pointers and
        // never follows them.
        auto* a = reinterpret_cast<kpx::Layer*>(0x10);
        auto* b = reinterpret_cast<kpx::Layer*>(0x20);
        QCOMPARE(s.addLayer(a), 1);
        QCOMPARE(s.addLayer(b), 2);
        // Both calls return the number of layers left, so removing an unknown one gives the
        // unchanged 2.
        QCOMPARE(s.removeLayer(reinterpret_cast<kpx::Layer*>(0x30)), 2);
        QCOMPARE(s.removeLayer(a), 1);
        QCOMPARE(s.layers().first(), b);
    }
};

// Pixmaps need a GUI application object, which this main provides.
QTEST_MAIN(TestSource)
#include "tst_Source.moc"
