// Nodes on a real survey database: codes, creation, saving, moving, marking and deletion.
#include "GPoint3d.h"
#include "ModelFixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <geos/geom/Envelope.h>

using geos::geom::Envelope;

// Tests call the model's node methods and then read the tables back with SQL, and often the
// spatial index too, because a node lives in both and the two must agree after success and after
// failure. The source column carries the state that most checks turn on: 0 server copy, 1 added on
// the device, 2 changed, 3 tombstone.
class TestVivIvodoNodes : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Gives 0 when no row has the code, since a missing value converts to 0.
    int pkidOf(const QString& code)
    {
        return f.scalar("select pkid from nodes where code=?", {code}).toInt();
    }

    // Inserts a node row as the server download leaves it (created 0).
    int serverNode(const QString& code, double x, double y, int source = 0)
    {
        // Passing a code and a master id takes the server path of createNode, unlike the empty
        // code used for device nodes. The 500 comes back in later checks on id_master.
        if (!f.model->createNode(code, GPoint3d(x, y, 0), 500, "20240102030405", "20240102030506"))
            return 0;
        // Sets the state directly, so a test can start from any source value without going through
        // the methods that normally produce it.
        f.exec("update nodes set source=? where code=?", {source, code});
        return pkidOf(code);
    }

    // Searches with an envelope shrunk to a single point and returns the ids found there. Layer 0
    // holds nodes and layer 1 segments.
    std::vector<int> indexedAt(int layer, double x, double y)
    {
        std::vector<int> ids;
        f.model->index().search(layer, Envelope(x, x, y, y), ids);
        return ids;
    }

    // Writes just the link and the state, with no geometry, which is enough for the checks on
    // deletion and lookup. The state of a segment is kept in segment_details, so both rows are
    // needed.
    void addSegment(const QString& code, const QString& a, const QString& b, int detailSource)
    {
        f.exec("insert into segments(code,node_a,node_b,created) values(?,?,?,0)", {code, a, b});
        f.exec("insert into segment_details(code,source) values(?,?)", {code, detailSource});
    }

    // Node ab_N1, segment SEG1 on it, and one photo of each: PH1 of the node, PH2 of the segment.
    bool addNodeSegmentAndPhotos()
    {
        // The rows below name ab_N1, the first free code, so this helper works only on an empty
        // nodes table.
        if (!f.model->createNode(QString(), GPoint3d(5, 5, 0), 0, QString(), QString()))
            return false;
        addSegment("SEG1", "ab_N1", "ab_N1", 0);
        return f.exec("insert into node_photos(code,dt_exec,code_node,geom) "
                      "values('PH1','2024-01-01','ab_N1','x')") &&
               f.exec("insert into segment_photos(code,dt_exec,code_segment,geom) "
                      "values('PH2','2024-01-01','SEG1','x')");
    }

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        // Checked before the teardown, while the model still exists.
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    void suggestNewCodeTakesFirstFreeNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table") << QStringList{} << "ab_N1";
        // The lowest unused number is taken, not the highest plus one: with 1 and 3 in use, the
        // answer is 2.
        QTest::newRow("gap reused") << QStringList{"ab_N1", "ab_N3"} << "ab_N2";
        QTest::newRow("after a run") << QStringList{"ab_N1", "ab_N2", "ab_N3"} << "ab_N4";
        QTest::newRow("one missing") << QStringList{"ab_N2", "ab_N3"} << "ab_N1";
        // As text, ab_N10 sorts before ab_N2; counting by number still finds 3 as the first gap.
        QTest::newRow("numeric, not text order") << QStringList{"ab_N1", "ab_N2", "ab_N10"} << "ab_N3";
        // Codes that the candidate texts never equal do not take a number.
        QTest::newRow("foreign codes")
            << QStringList{"AB_N1", "ab_S1", "ab_N1x", "ab_N01", "xab_N1", "ab_N"} << "ab_N1";
    }
    void suggestNewCodeTakesFirstFreeNumber()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString& code : existing)
            QVERIFY(f.exec("insert into nodes(code,node_type) values(?,1)", {code}));
        QCOMPARE(f.model->suggestNewCode("nodes", "N"), expected);
    }

    // An empty code, master id 0 and empty dates describe a node made on the device: the model
    // picks the code and fills in the dates itself.
    void createNodeOnTheDevice()
    {
        QVERIFY(f.model->createNode(QString(), GPoint3d(12.5, -7.25, 3), 0, QString(), QString()));
        QCOMPARE(f.model->lastNodeCode, QString("ab_N1"));
        QSqlQuery q(f.model->handle());
        QVERIFY(
            q.exec(
                "select node_type,source,created,id_master,xmin,ymin,xmax,ymax,geom,dt_local,dt_master,pkid "
                "from nodes where code='ab_N1'") &&
            q.next());
        // Type 20 is what a node gets at creation, before anyone has saved its details.
        QCOMPARE(q.value(0).toInt(), 20);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
        // NULL also converts to 0, so the null check is needed to tell a stored 0 from the NULL
        // that marks a row for update.
        QVERIFY(!q.value(3).isNull());
        QCOMPARE(q.value(3).toInt(), 0);
        // The box is rounded outwards to whole numbers: 12.5 gives 12 to 13 and -7.25 gives -8 to
        // -7. Plain truncation would turn -7.25 into -7 and leave the point outside its own box.
        QCOMPARE(q.value(4).toInt(), 12);
        QCOMPARE(q.value(5).toInt(), -8);
        QCOMPARE(q.value(6).toInt(), 13);
        QCOMPARE(q.value(7).toInt(), -7);
        // The stored text has six decimals and drops the z value of 3.
        QCOMPARE(q.value(8).toString(),
                 QString("{\"type\":\"Point\",\"coordinates\":[12.500000,-7.250000]}"));
        QVERIFY(QDateTime::fromString(q.value(9).toString(), "yyyy-MM-dd HH:mm:ss").isValid());
        // Both dates are equal at creation, so the new node does not look edited since.
        QCOMPARE(q.value(10), q.value(9));
        // No refresh is called here: createNode itself enters the node in the index.
        QCOMPARE(indexedAt(0, 12.5, -7.25), std::vector<int>{q.value(11).toInt()});
    }

    void createNodeFromTheServer_data()
    {
        QTest::addColumn<QString>("dtMaster");
        QTest::addColumn<QVariant>("storedMaster");
        QTest::newRow("date") << "20240102030405" << QVariant("2024-01-02 03:04:05");
        // Dates come as fourteen digits without separators. A text in another layout is stored as
        // NULL, and the node is still created.
        QTest::newRow("unparsable date stored as NULL") << "2024-01-02" << QVariant();
    }
    void createNodeFromTheServer()
    {
        QFETCH(QString, dtMaster);
        QFETCH(QVariant, storedMaster);
        // The master date comes before the local one, and the two differ by a minute and a second
        // so that a swap would be noticed.
        QVERIFY(f.model->createNode("SRV7", GPoint3d(1, 2, 0), 77, dtMaster, "20240102030506"));
        QCOMPARE(f.scalar("select created from nodes where code='SRV7'").toInt(), 0);
        QCOMPARE(f.scalar("select id_master from nodes where code='SRV7'").toInt(), 77);
        QCOMPARE(f.scalar("select dt_local from nodes where code='SRV7'").toString(),
                 QString("2024-01-02 03:05:06"));
        const QVariant stored = f.scalar("select dt_master from nodes where code='SRV7'");
        // Nullness is compared on its own, because NULL and an empty text look the same once
        // converted to a string.
        QCOMPARE(stored.isNull(), storedMaster.isNull());
        if (!storedMaster.isNull())
            QCOMPARE(stored.toString(), storedMaster.toString());
    }

    void createNodeReplacesTheRowOfItsCode()
    {
        const int oldPkid = serverNode("SRV1", 100, 100);
        // Fills the old row with details first, so that anything carried over to its replacement
        // would show.
        QVERIFY(f.model->saveNode("SRV1", 4, 1, 2, 3, 4, 5, 1, "n", "nm", "ind", "civ", 0, 1, 0, 1, 2, 2,
                                  "st", 3, "dp"));
        QVERIFY(f.model->createNode("SRV1", GPoint3d(500, 500, 0), 501, "20240102030405", "20240102030506"));
        const int newPkid = pkidOf("SRV1");
        // A new pkid shows that the old row was deleted and another inserted, not updated in
        // place. Whoever holds the old pkid must look the node up again.
        QVERIFY(newPkid != oldPkid);
        QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 1);
        // The type is back to 20 and the notes are NULL: nothing saved on the old row survives the
        // replacement.
        QCOMPARE(f.scalar("select node_type from nodes where code='SRV1'").toInt(), 20);
        QVERIFY(f.scalar("select notes from nodes where code='SRV1'").isNull());
        QVERIFY(indexedAt(0, 100, 100).empty());
        QCOMPARE(indexedAt(0, 500, 500), std::vector<int>{newPkid});
        // One entry in total means that the index lost the old position when it gained the new
        // one.
        QCOMPARE(f.model->index().layerCount(0), 1);
    }

    // The trigger refuses the insert, which comes after the old row of the same code has been
    // deleted; this is the point where a half-done replacement would lose the node.
    void failedCreateChangesNothing()
    {
        const int oldPkid = serverNode("SRV1", 100, 100);
        QVERIFY(
            f.exec("create trigger refuse before insert on nodes begin select raise(abort, 'refused'); end"));
        QVERIFY(!f.model->createNode("SRV1", GPoint3d(500, 500, 0), 9, "20240102030405", "20240102030506"));
        // lastNodeCode is empty after the failure, although an earlier createNode in this test
        // succeeded.
        QVERIFY(f.model->lastNodeCode.isEmpty());
        // The old row was deleted inside the same unit and is back.
        QCOMPARE(pkidOf("SRV1"), oldPkid);
        // The index keeps the old position and does not gain the new one, so it matches the
        // restored table.
        QCOMPARE(indexedAt(0, 100, 100), std::vector<int>{oldPkid});
        QVERIFY(indexedAt(0, 500, 500).empty());
    }

    void getNodeDetail()
    {
        // An unknown code gives an empty map, which callers can tell from a real node by its size.
        QVERIFY(f.model->getNodeDetail("nope").isEmpty());
        serverNode("SRV1", 1, 1);
        QVERIFY(f.model->saveNode("SRV1", 4, 1, 2, 3, 4, 5, 1, "n", "nm", "ind", "civ", -1, 1, 0, 1, 2, 2, "",
                                  3, "dp"));
        const QVariantMap d = f.model->getNodeDetail("SRV1");
        QCOMPARE(d.size(), 23);
        QCOMPARE(d["pkid"].toInt(), pkidOf("SRV1"));
        QCOMPARE(d["node_type"], QVariant(4));
        QCOMPARE(d["diameter_cm"], QVariant(5));
        QCOMPARE(d["notes"], QVariant("n"));
        QCOMPARE(d["civico"], QVariant("civ"));
        QCOMPARE(d["stato"], QVariant(QString(""))); // NULL reads as an empty text
        QCOMPARE(d["num_tubi"], QVariant(1));
        QCOMPARE(d["prop"], QVariant(3));
        QCOMPARE(d["dim_poz"], QVariant("dp"));
        // The node was saved with -1 as its source argument, which turns a server copy from 0 into
        // 2.
        QCOMPARE(d["source"], QVariant(2));
        QCOMPARE(d["created"], QVariant(0));
        // The geometry can be asked for by code or by pkid, and both must give the same text.
        QCOMPARE(f.model->getNodeGeom("SRV1"), f.model->getNodeGeom(pkidOf("SRV1")));
        QVERIFY(f.model->getNodeGeom("nope").isEmpty());
    }

    // An argument of -1 asks the model to work out the new state: 0 becomes 2, 2 and 1 stay as
    // they are, and a tombstone 3 becomes 1. Any other argument in these rows is stored as given,
    // whatever the state was before.
    void saveNodeAppliesTheChangeRule_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("after");
        QTest::newRow("server copy edited") << 0 << -1 << 2;
        QTest::newRow("changed stays changed") << 2 << -1 << 2;
        QTest::newRow("device node stays added") << 1 << -1 << 1;
        QTest::newRow("tombstone edited") << 3 << -1 << 1;
        QTest::newRow("server value kept") << 2 << 0 << 0;
        QTest::newRow("server tombstone kept") << 0 << 3 << 3;
    }
    void saveNodeAppliesTheChangeRule()
    {
        QFETCH(int, before);
        QFETCH(int, argument);
        QFETCH(int, after);
        serverNode("SRV1", 1, 1, before);
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        // Cleared first because creating the node may have set it; the check at the end then
        // belongs to saveNode alone.
        f.model->nodesNeedReload = false;
        QVERIFY(f.model->saveNode("SRV1", 4, 0, 0, 0, 0, 0, 0, "", "", "", "", argument, 0, 0, 0, 0, 0, "", 0,
                                  ""));
        QCOMPARE(f.scalar("select source from nodes where code='SRV1'").toInt(), after);
        // Empty texts are stored as NULL, which is why the detail map has to turn them back into
        // empty texts.
        QVERIFY(f.scalar("select stato from nodes where code='SRV1'").isNull());
        QVERIFY(f.scalar("select dim_poz from nodes where code='SRV1'").isNull());
        QCOMPARE(f.scalar("select id_master from nodes where code='SRV1'").toInt(), 500); // not marked
        // Exactly one signal per save, so one edit does not reload the map several times.
        QCOMPARE(reload.count(), 1);
        QVERIFY(f.model->nodesNeedReload);
    }

    // Marking means setting id_master to NULL and renewing dt_local; the source column is left
    // alone.
    void markToUpdate()
    {
        serverNode("SRV1", 1, 1);
        // An old date is planted so that the new one is certainly later, even if creation and
        // marking fall within the same second.
        QVERIFY(f.exec("update nodes set dt_local='2000-01-01 00:00:00'"));
        QVERIFY(f.model->markToUpdate("SRV1", "nodes"));
        QVERIFY(f.scalar("select id_master from nodes where code='SRV1'").isNull());
        // Comparing as text works because the year-to-second layout with fixed widths sorts in
        // time order.
        QVERIFY(f.scalar("select dt_local from nodes where code='SRV1'").toString() > "2000-01-01 00:00:00");
        QCOMPARE(f.scalar("select source from nodes where code='SRV1'").toInt(), 0);
        // A code that matches no row is not a failure: the update simply changes nothing.
        QVERIFY(f.model->markToUpdate("nope", "nodes"));
        // A table name from a caller never reaches the SQL text unchecked.
        QVERIFY(!f.model->markToUpdate("SRV1", "nodes set id_master=1; drop table nodes; --"));
        // This table exists, yet it is refused too: the name is checked against what may be
        // marked, not against what the database contains.
        QVERIFY(!f.model->markToUpdate("SRV1", "sync_metadata"));
        QCOMPARE(f.scalar("select count(*) from nodes").toInt(), 1);
    }

    void moveNodeMarksAndReindexes()
    {
        const int pkid = serverNode("SRV1", 100, 100);
        serverNode("SRV2", 200, 100);
        const QString line = "{\"type\":\"MultiLineString\",\"coordinates\":[[[100,100],[200,100]]]}";
        QVERIFY(f.model->createSegment("SEG1", "SRV1", "SRV2", line, 9, "20240102030405", "20240102030405"));
        // Moving does three things to a node: it sets the state to 2, clears id_master, and
        // rewrites geometry, box and index entry.
        QVERIFY(f.model->moveNode(pkid, GPoint3d(1000.5, 2000.5, 0)));
        QCOMPARE(f.scalar("select source from nodes where pkid=?", {pkid}).toInt(), 2);
        QVERIFY(f.scalar("select id_master from nodes where pkid=?", {pkid}).isNull());
        // The box is rounded outwards again, so 1000.5 gives 1000 to 1001 and 2000.5 gives 2000 to
        // 2001.
        QCOMPARE(f.scalar("select xmin||','||ymin||','||xmax||','||ymax from nodes where pkid=?", {pkid})
                     .toString(),
                 QString("1000,2000,1001,2001"));
        // Moving a node does not drag its segments along: the line still starts at (100,100),
        // where the node used to be.
        QCOMPARE(f.scalar("select geom from segments where code='SEG1'").toString(), line);
        QCOMPARE(indexedAt(0, 1000.5, 2000.5), std::vector<int>{pkid});
        QVERIFY(indexedAt(0, 100, 100).empty());
        QCOMPARE(f.model->index().layerCount(1), 1);
    }

    // Three things decide the answer: whether the node was made on the device, the user's role,
    // and whether a live segment ends at it. A device node is removed for good; a server node
    // stays as a tombstone with source 3.
    void deleteNodeAnswers_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("segmentDetailSource"); // -1: no segment
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sourceAfter"); // -1: row removed
        QTest::newRow("device node") << true << "" << -1 << "OK" << -1;
        // A live segment blocks the deletion even for ADMIN. A segment whose detail row has source
        // 3 no longer counts as a link.
        QTest::newRow("device node, live segment") << true << "ADMIN" << 0 << "LINKED" << 1;
        QTest::newRow("device node, tombstoned segment") << true << "" << 3 << "OK" << -1;
        QTest::newRow("server node, ADMIN") << false << "ADMIN" << -1 << "OK" << 3;
        QTest::newRow("server node, REV") << false << "REV" << -1 << "OK" << 3;
        QTest::newRow("server node, REV, changed segment") << false << "REV" << 2 << "LINKED" << 0;
        // The role is compared case by case, so "rev" has no more rights than VIEW or no role at
        // all.
        QTest::newRow("server node, rev in lower case") << false << "rev" << -1 << "NOT_CREATED" << 0;
        QTest::newRow("server node, VIEW") << false << "VIEW" << -1 << "NOT_CREATED" << 0;
        QTest::newRow("server node, no role") << false << "" << -1 << "NOT_CREATED" << 0;
    }
    void deleteNodeAnswers()
    {
        QFETCH(bool, device);
        QFETCH(QString, role);
        QFETCH(int, segmentDetailSource);
        QFETCH(QString, answer);
        QFETCH(int, sourceAfter);
        if (!role.isEmpty())
            QVERIFY(f.model->setMetadata("last_role", role));
        int pkid = 0;
        if (device) {
            QVERIFY(f.model->createNode(QString(), GPoint3d(5, 5, 0), 0, QString(), QString()));
            pkid = pkidOf("ab_N1");
        } else {
            pkid = serverNode("ab_N1", 5, 5);
        }
        // One photo and one pipe row hang on the node, to show whether a deletion takes them
        // along.
        QVERIFY(f.exec(
            "insert into node_photos(code,dt_exec,code_node,geom) values('ph1','2024-01-01','ab_N1','x')"));
        QVERIFY(f.exec("insert into node_pipes(code,side,num_tubi) values('ab_N1',0,3)"));
        // The node is the second end of the segment here, so the link check must look at node_b
        // and not just at node_a.
        if (segmentDetailSource >= 0)
            addSegment("SEG1", "OTHER", "ab_N1", segmentDetailSource);
        const int photosBefore = f.model->getPhotosChanged();

        QCOMPARE(f.model->deleteNode(pkid), answer);

        const QVariant source = f.scalar("select source from nodes where pkid=?", {pkid});
        // Removing the row also removes its photos and pipes, while a tombstone or a refused
        // deletion keeps them.
        if (sourceAfter < 0) {
            QVERIFY(source.isNull());
            QCOMPARE(f.scalar("select count(*) from node_photos").toInt(), 0);
            QCOMPARE(f.scalar("select count(*) from node_pipes").toInt(), 0);
        } else {
            QCOMPARE(source.toInt(), sourceAfter);
            QCOMPARE(f.scalar("select count(*) from node_photos").toInt(), 1);
            QCOMPARE(f.scalar("select count(*) from node_pipes").toInt(), 1);
        }
        // A tombstone must also be marked with a NULL id_master, in the same way as a moved or
        // marked node.
        if (sourceAfter == 3)
            QVERIFY(f.scalar("select id_master from nodes where pkid=?", {pkid}).isNull());
        // The photo counter rises by one for an OK answer, tombstones included, so photo layers
        // know they are out of date; a refused deletion leaves it alone.
        QCOMPARE(f.model->getPhotosChanged(), photosBefore + (answer == "OK" ? 1 : 0));
    }

    void deleteNodeUnknownAndFailed()
    {
        // An unknown id gives the same answer as a server node that the role may not delete.
        QCOMPARE(f.model->deleteNode(4242), QString("NOT_CREATED"));
        QVERIFY(f.model->createNode(QString(), GPoint3d(5, 5, 0), 0, QString(), QString()));
        const int pkid = pkidOf("ab_N1");
        // SQLite runs a delete trigger once per deleted row, so without this pipe row the trigger
        // below would not fire.
        QVERIFY(f.exec("insert into node_pipes(code,side,num_tubi) values('ab_N1',0,3)"));
        QVERIFY(f.exec(
            "create trigger refuse before delete on node_pipes begin select raise(abort, 'refused'); end"));
        QCOMPARE(f.model->deleteNode(pkid), QString("KO"));
        // "KO" leaves the node as it was: the deletes before the failure are undone.
        QCOMPARE(pkidOf("ab_N1"), pkid);
        // The counter does not move on KO, because the undone deletion changed no photo.
        QCOMPARE(f.model->getPhotosChanged(), 0);
    }

    // Deletion frees the code, and the next node takes it as the first free number. Pipe rows are
    // tied to a node by code, so any left behind would turn up on the new node.
    void deletedCodeIsHandedOutAgainWithoutOldPipes()
    {
        QVERIFY(f.model->createNode(QString(), GPoint3d(5, 5, 0), 0, QString(), QString()));
        QVERIFY(f.model->saveNodeTubi("ab_N1", 1, 63, 40, 40, 40, 40, 40, 40, 40, 40, 4, 1, 1, 1, 0, 0, 0, 0,
                                      0, 0, -1, "old", 1, 0, 0, 0, 0, 0, 0, 0, 0));
        QCOMPARE(f.model->deleteNode(pkidOf("ab_N1")), QString("OK"));
        QVERIFY(f.model->createNode(QString(), GPoint3d(6, 6, 0), 0, QString(), QString()));
        QCOMPARE(f.model->lastNodeCode, QString("ab_N1"));
        // The new node reads one pipe and no note; "old" would mean that the previous node's row
        // was found.
        QCOMPARE(f.model->getNodePipeDetail("ab_N1", 1)["num_tubi"].toInt(), 1);
        QCOMPARE(f.model->getNodePipeDetail("ab_N1", 1)["notes"].toString(), QString());
    }

    // Kinds 0 to 3 ask for the code of the row itself. Kinds 102 and 103 take the id of a photo
    // and ask for the code of the node or segment it belongs to.
    void lookups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("node") << 0 << "ab_N1";
        QTest::newRow("segment") << 1 << "SEG1";
        QTest::newRow("node photo") << 2 << "PH1";
        QTest::newRow("segment photo") << 3 << "PH2";
        QTest::newRow("owner of node photo") << 102 << "ab_N1";
        QTest::newRow("owner of segment photo") << 103 << "SEG1";
        QTest::newRow("unknown kind") << 4 << "";
    }
    void lookups()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QVERIFY(addNodeSegmentAndPhotos());
        static const char* tables[] = {"nodes", "segments", "node_photos", "segment_photos"};
        // For kinds 102 and 103 this is just 0 or 1, enough to pass the range check below; the
        // photo table is picked there by kind - 100, so 102 reads node_photos.
        const int table = kind >= 100 ? kind - 102 : kind;
        const int pkid = table <= 3 ? f.scalar(QString("select max(pkid) from %1")
                                                   .arg(kind >= 100 ? tables[kind - 100] : tables[table]))
                                          .toInt()
                                    : 1;
        QCOMPARE(f.model->getNttCode(kind, pkid), code);
        // Kinds up to 3 must also work in the other direction, from code back to id.
        if (kind <= 3)
            QCOMPARE(f.model->getNttId(kind, code), pkid);
        // The code exists, but kind 5 does not, and the answer is 0, the same as for an unknown
        // code.
        QCOMPARE(f.model->getNttId(5, "ab_N1"), 0);
        QCOMPARE(f.model->getNttId(0, "nope"), 0);
    }

    // The screens' context: a typed code stands, an empty one takes the selection or a photo's owner,
    // and nothing selected leaves an empty code rather than an old one.
    void currentContext()
    {
        QVERIFY(addNodeSegmentAndPhotos());
        f.model->setCurrentNode("typed");
        QCOMPARE(f.model->getCurrentNode(), QString("typed"));
        f.model->setSelNode(f.scalar("select pkid from nodes where code='ab_N1'").toInt());
        f.model->setCurrentNode(QString());
        QCOMPARE(f.model->getCurrentNode(), QString("ab_N1"));
        // Selection 0 means that nothing is selected. The code from the previous step must then
        // disappear, not stay on the screen as if it were current.
        f.model->setSelNode(0);
        f.model->setCurrentNode(QString());
        QCOMPARE(f.model->getCurrentNode(), QString());

        f.model->setSelRoute(f.scalar("select pkid from segments where code='SEG1'").toInt());
        f.model->setCurrentSegment(QString());
        QCOMPARE(f.model->getCurrentSegment(), QString("SEG1"));

        f.model->setSelPhotoNode(f.scalar("select pkid from node_photos where code='PH1'").toInt());
        f.model->setSelPhotoRoute(f.scalar("select pkid from segment_photos where code='PH2'").toInt());
        // Both codes are set to something else first, so the results below can come only from the
        // photos' owners.
        f.model->setCurrentNode("other");
        f.model->setCurrentSegment("other");
        f.model->setCurrentNodeFromPhoto();
        f.model->setCurrentSegmentFromPhoto();
        QCOMPARE(f.model->getCurrentNode(), QString("ab_N1"));
        QCOMPARE(f.model->getCurrentSegment(), QString("SEG1"));
    }
};

// This file has its own main, as does the loader test, so each of the two has to be built as a
// separate program.
QTEST_MAIN(TestVivIvodoNodes)
#include "tst_VivIvodoNodes.moc"
