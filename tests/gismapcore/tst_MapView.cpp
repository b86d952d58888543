// Map view: resolution and scale, both transforms with and without rotation, envelope, zoom
// operations with their notifications, buffers, and the stored JSON view.
#include "GisMapNotifications.h"
#include "MapView.h"
#include "Proj.h"
#include "TestUtils.h"

#include <geos/geom/GeometryFactory.h>

#include <QPixmap>
#include <QtTest>
#include <cmath>

namespace {

// Counts viewChanged calls, so a test can check how often a view reports a change as well as the
// state it ends in. The counter only grows: tests either zero it after their set-up or include the
// set-up calls in the number they expect.
struct CountingOwner : kpx::GisMapNotifications
{
    int views = 0;
    void viewChanged() override { ++views; }
};

} // namespace

// Each slot builds its own view, and a slot whose name ends in _data supplies the rows for the
// slot of the same name without that ending. The views get plain pointers to the factory, the
// projection service and sometimes an owner. The first two are members and the owner is declared
// before its view, so the view is destroyed first.
class TestMapView : public QObject
{
    Q_OBJECT

private:
    // The smart pointer keeps ownership here; views are handed only factory.get().
    geos::geom::GeometryFactory::Ptr factory = geos::geom::GeometryFactory::create();
    kpx::Proj proj;

    // transform(0) maps world to screen and transform(1) maps screen to world. Swapping the index
    // still compiles, so the direction rests on this number alone.
    QPointF toScreen(const kpx::MapView& view, double x, double y)
    {
        return view.transform(0).map(QPointF(x, y));
    }

private slots:
    void construction()
    {
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        QCOMPARE(view.zoom(), 15);
        QCOMPARE(view.maxZoom(), 19);
        QCOMPARE(view.rotation(), 0.0);
        QCOMPARE(view.mapProjection().epsg, 3857);
        QVERIFY(view.geographicProjection().isLatLong);
        QVERIFY(!view.basemapBuffer());
        QVERIFY(!view.vectorBuffer());
        QCOMPARE(view.envelope().getWidth(), 0.0); // a single point before the first resize
        QCOMPARE(owner.views, 0);
    }

    // Resolution halves with each zoom step: 156543.03 / 2^15 = 4.7773 at zoom 15. Scale is dpi *
    // 39.37 * resolution, so going from 96 to 192 dpi doubles it from 18055.95 to 36111.91 and
    // leaves the resolution as it was.
    void resolutionAndScale_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("scale");
        QTest::newRow("zoom 0") << 0 << 96.0 << 156543.03 << 96 * 39.37 * 156543.03;
        QTest::newRow("zoom 15 at 96 dpi") << 15 << 96.0 << 4.77731414794921875 << 18055.954368457027;
        QTest::newRow("zoom 19") << 19 << 96.0 << 0.29858213424682617 << 1128.4971480285642;
        QTest::newRow("zoom 15 at 192 dpi") << 15 << 192.0 << 4.77731414794921875 << 36111.908736914054;
    }
    void resolutionAndScale()
    {
        QFETCH(int, zoom);
        QFETCH(double, dpi);
        QFETCH(double, resolution);
        QFETCH(double, scale);
        kpx::MapView view(nullptr, factory.get(), &proj);
        view.resize(800, 600, dpi, 1.0);
        // The zoom goes in through fromJson; keys missing from the text keep their current value,
        // so only the zoom changes here.
        view.fromJson(QStringLiteral("{\"zoom\":%1}").arg(zoom));
        KPX_COMPARE_FUZZY(view.resolution(), resolution, 1e-9);
        KPX_COMPARE_FUZZY(view.pixelScale(), 1.0 / resolution, 1e-9);
        KPX_COMPARE_FUZZY(view.scale(), scale, 1e-6);
    }

    // dx and dy are offsets from the view centre in world units. Screen y grows downwards, which
    // is why north is (0, -1) without rotation. A positive rotation turns the picture clockwise:
    // at 90 degrees north moves from up to right, and east from right to down.
    void worldToScreen_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<QPointF>("pixelsFromCentre"); // in units of 100*k
        QTest::newRow("centre") << 0.0 << 0.0 << 0.0 << QPointF(0, 0);
        QTest::newRow("east is right") << 0.0 << 100.0 << 0.0 << QPointF(1, 0);
        QTest::newRow("north is up") << 0.0 << 0.0 << 100.0 << QPointF(0, -1);
        QTest::newRow("rotated 90: north is right") << 90.0 << 0.0 << 100.0 << QPointF(1, 0);
        QTest::newRow("rotated 90: east is down") << 90.0 << 100.0 << 0.0 << QPointF(0, 1);
        QTest::newRow("rotated -90: north is left") << -90.0 << 0.0 << 100.0 << QPointF(-1, 0);
        // An angle off the axes shows whether sine and cosine sit in the right places: east lands
        // at (0.866, 0.5), to the right and below the centre.
        QTest::newRow("rotated 30: east")
            << 30.0 << 100.0 << 0.0 << QPointF(std::cos(M_PI / 6), std::sin(M_PI / 6));
    }
    // The centre of an 800 by 600 view is pixel (400, 300). At the initial zoom of 15, k is 1 /
    // 4.7773 = 0.2093 pixels per unit, so a point 100 units east of the centre is expected at
    // about (420.93, 300).
    void worldToScreen()
    {
        QFETCH(double, rotation);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(QPointF, pixelsFromCentre);
        kpx::MapView view(nullptr, factory.get(), &proj);
        view.resize(800, 600, 96, 1);
        view.setCenter(1013000.0, 5695000.0);
        view.setRotation(rotation);
        const double k = view.pixelScale();
        const QPointF p = toScreen(view, 1013000.0 + dx, 5695000.0 + dy);
        KPX_COMPARE_FUZZY(p.x(), 400 + 100 * k * pixelsFromCentre.x(), 1e-6);
        KPX_COMPARE_FUZZY(p.y(), 300 + 100 * k * pixelsFromCentre.y(), 1e-6);
    }

    void screenToWorldRoundTrips_data()
    {
        QTest::addColumn<double>("rotation");
        for (double r : {0.0, 17.5, 90.0, -135.0, 359.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    // Maps screen to world and back, which shows that the two transforms are inverses of each
    // other at the same rotation. It can't tell whether both are wrong in the same way;
    // worldToScreen pins the direction.
    void screenToWorldRoundTrips()
    {
        QFETCH(double, rotation);
        kpx::MapView view(nullptr, factory.get(), &proj);
        view.resize(1024, 768, 96, 1);
        view.setCenter(-500000.0, 4000000.0);
        view.setRotation(rotation);
        // Two opposite corners and a point with fractions; the last would not come back if either
        // transform rounded to whole pixels.
        for (const QPointF s : {QPointF(0, 0), QPointF(1024, 768), QPointF(17.5, 700.25)}) {
            const QPointF w = view.transform(1).map(s);
            const QPointF back = view.transform(0).map(w);
            KPX_COMPARE_FUZZY(back.x(), s.x(), 1e-6);
            KPX_COMPARE_FUZZY(back.y(), s.y(), 1e-6);
        }
    }

    // The envelope reaches half the screen size times the resolution to each side of the centre.
    // At zoom 15 that is 400 * 4.7773 = 1910.9, so x runs from about -910.9 to 2910.9.
    void envelope()
    {
        kpx::MapView view(nullptr, factory.get(), &proj);
        view.resize(800, 600, 96, 1);
        view.setCenter(1000, 2000);
        const double r = view.resolution();
        KPX_COMPARE_FUZZY(view.envelope().getMinX(), 1000 - 400 * r, 1e-6);
        KPX_COMPARE_FUZZY(view.envelope().getMaxX(), 1000 + 400 * r, 1e-6);
        KPX_COMPARE_FUZZY(view.envelope().getMinY(), 2000 - 300 * r, 1e-6);
        KPX_COMPARE_FUZZY(view.envelope().getMaxY(), 2000 + 300 * r, 1e-6);
        // Turned by 90 degrees the screen's width lies north-south.
        view.setRotation(90);
        KPX_COMPARE_FUZZY(view.envelope().getWidth(), 600 * r, 1e-6);
        KPX_COMPARE_FUZZY(view.envelope().getHeight(), 800 * r, 1e-6);
    }

    // The changed column holds both the expected return value and whether a notification is due. A
    // step that is cut short still counts as a change: 18 plus 3 stops at 19 and returns true,
    // while 19 plus 1 moves nothing and returns false.
    void zoomSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("zoom");
        QTest::newRow("in") << 15 << "in" << 2 << true << 17;
        QTest::newRow("in past the maximum stops there") << 18 << "in" << 3 << true << 19;
        QTest::newRow("in at the maximum") << 19 << "in" << 1 << false << 19;
        QTest::newRow("out") << 15 << "out" << 5 << true << 10;
        QTest::newRow("out past 0 stops there") << 2 << "out" << 5 << true << 0;
        QTest::newRow("out at 0") << 0 << "out" << 1 << false << 0;
        QTest::newRow("in by 0") << 15 << "in" << 0 << false << 15;
    }
    void zoomSteps()
    {
        QFETCH(int, start);
        QFETCH(QString, operation);
        QFETCH(int, n);
        QFETCH(bool, changed);
        QFETCH(int, zoom);
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.fromJson(QStringLiteral("{\"zoom\":%1}").arg(start));
        // fromJson has already notified the owner, so the counter restarts before the step being
        // measured.
        owner.views = 0;
        QCOMPARE(operation == "in" ? view.zoomIn(n) : view.zoomOut(n), changed);
        QCOMPARE(view.zoom(), zoom);
        QCOMPARE(owner.views, changed ? 1 : 0);
    }

    // The room is measured from the initial zoom of 15 with a maximum of 19: at most 4 steps in
    // and 15 steps out. Hence 10 becomes 4 and -20 becomes -15.
    void clampZoomSteps_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("clamped");
        QTest::newRow("inside") << 3 << 3;
        QTest::newRow("past the maximum") << 10 << 4;
        QTest::newRow("past 0") << -20 << -15;
        QTest::newRow("down inside") << -2 << -2;
    }
    void clampZoomSteps()
    {
        QFETCH(int, n);
        QFETCH(int, clamped);
        kpx::MapView view(nullptr, factory.get(), &proj);
        // The argument is changed in place; the zoom of the view is not what this test looks at.
        view.clampZoomSteps(n);
        QCOMPARE(n, clamped);
    }

    void zoomAtKeepsPointUnderCursor_data()
    {
        QTest::addColumn<QPointF>("screen");
        QTest::addColumn<double>("rotation");
        QTest::newRow("centre") << QPointF(400, 300) << 0.0;
        QTest::newRow("corner") << QPointF(0, 0) << 0.0;
        QTest::newRow("corner, rotated") << QPointF(800, 600) << 40.0;
    }
    // zoomAt has to move the centre so that the world point below the given pixel stays there. For
    // the unrotated corner (0, 0), going from 15 to 17 shrinks the 400 pixel half-width from
    // 1910.9 to 477.7 units, so the centre shifts about 1433.2 units west.
    void zoomAtKeepsPointUnderCursor()
    {
        QFETCH(QPointF, screen);
        QFETCH(double, rotation);
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.resize(800, 600, 96, 1);
        view.setCenter(1000000, 5000000);
        view.setRotation(rotation);
        // Taken before the zoom, because transform(1) afterwards reflects the new zoom and centre.
        const QPointF before = view.transform(1).map(screen);
        owner.views = 0;
        QVERIFY(view.zoomAt(2, screen));
        QCOMPARE(view.zoom(), 17);
        // Zoom and centre may both change, yet the owner hears of it once.
        QCOMPARE(owner.views, 1);
        const QPointF after = view.transform(1).map(screen);
        KPX_COMPARE_FUZZY(after.x(), before.x(), 1e-6);
        KPX_COMPARE_FUZZY(after.y(), before.y(), 1e-6);
        // With the middle of the screen as the fixed point the centre itself must stay put.
        if (screen == QPointF(400, 300)) {
            KPX_COMPARE_FUZZY(view.center().x, 1000000.0, 1e-6);
            KPX_COMPARE_FUZZY(view.center().y, 5000000.0, 1e-6);
        }
        QVERIFY(view.zoomAt(10, screen)); // clamped to 19
        QCOMPARE(view.zoom(), 19);
        // At the maximum no step is left, so the call returns false and the count stays at 2.
        QVERIFY(!view.zoomAt(1, screen));
        QCOMPARE(owner.views, 2);
    }

    // Raising the limit leaves the zoom alone and is not reported. Lowering it below the current
    // zoom pulls the zoom down from 15 to 10, which is reported.
    void maxZoom()
    {
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.setMaxZoom(21);
        QCOMPARE(view.zoom(), 15);
        QCOMPARE(owner.views, 0);
        view.setMaxZoom(10);
        QCOMPARE(view.zoom(), 10);
        QCOMPARE(owner.views, 1);
    }

    // The offsets are subtracted in world units, with no resolution involved: 100 - 30 = 70 and
    // 200 - (-20) = 220. Both setCenter and pan notify, which makes 2.
    void panMovesCentreAgainstDrag()
    {
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.setCenter(100, 200);
        view.pan(30, -20);
        QCOMPARE(view.center().x, 70.0);
        QCOMPARE(view.center().y, 220.0);
        QCOMPARE(owner.views, 2);
    }

    // Buffers are sized in device pixels: 300 by 200 at a pixel ratio of 2 gives 600 by 400.
    void resizeBuffers()
    {
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.resize(300, 200, 96, 2);
        QVERIFY(view.basemapBuffer());
        QCOMPARE(view.basemapBuffer()->size(), QSize(600, 400));
        QCOMPARE(view.vectorBuffer()->devicePixelRatio(), 2.0);
        QPixmap* first = view.basemapBuffer();
        // A dpi that differs by only 0.00001 counts as the same size: the buffer object is kept
        // and no notification is sent.
        view.resize(300, 200, 96.00001, 2);
        QCOMPARE(view.basemapBuffer(), first);
        QCOMPARE(owner.views, 1);
        // A zero width leaves no buffers, but it is still a change of size and is reported.
        view.resize(0, 300, 96, 1);
        QVERIFY(!view.basemapBuffer());
        QVERIFY(!view.vectorBuffer());
        QCOMPARE(owner.views, 2);
        view.resize(10, 10, 96, 1);
        view.releaseBuffers();
        QVERIFY(!view.basemapBuffer());
    }

    // The stored text has a fixed key order and six decimals, so it can be compared as a string.
    // 1013256.123456789 is written as 1013256.123457.
    void json()
    {
        CountingOwner owner;
        kpx::MapView view(&owner, factory.get(), &proj);
        view.setCenter(1000, 2000);
        QCOMPARE(view.toJson(),
                 QStringLiteral("{\"x\":1000.000000,\"y\":2000.000000,\"zoom\":15,\"rotation\":0.000000}"));
        view.setRotation(-12.5);
        view.setCenter(1013256.123456789, -5.5);
        const QString text = view.toJson();
        QCOMPARE(text, QStringLiteral(
                           "{\"x\":1013256.123457,\"y\":-5.500000,\"zoom\":15,\"rotation\":-12.500000}"));

        kpx::MapView other(&owner, factory.get(), &proj);
        owner.views = 0;
        QVERIFY(other.fromJson(text));
        QCOMPARE(owner.views, 1);
        // Compares texts and not coordinates, since the digits after the sixth decimal were
        // already lost in writing.
        QCOMPARE(other.toJson(), text);
    }

    // The view column is what toJson must give after the read. Missing keys keep their value, and
    // the centre changes only when x and y are both present.
    void jsonReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("view");
        // Must match the state that jsonReading sets up before it reads the row's text.
        const QString start = "{\"x\":1.000000,\"y\":2.000000,\"zoom\":12,\"rotation\":0.000000}";
        QTest::newRow("not JSON") << "{x:" << false << start;
        QTest::newRow("x without y keeps the centre")
            << "{\"x\":5,\"zoom\":9}" << true
            << "{\"x\":1.000000,\"y\":2.000000,\"zoom\":9,\"rotation\":0.000000}";
        QTest::newRow("no keys") << "{}" << true << start;
        QTest::newRow("an array") << "[1,2]" << true << start;
        QTest::newRow("fractional zoom reads as 0")
            << "{\"zoom\":3.5}" << true << "{\"x\":1.000000,\"y\":2.000000,\"zoom\":0,\"rotation\":0.000000}";
        QTest::newRow("zoom above the maximum clamped")
            << "{\"zoom\":40}" << true << "{\"x\":1.000000,\"y\":2.000000,\"zoom\":19,\"rotation\":0.000000}";
        QTest::newRow("negative zoom clamped")
            << "{\"zoom\":-3}" << true << "{\"x\":1.000000,\"y\":2.000000,\"zoom\":0,\"rotation\":0.000000}";
        QTest::newRow("strings read as 0")
            << "{\"x\":\"a\",\"y\":7,\"rotation\":45}" << true
            << "{\"x\":0.000000,\"y\":7.000000,\"zoom\":12,\"rotation\":45.000000}";
    }
    void jsonReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, view);
        CountingOwner owner;
        kpx::MapView v(&owner, factory.get(), &proj);
        QVERIFY(v.fromJson("{\"x\":1,\"y\":2,\"zoom\":12}"));
        owner.views = 0;
        QCOMPARE(v.fromJson(text), ok);
        // A successful read notifies once even when nothing changed, as with "{}"; a failed one
        // neither notifies nor alters the view.
        QCOMPARE(owner.views, ok ? 1 : 0);
        QCOMPARE(v.toJson(), view);
        // The resolution must follow the zoom that was read: zoom 12 gives 156543.03 / 4096 =
        // 38.2185.
        KPX_COMPARE_FUZZY(v.resolution(), 156543.03 / std::pow(2.0, v.zoom()), 1e-9);
    }
};

QTEST_MAIN(TestMapView)
#include "tst_MapView.moc"
