// Layers and features: registration, the geometry intake's parts and ring clean-up, and the
// fetch and release of a feature's coordinates.

#include "Feature.h"
#include "InternalException.h"
#include "LabelEngine.h"
#include "LabelException.h"
#include "Layer.h"

#include "LabelTestHelpers.h"

#include <QtTest>

#include <memory>
#include <vector>

using labeltest::WktGeometry;

namespace {

// Shoelace formula, positive for a counter-clockwise ring with y pointing up. It reads x and y, so
// the feature must be fetched first. The square (0 0, 10 0, 10 10, 0 10) adds 0, 0, 100 and 100,
// and half of that is 100.
double signedArea(const lbl::Feature& f)
{
    double twice = 0;
    // j trails i by one and starts at the last point, so the closing edge is counted although the
    // ring does not repeat its first point.
    for (int i = 0, j = f.nbPoints - 1; i < f.nbPoints; j = i++)
        twice += f.x[j] * f.y[i] - f.x[i] * f.y[j];
    return twice / 2;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so no
// layer, id or geometry carries over from one row to the next.
class TestLayer : public QObject
{
    Q_OBJECT

    std::unique_ptr<lbl::LabelEngine> m_engine;
    // Owns the geometries, while the layers get raw pointers. Each one is allocated separately, so
    // those pointers stay valid when the vector grows.
    std::vector<std::unique_ptr<WktGeometry>> m_geometries;

    // Both scale bounds are -1, which leaves the layer unbounded. The priority goes in as given,
    // so the clamping test can use this helper too.
    lbl::Layer* newLayer(const char* name = "layer", double priority = 1)
    {
        return m_engine->createLayer(name, -1, -1, 0, 0, priority, false, true, true);
    }
    WktGeometry* geometry(const char* wkt)
    {
        m_geometries.push_back(std::make_unique<WktGeometry>(wkt));
        return m_geometries.back().get();
    }
    // Copies the pointers, not the features, so that tests can index them; they remain the layer's
    // and must not be used after cleanup().
    std::vector<lbl::Feature*> featuresOf(lbl::Layer* layer)
    {
        return std::vector<lbl::Feature*>(layer->features().begin(), layer->features().end());
    }

private slots:
    void init() { m_engine = std::make_unique<lbl::LabelEngine>(); }
    void cleanup()
    {
        // The layers go first, while the geometries their features were made from still exist; the
        // engine goes last because it is what removes them.
        m_engine->removeAllLayers();
        m_geometries.clear();
        m_engine.reset();
    }

    void ignoredCalls()
    {
        lbl::Layer* layer = newLayer();
        WktGeometry* g = geometry("POINT (1 2)");
        // A null id, a negative width and a negative value after it are each ignored without an
        // exception.
        layer->insertFeature(nullptr, g, 10, 5);
        layer->insertFeature("a", g, -1, 5);
        layer->insertFeature("b", g, 10, -1);
        QVERIFY(layer->features().empty());
        // Zero shows that the arguments are checked before the geometry is asked for anything.
        QCOMPARE(g->acquired, 0);
        // The lock was never taken or was given back: the layer still registers.
        layer->insertFeature("c", g, 10, 5);
        QCOMPARE(layer->features().size(), std::size_t(1));
    }

    void duplicateIdsAreRefusedPerLayer()
    {
        lbl::Layer* first = newLayer("first");
        lbl::Layer* second = newLayer("second");
        first->insertFeature("42", geometry("POINT (1 2)"), 10, 5);
        try {
            // Only the id repeats here, the point differs, so it is the id alone that causes the
            // refusal.
            first->insertFeature("42", geometry("POINT (3 4)"), 10, 5);
            QFAIL("a second feature 42 must be refused");
        } catch (const lbl::LabelException::FeatureExists& e) {
            QCOMPARE(QString(e.what()), QString("Features IDs must be unique within a layer"));
        }
        // The refused call neither replaces the first feature nor adds a second one.
        QCOMPARE(first->features().size(), std::size_t(1));
        second->insertFeature("42", geometry("POINT (3 4)"), 10, 5);
        QCOMPARE(second->features().size(), std::size_t(1));
        // The layer is still usable after the refusal.
        first->insertFeature("43", geometry("POINT (3 4)"), 10, 5);
        QCOMPARE(first->features().size(), std::size_t(2));
    }

    void idHash()
    {
        QCOMPARE(lbl::Layer::hashId(""), 5381u);
        // One byte multiplies the start value by 33 and is then added: 5381 * 33 = 177573, plus 97
        // for "a" gives 177670.
        QCOMPARE(lbl::Layer::hashId("a"), 5381u * 33 + 97);
        // Bytes above 127 count as negative.
        QCOMPARE(lbl::Layer::hashId("\xe9"), 5381u * 33 - 23);
    }

    // Stored priorities lie between 0.0001 and 1, so zero and negative values end up small but
    // still positive.
    void priorityIsClamped_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("zero") << 0.0 << 0.0001;
        QTest::newRow("negative") << -2.0 << 0.0001;
        QTest::newRow("inside") << 0.5 << 0.5;
        QTest::newRow("above one") << 3.0 << 1.0;
    }
    void priorityIsClamped()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        QCOMPARE(newLayer("p", given)->priority(), stored);
    }

    // A negative bound switches off the check on its side: with 1000 and -1, a scale of 1e9 is
    // still in range.
    void scaleRange_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("unbounded") << -1.0 << -1.0 << 5000.0 << true;
        QTest::newRow("inside") << 1000.0 << 10000.0 << 5000.0 << true;
        QTest::newRow("below") << 1000.0 << 10000.0 << 500.0 << false;
        QTest::newRow("above") << 1000.0 << 10000.0 << 50000.0 << false;
        QTest::newRow("no upper bound") << 1000.0 << -1.0 << 1e9 << true;
    }
    void scaleRange()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, scale);
        QFETCH(bool, inRange);
        // Calls the engine directly because newLayer() fixes both bounds at -1.
        lbl::Layer* layer = m_engine->createLayer("s", lowest, highest, 0, 0, 1, false, true, true);
        QCOMPARE(layer->isScaleInRange(scale), inRange);
    }

    // What the intake makes of a geometry: the kinds, point counts and part indices of the
    // registered features, and what it prints about the parts it drops (nothing when empty).
    void intake_data()
    {
        QTest::addColumn<QString>("wkt");
        // Kinds, points and partIndices run in parallel, one entry per registered feature. In the
        // rows below kind 0 is a point, 1 a line and 3 a polygon.
        QTest::addColumn<QVector<int>>("kinds");
        QTest::addColumn<QVector<int>>("points");
        QTest::addColumn<QVector<int>>("partIndices");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("single point keeps its point")
            << "POINT (3 4)" << QVector<int>{0} << QVector<int>{1} << QVector<int>{0} << QStringList();
        QTest::newRow("multipoint") << "MULTIPOINT ((1 1), (2 2))" << QVector<int>{0, 0} << QVector<int>{1, 1}
                                    << QVector<int>{0, 1} << QStringList();
        // The fifth point equals the first and is dropped, leaving four; the feature is still a
        // line, not a polygon.
        QTest::newRow("closed line loses its closing point")
            << "LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)" << QVector<int>{1} << QVector<int>{4}
            << QVector<int>{0} << QStringList();
        // Neighbouring equal points count once, so five points become (0 0), (5 5) and (9 0).
        QTest::newRow("repeated points merge") << "LINESTRING (0 0, 0 0, 5 5, 5 5, 9 0)" << QVector<int>{1}
                                               << QVector<int>{3} << QVector<int>{0} << QStringList();
        QTest::newRow("three lines") << "MULTILINESTRING ((0 0, 1 0), (0 1, 1 1), (0 2, 1 2))"
                                     << QVector<int>{1, 1, 1} << QVector<int>{2, 2, 2}
                                     << QVector<int>{0, 1, 2} << QStringList();
        // The first line shrinks to a single point and is dropped. The others keep their places in
        // the geometry, 1 and 2, and are not renumbered from 0.
        QTest::newRow("first line collapsed")
            << "MULTILINESTRING ((5 5, 5 5), (0 1, 1 1), (0 2, 1 2))" << QVector<int>{1, 1}
            << QVector<int>{2, 2} << QVector<int>{1, 2} << QStringList();
        QTest::newRow("polygon") << "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))" << QVector<int>{3}
                                 << QVector<int>{4} << QVector<int>{0} << QStringList();
        // The edges (0 0, 2 2) and (2 0, 0 2) cross at (1 1).
        QTest::newRow("bow tie dropped without a word")
            << "POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0))" << QVector<int>{} << QVector<int>{} << QVector<int>{}
            << QStringList();
        // Without its repeated closing points the ring has only (0 0) and (1 1) left, below the
        // three a polygon needs. The message names the id that intake() passes, "f".
        QTest::newRow("two distinct points dropped")
            << "POLYGON ((0 0, 1 1, 0 0, 0 0))" << QVector<int>{} << QVector<int>{} << QVector<int>{}
            << QStringList{"Geometry f is invalid (less than 3 real points)\n"};
        // Four distinct points pass the count check, but they all lie on y = 0, so the ring fails
        // later, at the hull, and its points are printed.
        QTest::newRow("flat ring dropped")
            << "POLYGON ((0 0, 1 0, 2 0, 3 0, 0 0))" << QVector<int>{} << QVector<int>{} << QVector<int>{}
            << QStringList{"Warning wrong cHull -> geometry: 4\n", "0;0\n1;0\n2;0\n3;0\n", "hull : 2 0 3\n",
                           " Unable to reorder the polygon ...\n"};
        // Unlike the lines above, the kept polygon has part index 0 although it stands second in
        // the geometry.
        QTest::newRow("valid member kept beside a bow tie")
            << "MULTIPOLYGON (((0 0, 2 2, 2 0, 0 2, 0 0)), ((5 5, 6 5, 6 6, 5 6, 5 5)))" << QVector<int>{3}
            << QVector<int>{4} << QVector<int>{0} << QStringList();
        // An empty geometry is valid, yet gives no feature and no message.
        QTest::newRow("empty") << "LINESTRING EMPTY" << QVector<int>{} << QVector<int>{} << QVector<int>{}
                               << QStringList();
    }
    void intake()
    {
        QFETCH(QString, wkt);
        QFETCH(QVector<int>, kinds);
        QFETCH(QVector<int>, points);
        QFETCH(QVector<int>, partIndices);
        QFETCH(QStringList, printed);
        lbl::Layer* layer = newLayer();
        // The bytes from toUtf8() live only until the end of this statement, so the geometry must
        // be done with the pointer by then.
        WktGeometry* g = geometry(wkt.toUtf8().constData());
        // A mistyped WKT row stops here instead of passing as a geometry that registers nothing.
        QVERIFY(g->valid());
        {
            labeltest::StreamCapture out(std::cout);
            layer->insertFeature("f", g, 10, 5);
            const QString text = QString::fromStdString(out.text());
            if (printed.isEmpty())
                QCOMPARE(text, QString());
            // Each fragment must occur somewhere in the output; their order and any text between
            // them are not checked.
            for (const QString& line : printed)
                QVERIFY2(text.contains(line), qPrintable(text));
        }
        const auto features = featuresOf(layer);
        // A mismatch ends the test here, so the loop below cannot index past the features.
        QCOMPARE(static_cast<int>(features.size()), kinds.size());
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(features[i]->kind, kinds[i]);
            QCOMPARE(features[i]->nbPoints, points[i]);
            QCOMPARE(features[i]->partIndex(), partIndices[i]);
            // The point count is known after the intake, but the coordinates are not kept; fetch()
            // has to bring them in.
            QVERIFY(!features[i]->hasCoordinates());
            QCOMPARE(features[i]->labelWidth, 10.0);
        }
        // Every acquisition is paired with a release, also when parts were dropped.
        QCOMPARE(g->acquired, g->released);
        // A geometry that registers nothing leaves no id behind.
        if (kinds.isEmpty())
            layer->insertFeature("f", geometry("POINT (1 1)"), 10, 5);
    }

    void fetchReturnsTheFeaturesOwnMember()
    {
        lbl::Layer* layer = newLayer();
        // The collapsed first line makes list position and part index differ: features 0 and 1
        // stand for members 1 and 2.
        WktGeometry* g = geometry("MULTILINESTRING ((5 5, 5 5), (0 1, 1 1), (0 2, 1 2))");
        layer->insertFeature("m", g, 10, 5);
        const auto features = featuresOf(layer);
        QCOMPARE(features.size(), std::size_t(2));
        for (int i = 0; i < 2; ++i) {
            lbl::Feature* f = features[i];
            f->fetch();
            // The second fetch only raises the count, so the coordinates must survive the first
            // release and go with the second.
            f->fetch();
            QCOMPARE(f->fetchCount(), 2);
            // Feature 0 must start at y = 1 and feature 1 at y = 2. Looking members up by list
            // position would give 5 and 1.
            QCOMPARE(f->y[0], double(i + 1));
            f->release();
            QVERIFY(f->hasCoordinates());
            f->release();
            QVERIFY(!f->hasCoordinates());
            QCOMPARE(f->fetchCount(), 0);
        }
        QCOMPARE(g->acquired, g->released);
        // One acquisition for the intake and one for each of the two features; the nested fetches
        // add none.
        QCOMPARE(g->acquired, 3);
    }

    void ringsRunCounterClockwise_data()
    {
        // The flag is the sign of the fetched ring's area: both squares give +100, the triangle
        // -50, as its three points are not reversed.
        QTest::addColumn<QString>("wkt");
        QTest::addColumn<bool>("counterClockwise");
        QTest::newRow("clockwise square is reversed") << "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))" << true;
        QTest::newRow("counter-clockwise square stays") << "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))" << true;
        QTest::newRow("clockwise triangle keeps its order") << "POLYGON ((0 0, 0 10, 10 0, 0 0))" << false;
    }
    void ringsRunCounterClockwise()
    {
        QFETCH(QString, wkt);
        QFETCH(bool, counterClockwise);
        lbl::Layer* layer = newLayer();
        layer->insertFeature("r", geometry(wkt.toUtf8().constData()), 10, 5);
        lbl::Feature* f = layer->features().front();
        f->fetch();
        QCOMPARE(signedArea(*f) > 0, counterClockwise);
        f->release();
    }

    void holesBelongToTheirPolygon()
    {
        lbl::Layer* layer = newLayer();
        layer->insertFeature(
            "h", geometry("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))"), 10, 5);
        lbl::Feature* f = layer->features().front();
        QCOMPARE(f->holes.size(), std::size_t(1));
        // QCOMPARE wants both sides of one type, and a hole's parent is held as a PointSet
        // pointer.
        QCOMPARE(f->holes[0]->parent, static_cast<lbl::PointSet*>(f));
        QCOMPARE(f->holes[0]->kind, static_cast<int>(lbl::PointSet::Unset));
        // The hole's bounds are available while its coordinates are not, as the next check shows.
        QCOMPARE(f->holes[0]->xmin, 2.0);
        QVERIFY(!f->holes[0]->hasCoordinates());
        // Fetching or releasing the polygon does the same for its holes; they are not fetched
        // separately.
        f->fetch();
        QVERIFY(f->holes[0]->hasCoordinates());
        f->release();
        QVERIFY(!f->holes[0]->hasCoordinates());
    }

    void missingGeometryRegistersNothing()
    {
        lbl::Layer* layer = newLayer();
        WktGeometry* g = geometry("NOT A GEOMETRY");
        QVERIFY(!g->valid());
        layer->insertFeature("x", g, 10, 5);
        QVERIFY(layer->features().empty());
        // Unlike a bad argument, a missing geometry is noticed only after acquiring, so it still
        // has to be released once.
        QCOMPARE(g->acquired, 1);
        QCOMPARE(g->released, 1);
    }

    void unknownGeometryKind()
    {
        lbl::Layer* layer = newLayer();
        WktGeometry* g = geometry("GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 1 1))");
        try {
            layer->insertFeature("g", g, 10, 5);
            QFAIL("a collection must be refused");
        } catch (const lbl::InternalException::UnknownGeometry& e) {
            QCOMPARE(QString(e.what()), QString("Geometry Type is unknow"));
        }
        QVERIFY(layer->features().empty());
        // The geometry must be given back even though the intake leaves by an exception.
        QCOMPARE(g->acquired, 1);
        QCOMPARE(g->released, 1);
        // Unlocked and id-free: the same id registers.
        layer->insertFeature("g", geometry("POINT (1 1)"), 10, 5);
        QCOMPARE(layer->features().size(), std::size_t(1));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLayer)
#include "tst_layer.moc"
