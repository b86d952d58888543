// Points of interest, the look-ups by code and table, and the pipes of nodes and segments.
#include "GPoint3d.h"
#include "ModelFixture.h"
#include "TestLimit.h"

#include <QSignalSpy>
#include <QtTest>

// Runs the model over a database prepared by the fixture and compares two views of the same state:
// what the model's calls answer, and what plain SQL finds in the tables. QtTest calls init()
// before and cleanup() after each test function and each data row, so the codes a test expects,
// such as ab_P1, count from a fresh set-up. Failures are provoked with SQL triggers that abort a
// write, which shows whether related rows change together. One test holds the store's lock itself
// and lets a second thread wait for it.
class TestVivIvodoPoiPipes : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Goes through getPoiList() and not through SQL, so the order compared in the tests is the one
    // the model gives its callers.
    QStringList poiCodes()
    {
        QStringList codes;
        for (const QVariant& v : f.model->getPoiList())
            codes << v.toMap()["code"].toString();
        return codes;
    }

    // The nine diameters are base + 1 to base + 9, so a call with base 100 can be told from an
    // earlier one with base 0: diameter_mm_4 is 104, not 4. After them come num_tubi 9, the
    // occupations 1 to 8 and 0, and the satura flags, set for tubes 4 and 9 alone. Distinct values
    // at neighbouring places make two swapped arguments show up in the round trip.
    bool saveSide(const QString& code, int side, int source, const QString& notes, int base)
    {
        return f.model->saveNodeTubi(code, side, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6,
                                     base + 7, base + 8, base + 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0, source,
                                     notes, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        // Asked after each test, so an operation that returned without giving the store back fails
        // the test that ran it and not a later one.
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    void poiCodesOrderAndContent()
    {
        QVERIFY(f.model->createPoi(10.25, -20.5, "b"));
        QVERIFY(f.model->createPoi(1, 2, "B"));
        QCOMPARE(poiCodes(), (QStringList{"ab_P2", "ab_P1"})); // binary order: "B" before "b"
        // The first call removes "b"; the second finds no row and must still answer true.
        QVERIFY(f.model->deletePoi("ab_P1"));
        QVERIFY(f.model->deletePoi("ab_P1")); // nothing to delete is still a success
        // The freed number is given out again: ab_P2 is still there, yet "a" becomes ab_P1 and not
        // ab_P3. It is listed after "B" because upper-case letters come first in binary order (66
        // before 97).
        QVERIFY(f.model->createPoi(3, 4, "a"));
        QCOMPARE(poiCodes(), (QStringList{"ab_P2", "ab_P1"}));

        // Damages the position and the date but not the description, so the row keeps its place at
        // the head of the list.
        QVERIFY(f.exec("update poi set geom='no point', dt_local='garbage' where code='ab_P2'"));
        QVERIFY(f.model->createPoi(10.25, -20.5, "c"));
        const QVariantList list = f.model->getPoiList();
        QCOMPARE(list.size(), 3);
        const QVariantMap broken = list.at(0).toMap();
        // A row that cannot be parsed stays in the list with 0 as its coordinate and an invalid
        // date; it neither disappears nor stops the rows after it from being read.
        QCOMPARE(broken["thex"].toDouble(), 0.0);
        QVERIFY(!broken["dt_local"].toDateTime().isValid());
        const QVariantMap c = list.at(2).toMap();
        QCOMPARE(c["descr"].toString(), QString("c"));
        QCOMPARE(c["thex"].toDouble(), 10.25);
        QCOMPARE(c["they"].toDouble(), -20.5);
        QVERIFY(c["dt_local"].toDateTime().isValid());
        // The stored box is made of whole numbers rounded outwards: 10.25 lies in 10 to 11 and
        // -20.5 in -21 to -20. Plain truncation would give -20 as ymin and leave the point outside
        // its own box.
        QCOMPARE(
            f.scalar("select xmin||','||ymin||','||xmax||','||ymax from poi where code='ab_P3'").toString(),
            QString("10,-21,11,-20"));
    }

    void lookupsByCodeAndTable()
    {
        // With an empty code the model makes one itself, here ab_N1, the first of the nodes.
        QVERIFY(f.model->createNode(QString(), GPoint3d(100.4, 200.6, 0), 0, QString(), QString()));
        const int pkid = f.scalar("select pkid from nodes").toInt();
        QCOMPARE(f.model->existsNtt("ab_N1", "nodes"), pkid);
        // 0 is the answer for "no such row", so it can't be mistaken for a pkid.
        QCOMPARE(f.model->existsNtt("ab_N9", "nodes"), 0);
        // As with points of interest, deleting a code that is not there counts as done.
        QVERIFY(f.model->deleteNtt("ab_N9", "nodes"));

        double x = 0;
        double y = 0;
        QVERIFY(f.model->findNttGis("ab_N1", "nodes"));
        QVERIFY(f.model->processMapZoom(x, y));
        // The target is the centre of a box in whole numbers, not the exact point: 100.4 lies in
        // the box 100 to 101, whose centre is 100.5. Hence the tolerance of 1.
        QVERIFY(std::abs(x - 100.4) <= 1 && std::abs(y - 200.6) <= 1);
        QVERIFY(f.model->findNttGis("ab_n1", "nodes")); // whatever the case: see findIgnoresCase
        QVERIFY(f.model->processMapZoom(x, y));
        QVERIFY(f.model->createPoi(1, 1, "p"));
        // The point ab_P1 exists, but its table is not one findNttGis() searches. The failed
        // look-up must also leave no target behind, so processMapZoom() answers false although it
        // succeeded a moment before.
        QVERIFY(!f.model->findNttGis("ab_P1", "poi"));
        QVERIFY(!f.model->processMapZoom(x, y));

        // Table names from callers are checked: nothing unknown reaches SQL.
        QCOMPARE(f.model->existsNtt("ab_N1", "nodes where 1=1; drop table nodes; --"), 0);
        QVERIFY(!f.model->deleteNtt("ab_N1", "nodes where 1=1 or pkid"));
        QVERIFY(!f.model->findNttGis("ab_N1", "sqlite_master"));
        QVERIFY(f.model->deleteNtt("ab_N1", "nodes"));
        QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 0);
    }

    void findIgnoresCase_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("foundX"); // the centre of the row found; 0: none

        // The search screen sends the typed code in upper case.
        QTest::newRow("node with the seed's prefix") << "nodes"
                                                     << "AB_N7" << 100;
        QTest::newRow("segment with the seed's prefix") << "segments"
                                                        << "AB_S7" << 300;
        // Both cd_N1 (centre 400) and CD_N1 (centre 500) match when case is ignored. The exact one
        // must win even though the other row is inserted first.
        QTest::newRow("the exact code before another case") << "nodes"
                                                            << "CD_N1" << 500;
        QTest::newRow("a lower-case row when nothing matches exactly") << "nodes"
                                                                       << "Cd_N1" << 400;
        // The code exists, but among the nodes: the table asked for limits the search.
        QTest::newRow("a node's code among the segments") << "segments"
                                                          << "AB_N7" << 0;
        QTest::newRow("unknown code") << "nodes"
                                      << "AB_N77" << 0;
    }

    void findIgnoresCase()
    {
        QFETCH(QString, table);
        QFETCH(QString, typed);
        QFETCH(int, foundX);
        // Rows told apart by the centre of their box.
        const auto row = [&](const QString& tname, const QString& code, int x) {
            // The box runs from x - 1 to x + 1, so its centre is x itself: 300 gives 299 to 301.
            // This lets the test compare the zoom target exactly.
            const QString sql =
                tname == "nodes" ? "insert into nodes(code,node_type,xmin,ymin,xmax,ymax) values(?,0,?,0,?,2)"
                                 : "insert into segments(code,geom,xmin,ymin,xmax,ymax) values(?,'',?,0,?,2)";
            return f.exec(sql, {code, x - 1, x + 1});
        };
        QVERIFY(row("nodes", "ab_N7", 100));
        QVERIFY(row("segments", "ab_S7", 300));
        QVERIFY(row("nodes", "cd_N1", 400));
        QVERIFY(row("nodes", "CD_N1", 500));
        // The rows were inserted with SQL, past the model's own calls, so the spatial index has to
        // be refreshed before the search.
        f.model->refreshSpatialIndex(0);

        double x = 0;
        double y = 0;
        // The look-up and the zoom must agree: a row found leaves a target, no row leaves none.
        QCOMPARE(f.model->findNttGis(typed, table), foundX != 0);
        QCOMPARE(f.model->processMapZoom(x, y), foundX != 0);
        if (foundX != 0)
            QCOMPARE(x, double(foundX));
    }

    void invokablesTakeTheStoreAndHelpersDoNot()
    {
        // Helpers run inside locked operations (the store mutex is not recursive), so QML
        // must not reach them; everything QML can call takes the store itself.
        const QMetaObject* mo = f.model->metaObject();
        // indexOfMethod() wants the normalized signature, without const, reference signs or
        // spaces, and gives -1 for a method the meta-object does not know.
        for (const char* helper : {"existsNtt(QString,QString)", "deleteNtt(QString,QString)",
                                   "suggestNewCode(QString,QString)", "getNttCode(int,int)"})
            QVERIFY2(mo->indexOfMethod(helper) < 0, helper);
        for (const char* invokable : {"getNttId(int,QString)", "findNttGis(QString,QString)",
                                      "markToUpdate(QString,QString)", "getPoiList()", "deletePoi(QString)"})
            QVERIFY2(mo->indexOfMethod(invokable) >= 0, invokable);
        f.model->lockDb("test");
        // Written by the worker and read by the test thread, hence atomic. The lambda holds it by
        // reference, so the thread has to end before this function does.
        QAtomicInt done = 0;
        std::unique_ptr<QThread> t(QThread::create([&] {
            f.model->getNttId(0, "x");
            done = 1;
        }));
        t->start();
        QTRY_COMPARE_WITH_TIMEOUT(f.model->gate().waitingCount(), 1,
                                  testutils::untilTestLimit); // waits for the store
        // Means something only after the wait above: the worker is known to stand at the gate, so
        // 0 shows that it is blocked and not merely that it has yet to start.
        QCOMPARE(int(done), 0);
        f.model->unlockDb();
        QVERIFY(t->wait(testutils::untilTestLimit));
        QCOMPARE(int(done), 1);
    }

    void nodeSideDefaultsAndRoundTrip()
    {
        const QVariantMap defaults = f.model->getNodePipeDetail("N1", 0);
        // 29 entries: num_tubi, notes, and three values for each of nine tubes (1 + 1 + 27). A
        // side that was never saved has the same shape as a stored one.
        QCOMPARE(defaults.size(), 29);
        QCOMPARE(defaults["num_tubi"].toInt(), 1);
        for (int i = 1; i <= 9; ++i) {
            QCOMPARE(defaults[QString("diameter_mm_%1").arg(i)].toInt(), 40);
            QCOMPARE(defaults[QString("occ_tubo_%1").arg(i)].toInt(), 0);
            QCOMPARE(defaults[QString("satura_%1").arg(i)].toInt(), 0);
        }
        QCOMPARE(defaults["notes"].toString(), QString(""));

        QVERIFY(f.model->createNode("N1", GPoint3d(1, 1, 0), 500, "20240102030405", "20240102030506"));
        QVERIFY(f.exec("update nodes set source=0"));
        QVERIFY(saveSide("N1", 2, -1, "first", 0));
        // The same node and side again: the row is replaced, not added to. The empty note is
        // stored as NULL and read back as an empty string.
        QVERIFY(saveSide("N1", 2, -1, "", 100));
        QCOMPARE(f.scalar("select count(*) from node_pipes").toInt(), 1);
        QVERIFY(f.scalar("select notes from node_pipes").isNull());
        // The argument -1 leaves the choice to the model: a node with source 0 goes to 2. Its
        // id_master stays.
        QCOMPARE(f.scalar("select source from nodes").toInt(), 2);
        QCOMPARE(f.scalar("select id_master from nodes").toInt(), 500);
        const QVariantMap side = f.model->getNodePipeDetail("N1", 2);
        QCOMPARE(side.size(), 29);
        for (int i = 1; i <= 9; ++i)
            QCOMPARE(side[QString("diameter_mm_%1").arg(i)].toInt(), 100 + i);
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(side[QString("occ_tubo_%1").arg(i)].toInt(), i);
        QCOMPARE(side["occ_tubo_9"].toInt(), 0);
        QCOMPARE(side["num_tubi"].toInt(), 9);
        QCOMPARE(side["satura_4"].toInt(), 1);
        QCOMPARE(side["satura_9"].toInt(), 1);
        QCOMPARE(side["satura_1"].toInt(), 0);
        QCOMPARE(side["notes"].toString(), QString(""));
        // Sides are kept apart: side 1 was never written, so it still answers with the default 40.
        QCOMPARE(f.model->getNodePipeDetail("N1", 1)["diameter_mm_1"].toInt(), 40);

        QVERIFY(saveSide("N1", 2, 0, "server", 0));
        QCOMPARE(f.scalar("select source from nodes").toInt(), 0);
        QVERIFY(saveSide("GHOST", 0, -1, "", 0)); // no node: the side is still written
    }

    // The write of the side and the change of the node's source belong together. Had the node been
    // marked although the insert was refused, its source would be 2 here.
    void failedSideWriteLeavesTheNodeAlone()
    {
        QVERIFY(f.model->createNode("N1", GPoint3d(1, 1, 0), 500, "20240102030405", "20240102030506"));
        QVERIFY(f.exec("update nodes set source=0"));
        QVERIFY(
            f.exec("create trigger refuse before insert on node_pipes begin select raise(abort, 'no'); end"));
        QVERIFY(!saveSide("N1", 0, -1, "x", 0));
        QCOMPARE(f.scalar("select source from nodes").toInt(), 0);
    }

    void segmentPipes()
    {
        // No row yet: the answer is a full map of zeros, and pkid 0 tells it from a stored pipe.
        QCOMPARE(f.model->getSegmentPipe("S1", 3),
                 (QVariantMap{{"pkid", 0}, {"diameter_cm", 0}, {"occupation", 0}}));
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        QVERIFY(f.model->saveSegmentPipe("S1", 3, 110, 40));
        const int pkid = f.model->getSegmentPipe("S1", 3)["pkid"].toInt();
        QVERIFY(pkid > 0);
        // The second save updates the row in place, so the pkid read before is still valid. The
        // trigger below relies on this: it refuses updates, not inserts.
        QVERIFY(f.model->saveSegmentPipe("S1", 3, 125, 90));
        QCOMPARE(f.model->getSegmentPipe("S1", 3),
                 (QVariantMap{{"pkid", pkid}, {"diameter_cm", 125}, {"occupation", 90}}));
        QCOMPARE(f.scalar("select count(*) from segment_pipes").toInt(), 1);
        QCOMPARE(reload.count(), 2);

        QVERIFY(f.exec(
            "create trigger refuse before update on segment_pipes begin select raise(abort, 'no'); end"));
        // Cleared first, so that the true checked below can come only from the save that fails.
        f.model->routesNeedReload = false;
        QVERIFY(!f.model->saveSegmentPipe("S1", 3, 1, 1));
        QCOMPARE(reload.count(), 3); // the reload comes whatever the outcome
        QVERIFY(f.model->routesNeedReload);
    }
};

QTEST_MAIN(TestVivIvodoPoiPipes)
#include "tst_VivIvodoPoiPipes.moc"
