// Segments on a real survey database: drawing, server rows, details, geometry edits,
// the straight end-to-end line and deletion.
#include "GPoint3d.h"
#include "ModelFixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <geos/geom/Envelope.h>
#include <geos/geom/MultiLineString.h>

using geos::geom::Envelope;

namespace {

// Builds a GeoJSON MultiLineString of one line with two vertices. arg() writes numbers with six
// significant digits, so 99.5 and 5010 pass unchanged, but 123456.7 would become 123457; keep the
// coordinates in tests short.
QString line(double x1, double y1, double x2, double y2)
{
    return QString("{\"type\":\"MultiLineString\",\"coordinates\":[[[%1,%2],[%3,%4]]]}")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2);
}

} // namespace

// Follows a segment through the places that must agree: its row in segments, its row in
// segment_details, its photos and pipes, and its entry in the spatial index. Tests change it
// through the model, then check the tables with SQL and the index with a search at a point. Device
// segments come from addNewSegmentGeom(), server ones from createSegment(); many rules below
// differ between the two.
class TestVivIvodoSegments : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Asked again after each write that may replace the row, because a replaced segment gets a new
    // pkid.
    int pkidOf(const QString& code)
    {
        return f.scalar("select pkid from segments where code=?", {code}).toInt();
    }
    int nodePkid(const QString& code)
    {
        return f.scalar("select pkid from nodes where code=?", {code}).toInt();
    }

    // The id_master 500 and the two dates make it a node known to the server. Gives back the pkid,
    // which is what addNewSegmentGeom() takes for its ends, while segments store the code.
    int serverNode(const QString& code, double x, double y)
    {
        f.model->createNode(code, GPoint3d(x, y, 0), 500, "20240102030405", "20240102030506");
        return nodePkid(code);
    }

    // Takes its corners as xmin, ymin, xmax, ymax, but Envelope wants both x values first, hence
    // the changed order. Layer 1 is the one segments are indexed in. Passing the same point twice
    // asks which boxes cover that point.
    std::vector<int> indexedIn(double xmin, double ymin, double xmax, double ymax)
    {
        std::vector<int> ids;
        f.model->index().search(1, Envelope(xmin, xmax, ymin, ymax), ids);
        return ids;
    }

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    void drawnSegmentEnds_data()
    {
        QTest::addColumn<bool>("fromNode");
        QTest::addColumn<bool>("toNode");
        QTest::addColumn<QVariant>("nodeA");
        QTest::addColumn<QVariant>("nodeB");
        QTest::newRow("between two nodes") << true << true << QVariant("N_A") << QVariant("N_B");
        // One end alone is not kept: although the line starts from N_A, both node_a and node_b are
        // expected to be NULL.
        QTest::newRow("node to open point") << true << false << QVariant() << QVariant();
        QTest::newRow("free line") << false << false << QVariant() << QVariant();
    }
    void drawnSegmentEnds()
    {
        QFETCH(bool, fromNode);
        QFETCH(bool, toNode);
        QFETCH(QVariant, nodeA);
        QFETCH(QVariant, nodeB);
        const int a = serverNode("N_A", 0, 0);
        const int b = serverNode("N_B", 100, 50);
        // Two codes are already in use, so the drawn segment must be given the next one, ab_S3.
        QVERIFY(f.exec("insert into segments(code) values('ab_S1')"));
        QVERIFY(f.exec("insert into segments(code) values('ab_S2')"));
        QString code;
        // 0 stands for an end without a node.
        QVERIFY(
            f.model->addNewSegmentGeom(line(0.5, 0.25, 99.5, 50.75), fromNode ? a : 0, toNode ? b : 0, code));
        QCOMPARE(code, QString("ab_S3"));
        QSqlQuery q(f.model->handle());
        QVERIFY(q.exec("select node_a,node_b,created,id_master,xmin,ymin,xmax,ymax,pkid from segments where "
                       "code='ab_S3'"));
        QVERIFY(q.next());
        // Checked apart from the text, because NULL and an empty code both read as an empty
        // string.
        QCOMPARE(q.value(0).isNull(), nodeA.isNull());
        QCOMPARE(q.value(0).toString(), nodeA.toString());
        QCOMPARE(q.value(1).toString(), nodeB.toString());
        // A segment drawn on the device has created 1 and no id_master, as the server does not
        // know it yet.
        QCOMPARE(q.value(2).toInt(), 1);
        QVERIFY(q.value(3).isNull());
        // The box is rounded outwards to whole numbers: x from 0.5 to 99.5 becomes 0 to 100, y
        // from 0.25 to 50.75 becomes 0 to 51.
        QCOMPARE(QString("%1,%2,%3,%4")
                     .arg(q.value(4).toInt())
                     .arg(q.value(5).toInt())
                     .arg(q.value(6).toInt())
                     .arg(q.value(7).toInt()),
                 QString("0,0,100,51"));
        QCOMPARE(indexedIn(50, 25, 50, 25), std::vector<int>{q.value(8).toInt()});
        // Drawing also makes the detail row, with -1 in numero_cav and source 1.
        QCOMPARE(f.scalar("select numero_cav from segment_details where code='ab_S3'").toInt(), -1);
        QCOMPARE(f.scalar("select source from segment_details where code='ab_S3'").toInt(), 1);
        QVERIFY(f.scalar("select id_master from segment_details where code='ab_S3'").isNull());
    }

    void failedDrawLeavesNoHalfSegment()
    {
        // Refuses the detail row, the second half of a drawn segment, so the row in segments must
        // be undone with it.
        QVERIFY(f.exec(
            "create trigger refuse before insert on segment_details begin select raise(abort, 'no'); end"));
        // Starts with a value, so that the empty code checked below is the work of the failed
        // call.
        QString code = "x";
        QVERIFY(!f.model->addNewSegmentGeom(line(0, 0, 10, 10), 0, 0, code));
        QVERIFY(code.isEmpty());
        QCOMPARE(f.scalar("select count(*) from segments").toInt(), 0);
        // The index lives outside the tables and is not undone with them, so it is checked by
        // itself.
        QCOMPARE(f.model->index().layerCount(1), 0);
    }

    void serverSegmentReplacesByCode()
    {
        QVERIFY(f.model->createSegment("SEG1", "N_A", "N_B", line(0, 0, 10, 10), 7, "20240102030405",
                                       "20240102030506"));
        const int oldPkid = pkidOf("SEG1");
        QCOMPARE(f.scalar("select source from segment_details where code='SEG1'").toInt(), 0);
        QCOMPARE(f.scalar("select numero_cav from segment_details where code='SEG1'").toInt(), -1);
        // Stands for an edit made on the device; the second createSegment() must not reset it.
        QVERIFY(f.exec("update segment_details set segment_type=11, source=2 where code='SEG1'"));
        // Dates arrive as fourteen digits and are stored with separators.
        QCOMPARE(f.scalar("select dt_master from segments where code='SEG1'").toString(),
                 QString("2024-01-02 03:04:05"));

        QVERIFY(f.model->createSegment("SEG1", "N_A", "N_B", line(1000, 1000, 1010, 1010), 8,
                                       "20240102030405", "20240102030506"));
        const int newPkid = pkidOf("SEG1");
        // Sending a known code again replaces the row under a new pkid. The index goes by pkid, so
        // the old entry has to be removed: otherwise the search at 5,5 would still find it and the
        // layer would count 2.
        QVERIFY(newPkid != oldPkid);
        QCOMPARE(f.scalar("select id_master from segments where code='SEG1'").toInt(), 8);
        QCOMPARE(f.scalar("select segment_type from segment_details where code='SEG1'").toInt(), 11); // kept
        QVERIFY(indexedIn(5, 5, 5, 5).empty());
        QCOMPARE(indexedIn(1005, 1005, 1005, 1005), std::vector<int>{newPkid});
        QCOMPARE(f.model->index().layerCount(1), 1);
    }

    void segmentWithoutGeometryIsIndexedByItsNodes()
    {
        serverNode("N_A", 1, 1);      // box 1..1 x 1..1 -> stored 1,1,1,1
        serverNode("N_B", 10.5, 6.5); // box 10,6,11,7
        QVERIFY(
            f.model->createSegment("SEG1", "N_A", "N_B", QString(), 7, "20240102030405", "20240102030506"));
        QVERIFY(f.scalar("select geom from segments where code='SEG1'").isNull());
        // Without a geometry the box is the one around both end nodes, here 1 to 11 by 1 to 7. The
        // two searches hit its opposite corners, so neither node's box alone would be enough.
        QCOMPARE(indexedIn(11, 7, 11, 7), std::vector<int>{pkidOf("SEG1")});
        QCOMPARE(indexedIn(1, 1, 1, 1), std::vector<int>{pkidOf("SEG1")});
        // An end node that does not exist: not indexed, and the answer says so.
        QVERIFY(
            !f.model->createSegment("SEG2", "N_A", "NOPE", QString(), 7, "20240102030405", "20240102030506"));
        // Still SEG1 alone.
        QCOMPARE(f.model->index().layerCount(1), 1);
    }

    void segmentDetailFromServer()
    {
        // A detail without a code belongs to no segment and is refused.
        QVERIFY(!f.model->createSegmentDetail(QString(), 1, "20240102030405", "20240102030506", "h"));
        QVERIFY(f.exec("insert into segment_details(code,segment_type,source) values('SEG1',5,2)"));
        // The row is replaced whole, not merged: segment_type 5 falls back to 0, unlike the detail
        // that createSegment() leaves as it was. The unreadable local date becomes NULL and does
        // not make the call fail.
        QVERIFY(f.model->createSegmentDetail("SEG1", 44, "20240102030405", "bad", "hash1"));
        QCOMPARE(f.scalar("select count(*) from segment_details").toInt(), 1);
        QCOMPARE(f.scalar("select segment_type from segment_details where code='SEG1'").toInt(), 0);
        QCOMPARE(f.scalar("select change_hash from segment_details where code='SEG1'").toString(),
                 QString("hash1"));
        QCOMPARE(f.scalar("select id_master from segment_details where code='SEG1'").toInt(), 44);
        QVERIFY(f.scalar("select dt_local from segment_details where code='SEG1'").isNull());
    }

    void detailsRoundTrip_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("after");
        // -1 lets the model work out the new source from the old one: 0 becomes 2, while 1 stays
        // 1, since a row added on the device is still an added one after an edit. Another value is
        // stored as given.
        QTest::newRow("server copy edited") << 0 << -1 << 2;
        QTest::newRow("added stays added") << 1 << -1 << 1;
        QTest::newRow("server value") << 2 << 0 << 0;
    }
    void detailsRoundTrip()
    {
        QFETCH(int, before);
        QFETCH(int, argument);
        QFETCH(int, after);
        // Three stages: an unknown segment gives an empty map, a segment without a detail row
        // gives created alone, and one with both rows gives all the fields.
        QVERIFY(f.model->getSegmentDetails("SEG1").isEmpty());
        QVERIFY(f.exec("insert into segments(code,created) values('SEG1',1)"));
        QCOMPARE(f.model->getSegmentDetails("SEG1"), (QVariantMap{{"created", 1}}));
        QVERIFY(f.exec("insert into segment_details(code,source) values('SEG1',?)", {before}));
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        QVERIFY(f.model->saveSegmentDetails("SEG1", 11, 40, 50, 3, 120, "nota", 2, 4, 9, 6, "nome", argument,
                                            1, 3, 2, 1, "", 12, 1));
        QCOMPARE(reload.count(), 1);
        QVERIFY(f.model->routesNeedReload);
        const QVariantMap d = f.model->getSegmentDetails("SEG1");
        QCOMPARE(d.size(), 21);
        QCOMPARE(d["segment_type"], QVariant(11));
        QCOMPARE(d["occupation"], QVariant(50));
        QCOMPARE(d["obstruction_cm"], QVariant(120));
        QCOMPARE(d["notes"], QVariant("nota"));
        QCOMPARE(d["numero_cav"], QVariant(6));
        QCOMPARE(d["fk_pavi"], QVariant(3));
        QCOMPARE(d["sondata"], QVariant(2));
        // An empty text is stored as NULL, as the SQL check below shows, and comes back as an
        // empty string.
        QCOMPARE(d["fruibilit"], QVariant(QString("")));
        QCOMPARE(d["numero_cav_orig"], QVariant(12));
        QCOMPARE(d["fl_tecnologica"], QVariant(1));
        QCOMPARE(d["source"], QVariant(after));
        QCOMPARE(d["created"], QVariant(1));
        QVERIFY(f.scalar("select fruibilit from segment_details").isNull());
        // A NULL number reads as 0, so callers can't tell the two apart.
        QVERIFY(f.exec("update segment_details set numero_cav_orig=null"));
        QCOMPARE(f.model->getSegmentDetails("SEG1")["numero_cav_orig"], QVariant(0));
    }

    void editedGeometryMovesInTheIndex()
    {
        QString code;
        QVERIFY(f.model->addNewSegmentGeom(line(0, 0, 10, 10), 0, 0, code));
        const int pkid = pkidOf(code);
        // Makes it look like a segment the server knows. Saving a new geometry must clear the
        // id_master again.
        QVERIFY(f.exec("update segments set id_master=5"));
        QSignalSpy reload(f.model.get(), &VivIvodo::mapNeedRelead);
        QVERIFY(f.model->saveSegmentGeom(pkid, line(5000, 5000, 5010, 5020)));
        QCOMPARE(reload.count(), 1);
        QVERIFY(f.scalar("select id_master from segments").isNull());
        QCOMPARE(f.scalar("select xmax||','||ymax from segments").toString(), QString("5010,5020"));
        // The entry has to move: the old place finds nothing and the new box, 5000 to 5010 by 5000
        // to 5020, finds the same pkid.
        QVERIFY(indexedIn(5, 5, 5, 5).empty());
        QCOMPARE(indexedIn(5005, 5010, 5005, 5010), std::vector<int>{pkid});
        // A pkid without a row is not an error: nothing is changed and the answer is still true.
        QVERIFY(f.model->saveSegmentGeom(999, line(0, 0, 1, 1)));
    }

    void endNodesAndSelectedGeometry()
    {
        const int a = serverNode("N_A", 0, 0);
        // N_A exists but no node is called GONE, so the start is a pkid and the end is 0. The
        // geometry has two lines, which must both survive the parsing.
        QVERIFY(f.exec("insert into segments(code,node_a,node_b,geom) values('SEG1','N_A','GONE',?)",
                       {"{\"type\":\"MultiLineString\",\"coordinates\":[[[0,0],[5,5]],[[5,5],[9,1]]]}"}));
        QVERIFY(f.exec("insert into segments(code,node_a) values('SEG2',null)"));
        int start = 0;
        int end = 0;
        QVERIFY(f.model->getSegmentNodes(pkidOf("SEG1"), start, end));
        QCOMPARE(start, a);
        QCOMPARE(end, 0);
        // Set to -1 because 0 already means "node not found"; only so can an argument left alone
        // be recognised.
        start = end = -1;
        QVERIFY(f.model->getSegmentNodes(pkidOf("SEG2"), start, end));
        QCOMPARE(start, -1); // NULL ends leave the out arguments alone
        QVERIFY(!f.model->getSegmentNodes(999, start, end));

        f.model->setSelRoute(pkidOf("SEG1"));
        std::unique_ptr<geos::geom::MultiLineString> g = f.model->getSelectedRouteGeom();
        QVERIFY(g);
        QCOMPARE(int(g->getNumGeometries()), 2);
        // 9 is the largest x of the second line; the first ends at 5.
        QCOMPARE(g->getEnvelopeInternal()->getMaxX(), 9.0);
        f.model->setSelRoute(pkidOf("SEG2"));
        // SEG2 has no geometry, so the answer is a null pointer and one message with its pkid. The
        // message must be announced before the call that writes it.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("OOPS something gone wrong "
                                                            "VivIvodo::getSelectedRouteGeom %1")
                                                        .arg(pkidOf("SEG2"))));
        QVERIFY(!f.model->getSelectedRouteGeom());
    }

    void routeForCheck_data()
    {
        QTest::addColumn<QVariant>("geom");
        QTest::addColumn<QString>("nodeB");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        // The result is one straight line from the first vertex of the first line to the last
        // vertex of the last: (1,2) to (7.5,8). The vertices (3,4) and (5,6) are dropped, and
        // numbers are written with six decimals.
        QTest::newRow("own geometry, first and last vertex")
            << QVariant("{\"type\":\"MultiLineString\",\"coordinates\":[[[1,2],[3,4]],[[5,6],[7.5,8]]]}")
            << "N_B" << true
            << "{\"type\":\"MultiLineString\",\"coordinates\": [[[1.000000,2.000000],[7.500000,8.000000]]]}";
        QTest::newRow("no geometry, end nodes") << QVariant() << "N_B" << true
                                                << "{\"type\":\"MultiLineString\",\"coordinates\": "
                                                   "[[[10.000000,20.000000],[30.500000,40.000000]]]}";
        QTest::newRow("no geometry, one end node unknown") << QVariant() << "GONE" << false << "";
        // An empty text is not NULL: the end nodes are not used in its place, though both exist,
        // and the call fails.
        QTest::newRow("empty geometry text") << QVariant("") << "N_B" << false << "";
    }
    void routeForCheck()
    {
        QFETCH(QVariant, geom);
        QFETCH(QString, nodeB);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        serverNode("N_A", 10, 20);
        serverNode("N_B", 30.5, 40);
        // A null QVariant of type String is bound as NULL, which keeps this case apart from the
        // empty text.
        QVERIFY(f.exec("insert into segments(code,node_a,node_b,geom) values('SEG1','N_A',?,?)",
                       {nodeB, geom.isNull() ? QVariant(QVariant::String) : geom}));
        // On failure the out argument must keep what the caller had in it.
        QString out = "untouched";
        QCOMPARE(f.model->getRouteForCheck("SEG1", out, true), ok);
        QCOMPARE(out, ok ? expected : QString("untouched"));
        QVERIFY(f.model->storeFree());
    }

    void deleteSegmentAnswers_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("rowsRemoved");
        QTest::addColumn<int>("detailSource");
        // A segment made on the device is deleted outright, with no role set. The -1 is a filler:
        // with the rows gone there is no source to compare.
        QTest::newRow("device segment") << true << ""
                                        << "OK" << true << -1;
        // For a server segment, "OK" does not mean that rows are gone. They stay, and the detail's
        // source becomes 3 to mark the deletion.
        QTest::newRow("server segment, ADMIN") << false << "ADMIN"
                                               << "OK" << false << 3;
        QTest::newRow("server segment, REV") << false << "REV"
                                             << "OK" << false << 3;
        // Without the right role nothing changes: the source is still the 0 that createSegment()
        // gave it.
        QTest::newRow("server segment, VIEW") << false << "VIEW"
                                              << "NOT_CREATED" << false << 0;
    }
    void deleteSegmentAnswers()
    {
        QFETCH(bool, device);
        QFETCH(QString, role);
        QFETCH(QString, answer);
        QFETCH(bool, rowsRemoved);
        QFETCH(int, detailSource);
        if (!role.isEmpty())
            QVERIFY(f.model->setMetadata("last_role", role));
        // addNewSegmentGeom() overwrites this with the code it makes, so the photo and the pipe
        // below use the variable and not the literal.
        QString code = "SEG1";
        if (device)
            QVERIFY(f.model->addNewSegmentGeom(line(0, 0, 10, 10), 0, 0, code));
        else
            QVERIFY(f.model->createSegment(code, QString(), QString(), line(0, 0, 10, 10), 7,
                                           "20240102030405", "20240102030506"));
        QVERIFY(f.exec(
            "insert into segment_photos(code,dt_exec,code_segment,geom) values('P1','2024-01-01',?,'x')",
            {code}));
        QVERIFY(f.model->saveSegmentPipe(code, 0, 40, 50));
        const int pkid = pkidOf(code);

        QCOMPARE(f.model->deleteSegment(pkid), answer);

        // The four tables go together: a deletion that left photos, pipes or details behind would
        // fail here.
        const int left = rowsRemoved ? 0 : 1;
        QCOMPARE(f.scalar("select count(*) from segments").toInt(), left);
        QCOMPARE(f.scalar("select count(*) from segment_details").toInt(), left);
        QCOMPARE(f.scalar("select count(*) from segment_photos").toInt(), left);
        QCOMPARE(f.scalar("select count(*) from segment_pipes").toInt(), left);
        if (!rowsRemoved)
            QCOMPARE(f.scalar("select source from segment_details").toInt(), detailSource);
        // An unknown pkid gets the same answer as a missing right, so NOT_CREATED alone does not
        // tell which of the two it was.
        QCOMPARE(f.model->deleteSegment(4242), QString("NOT_CREATED"));
    }

    void failedDeleteChangesNothing()
    {
        QString code;
        QVERIFY(f.model->addNewSegmentGeom(line(0, 0, 10, 10), 0, 0, code));
        // The pipe is needed: a delete trigger runs for rows that are there, so without one the
        // refusal would never happen.
        QVERIFY(f.model->saveSegmentPipe(code, 0, 40, 50));
        QVERIFY(f.exec(
            "create trigger refuse before delete on segment_pipes begin select raise(abort, 'no'); end"));
        // "KO" is the answer for a failed write. The segment and its detail must both still be
        // there, whatever was deleted before the pipes were reached.
        QCOMPARE(f.model->deleteSegment(pkidOf(code)), QString("KO"));
        QCOMPARE(f.scalar("select count(*) from segments").toInt(), 1);
        QCOMPARE(f.scalar("select count(*) from segment_details").toInt(), 1);
    }
};

QTEST_MAIN(TestVivIvodoSegments)
#include "tst_VivIvodoSegments.moc"
