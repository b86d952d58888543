// Rebuilding the spatial index from a real survey database, and the map's initial centre.
#include "ModelFixture.h"

#include <QtTest>
#include <geos/geom/Envelope.h>

using geos::geom::Envelope;

// These tests write rows straight into a temporary survey database, ask the model to rebuild its
// spatial index, then query the index by layer number and point. Rows inserted or deleted by SQL
// show up in the index only after a refresh call, so each test follows the order of write,
// refresh, check. The small helpers build rows with integer bounding boxes, and a fresh fixture
// per test keeps rows and index entries from leaking between them. The same rebuild also reloads
// the current project's modes, which the last test covers.
class TestVivIvodoSpatialIndex : public QObject
{
    Q_OBJECT

private:
    testutils::ModelFixture f;

    // Source defaults to 0, an ordinary node; the rebuild test passes 3 to get a row that the
    // index must skip. The bound values follow the column list, so source comes before the box.
    bool node(const QString& code, int xmin, int ymin, int xmax, int ymax, int source = 0)
    {
        return f.exec(
            "insert into nodes(code,node_type,source,xmin,ymin,xmax,ymax,geom) values(?,1,?,?,?,?,?,'x')",
            {code, source, xmin, ymin, xmax, ymax});
    }
    // An end node left out is a null QString and is stored as SQL NULL, whereas an empty but
    // non-null string would be stored as text. A null geom makes the rebuild derive the box from
    // the end nodes.
    bool segment(const QString& code, const QVariant& geom, int xmin, int ymin, int xmax, int ymax,
                 const QString& a = QString(), const QString& b = QString())
    {
        return f.exec(
            "insert into segments(code,geom,xmin,ymin,xmax,ymax,node_a,node_b) values(?,?,?,?,?,?,?,?)",
            {code, geom, xmin, ymin, xmax, ymax, a.isNull() ? QVariant(QVariant::String) : QVariant(a),
             b.isNull() ? QVariant(QVariant::String) : QVariant(b)});
    }
    // The box is 10 by 10 from the given corner, so a row at 1000,2000 has its centre at
    // 1005,2005. Only parcels gets the four extra columns; for the other tables %2 and %3 become
    // empty.
    bool planLayer(const QString& table, int pkid, int xmin, int ymin)
    {
        QString sql = QString("insert into %1(pkid,geom,xmin,ymin,xmax,ymax%2) values(?,x'00',?,?,?,?%3)")
                          .arg(table)
                          .arg(table == "parcels" ? ",comune,sezione,foglio,numero" : "")
                          .arg(table == "parcels" ? ",'c','s','f','n'" : "");
        return f.exec(sql, {pkid, xmin, ymin, xmin + 10, ymin + 10});
    }
    int pkid(const QString& table, const QString& code)
    {
        return f.scalar(QString("select pkid from %1 where code=?").arg(table), {code}).toInt();
    }
    // Searches with a box of zero size, which hits a stored box when the point lies inside it or
    // on its edge. Envelope takes both x values before both y values. The ids are sorted so that
    // comparisons don't depend on the order in which the tree returns them.
    std::vector<int> at(int layer, double x, double y)
    {
        std::vector<int> ids;
        f.model->index().search(layer, Envelope(x, x, y, y), ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // One count per layer, in layer order, so a single comparison shows which layers a refresh
    // changed and which it left alone.
    QVector<int> counts()
    {
        QVector<int> c;
        for (int layer = 0; layer < SpatialIndex::LayerCount; ++layer)
            c << f.model->index().layerCount(layer);
        return c;
    }

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup()
    {
        // Checked before tearDown, while the model still exists.
        QVERIFY(f.model->storeFree());
        f.tearDown();
    }

    // Each row drops the layer that won in the row before, which shows the order nodes, segments,
    // areas, then a fixed default. The expected point is the middle of the box: 100..102 by
    // 200..202 gives 101,201, and 10..20 by 20..30 gives 15,25.
    void initialCentreFallsBackLayerByLayer_data()
    {
        QTest::addColumn<bool>("withNode");
        QTest::addColumn<bool>("withSegment");
        QTest::addColumn<bool>("withArea");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("empty") << false << false << false << QPointF(1475303, 5183527);
        QTest::newRow("node first") << true << true << true << QPointF(101, 201);
        QTest::newRow("then segment") << false << true << true << QPointF(15, 25);
        QTest::newRow("then area") << false << false << true << QPointF(1005, 2005);
    }
    void initialCentreFallsBackLayerByLayer()
    {
        QFETCH(bool, withNode);
        QFETCH(bool, withSegment);
        QFETCH(bool, withArea);
        QFETCH(QPointF, centre);
        // Before any refresh the model already answers with the default point.
        QCOMPARE(f.model->getInitialCenter(), QPointF(1475303, 5183527));
        // Layers that never give the centre.
        QVERIFY(f.exec("insert into node_photos(code,dt_exec,code_node,geom) values('p','d','n',?)",
                       {"{\"type\":\"Point\",\"coordinates\":[7,7]}"}));
        QVERIFY(planLayer("pni", 1, 50, 50));
        QVERIFY(planLayer("parcels", 1, 60, 60));
        if (withNode)
            QVERIFY(node("N1", 100, 200, 102, 202));
        if (withSegment)
            QVERIFY(segment("S1", "{}", 10, 20, 20, 30));
        if (withArea)
            QVERIFY(planLayer("pni_area", 1, 1000, 2000));
        f.model->refreshSpatialIndex(0);
        QCOMPARE(f.model->getInitialCenter(), centre);
    }

    void rebuildOfNodesAndSegments()
    {
        QVERIFY(node("LIVE", 0, 0, 2, 2));
        QVERIFY(node("GONE", 50, 50, 51, 51, 3)); // tombstone: not drawn, not indexed
        QVERIFY(node("FAR", 10, 5, 12, 7));
        QVERIFY(segment("WITHGEOM", "{}", 100, 100, 110, 110));
        // Source 3 in segment_details doesn't hide a segment, unlike the same value on a node:
        // WITHGEOM is still expected in the index below.
        QVERIFY(f.exec("insert into segment_details(code,source) values('WITHGEOM',3)"));
        QVERIFY(segment("BYNODES", QVariant(QVariant::String), 0, 0, 0, 0, "LIVE", "FAR"));
        // Neither ORPHAN, whose second node doesn't exist, nor HALF, whose second node is NULL,
        // has two boxes to join, so both are left out.
        QVERIFY(segment("ORPHAN", QVariant(QVariant::String), 0, 0, 0, 0, "LIVE", "NOPE"));
        QVERIFY(segment("HALF", QVariant(QVariant::String), 0, 0, 0, 0, "LIVE"));
        f.model->refreshSpatialIndex(0);

        // LIVE and FAR remain.
        QCOMPARE(f.model->index().layerCount(0), 2);
        QVERIFY(at(0, 50.5, 50.5).empty());
        QCOMPARE(at(1, 105, 105), std::vector<int>{pkid("segments", "WITHGEOM")});
        // The union of the end nodes' boxes: 0,0 .. 12,7.
        const int byNodes = pkid("segments", "BYNODES");
        // The stored boxes of ORPHAN and HALF are all zeros, so this point would also return them
        // if they had been indexed by their own columns.
        QCOMPARE(at(1, 0, 0), std::vector<int>{byNodes});
        QCOMPARE(at(1, 12, 7), std::vector<int>{byNodes});
        QVERIFY(at(1, 12.5, 7).empty());
        QCOMPARE(f.model->index().layerCount(1), 2);

        // A second rebuild replaces, never adds.
        f.model->refreshSpatialIndexNodeSegments();
        QCOMPARE(f.model->index().layerCount(0), 2);
        QCOMPARE(f.model->index().layerCount(1), 2);
    }

    void partialRebuildsTouchOnlyTheirLayers()
    {
        QVERIFY(node("N1", 0, 0, 2, 2));
        QVERIFY(segment("S1", "{}", 0, 0, 2, 2));
        // The photo tables have no box filled in here; the index box comes from the GeoJSON point,
        // rounded outwards to whole numbers. For 7.5,-7.5 that is 7..8 by -8..-7, and the two
        // corner searches below both find it.
        QVERIFY(f.exec("insert into node_photos(code,dt_exec,code_node,geom) values('p','d','n',?)",
                       {"{\"type\":\"Point\",\"coordinates\":[7.5,-7.5]}"}));
        QVERIFY(f.exec("insert into segment_photos(code,dt_exec,code_segment,geom) values('p','d','s',?)",
                       {"{\"type\":\"Point\",\"coordinates\":[1,1]}"}));
        for (const char* table : {"pni", "pni_area", "pni_civici", "pni_planimetria", "parcels"})
            QVERIFY(planLayer(table, 1, 0, 0));
        f.model->refreshSpatialIndex(0);
        QCOMPARE(counts(), (QVector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
        QCOMPARE(at(3, 7, -8), std::vector<int>{f.scalar("select pkid from node_photos").toInt()});
        QCOMPARE(at(3, 8, -7), std::vector<int>{f.scalar("select pkid from node_photos").toInt()});

        // The tables are emptied behind the index's back. Old entries stay until their layer is
        // rebuilt, so a count of 0 marks exactly the layers that a refresh touched.
        for (const char* table : {"nodes", "segments", "node_photos", "segment_photos", "pni", "pni_area",
                                  "pni_civici", "pni_planimetria", "parcels"})
            QVERIFY(f.exec(QString("delete from %1").arg(table)));
        // Argument 2 rebuilds the photo layers 2 and 3, argument 3 rebuilds layers 4 to 8, and 0
        // rebuilds them all, nodes and segments included.
        f.model->refreshSpatialIndex(2);
        QCOMPARE(counts(), (QVector<int>{1, 1, 0, 0, 1, 1, 1, 1, 1}));
        f.model->refreshSpatialIndex(3);
        QCOMPARE(counts(), (QVector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0}));
        f.model->refreshSpatialIndex(0);
        QCOMPARE(counts(), (QVector<int>(9, 0)));
    }

    void fixRtreeSegments()
    {
        // An unknown code returns false and adds nothing, while a known one is indexed at once
        // without a full rebuild.
        QVERIFY(!f.model->fixRtreeSegments("NOPE"));
        QCOMPARE(f.model->index().layerCount(1), 0);
        QVERIFY(segment("S1", "{}", 0, 0, 2, 2));
        QVERIFY(f.model->fixRtreeSegments("S1"));
        QCOMPARE(at(1, 1, 1), std::vector<int>{pkid("segments", "S1")});
    }

    // Edit mode 1 means read-only and 0 editable. The steps build on each other, because a failed
    // read keeps the project number from the refresh before it.
    void projectModesComeWithTheRebuild()
    {
        QVERIFY(f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode,editmode) "
                       "values(3,'a','a','d',0,0)"));
        QVERIFY(f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode,editmode) "
                       "values(7,'b','b','d',2,1)"));
        f.model->refreshSpatialIndexNodeSegments();
        QCOMPARE(f.model->getCurrentNetProject(), 7);
        QCOMPARE(f.model->getCurrentWorkMode(), 2);
        QCOMPARE(f.model->getCurrentEditMode(), 1);

        // A project row that cannot be read keeps the project read-only.
        QVERIFY(f.exec("alter table net_reference rename to net_reference_gone"));
        f.model->refreshSpatialIndexNodeSegments();
        QCOMPARE(f.model->getCurrentEditMode(), 1);
        QCOMPARE(f.model->getCurrentNetProject(), 7);

        QVERIFY(f.exec("alter table net_reference_gone rename to net_reference"));
        QVERIFY(f.exec("delete from net_reference"));
        f.model->refreshSpatialIndexNodeSegments();
        // An empty table is a successful read: there is no project, and the edit mode goes back to
        // 0.
        QCOMPARE(f.model->getCurrentEditMode(), 0);
        QCOMPARE(f.model->getCurrentNetProject(), 0);

        // Nor does it make an editable project stay editable: its mode is unknown.
        QVERIFY(f.exec("insert into net_reference(pkid,code,descr,dt_load,workmode,editmode) "
                       "values(9,'c','c','d',1,0)"));
        f.model->refreshSpatialIndexNodeSegments();
        QCOMPARE(f.model->getCurrentEditMode(), 0);
        QVERIFY(f.exec("alter table net_reference rename to net_reference_gone"));
        f.model->refreshSpatialIndexNodeSegments();
        // Starting from 0 shows that a failed read forces read-only rather than keeping the last
        // mode; the project number 9 is kept.
        QCOMPARE(f.model->getCurrentEditMode(), 1);
        QCOMPARE(f.model->getCurrentNetProject(), 9);
        QVERIFY(f.exec("alter table net_reference_gone rename to net_reference"));

        // An application too old for the server makes every project read-only.
        f.model->setIsObsolete(true);
        f.model->refreshSpatialIndexNodeSegments();
        // The row still says editmode 0, so the 1 comes from the obsolete flag alone. Changing the
        // flag is followed by a refresh each time, since the modes are worked out there.
        QCOMPARE(f.model->getCurrentEditMode(), 1);
        f.model->setIsObsolete(false);
        f.model->refreshSpatialIndexNodeSegments();
        QCOMPARE(f.model->getCurrentEditMode(), 0);
    }
};

QTEST_MAIN(TestVivIvodoSpatialIndex)
#include "tst_VivIvodoSpatialIndex.moc"
