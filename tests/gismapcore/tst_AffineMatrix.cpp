// Affine matrix: step order, rotation sense, and inverse chains returning points unchanged.
#include "AffineMatrix.h"
#include "TestUtils.h"

#include <QtTest>

class TestAffineMatrix : public QObject
{
    Q_OBJECT

private slots:
    void lastStepAppliesFirst()
    {
        // The point (1, 1) is doubled to (2, 2) and then moved to (12, 2), although translate was
        // called first.
        kpx::AffineMatrix m;
        m.translate(10, 0);
        m.scale(2, 2);
        // scale first, then translate
        QCOMPARE(m.map(QPointF(1, 1)), QPointF(12, 2));

        // With the calls swapped the move comes first: (1, 1) becomes (11, 1), and doubling gives
        // (22, 2).
        kpx::AffineMatrix n;
        n.scale(2, 2);
        n.translate(10, 0);
        QCOMPARE(n.map(QPointF(1, 1)), QPointF(22, 2));
    }

    void rotation_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QPointF>("in");
        QTest::addColumn<QPointF>("out");
        QTest::newRow("0 changes nothing") << 0.0 << QPointF(3, 4) << QPointF(3, 4);
        QTest::newRow("below the threshold changes nothing") << 1e-17 << QPointF(3, 4) << QPointF(3, 4);
        // A positive angle turns the x axis towards the y axis, whichever way y is drawn.
        QTest::newRow("90") << 90.0 << QPointF(1, 0) << QPointF(0, 1);
        QTest::newRow("-90") << -90.0 << QPointF(1, 0) << QPointF(0, -1);
        QTest::newRow("180") << 180.0 << QPointF(2, 1) << QPointF(-2, -1);
    }
    void rotation()
    {
        QFETCH(double, degrees);
        QFETCH(QPointF, in);
        QFETCH(QPointF, out);
        kpx::AffineMatrix m;
        m.rotate(degrees);
        const QPointF p = m.map(in);
        // The cosine of 90 degrees is not exactly zero in floating point, hence a tolerance
        // instead of equality.
        KPX_COMPARE_FUZZY(p.x(), out.x(), 1e-8);
        KPX_COMPARE_FUZZY(p.y(), out.y(), 1e-8);
    }

    void flip()
    {
        kpx::AffineMatrix m;
        m.flipY(false);
        QCOMPARE(m.map(QPointF(1, 2)), QPointF(1, 2));
        // The call with false left the matrix as it was, so this flip starts from the identity.
        m.flipY(true);
        QCOMPARE(m.map(QPointF(1, 2)), QPointF(1, -2));
    }

    void inverseChainRoundTrips()
    {
        kpx::AffineMatrix forward;
        forward.translate(400, 300);
        forward.scale(0.5, 0.5);
        forward.rotate(33);
        forward.flipY(true);
        // A chain is undone by the inverse steps in reverse call order: the flip is its own
        // inverse, -33 undoes 33, 2 undoes 0.5. In the forward order the steps would not cancel.
        kpx::AffineMatrix back;
        back.flipY(true);
        back.rotate(-33);
        back.scale(2, 2);
        back.translate(-400, -300);
        double x = 1234.5;
        double y = -987.25;
        double sx = 0;
        double sy = 0;
        forward.map(x, y, sx, sy);
        // This overload overwrites its arguments, so sx and sy hold the returned point afterwards.
        back.map(sx, sy);
        KPX_COMPARE_FUZZY(sx, x, 1e-9);
        KPX_COMPARE_FUZZY(sy, y, 1e-9);
        back.identity();
        QCOMPARE(back.map(QPointF(5, 6)), QPointF(5, 6));
    }
};

QTEST_GUILESS_MAIN(TestAffineMatrix)
#include "tst_AffineMatrix.moc"
