// Input of the map item through a real Qt Quick window: synthesised mouse, wheel, touch and key events
// (clicks, pans, wheel zooms about the cursor, pinches), and the click modes of selection.

#include "Feature.h"
#include "GisMap.h"
#include "LayerBag.h"
#include "LayerVector.h"
#include "Source.h"
#include "SourceBag.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTouchDevice>
#include <QWheelEvent>
#include <QtTest>

#include <geos/geom/GeometryFactory.h>
#include <geos/geom/Point.h>

using kpx::GisMap;

// Lets the enum travel inside a QVariant, which is how addColumn and QFETCH store the mode column
// of the selectionModes table.
Q_DECLARE_METATYPE(GisMap::eSelectionMode)

namespace {

// A shown 400 by 300 window with a map of the same size in its content item. The map sits at the
// origin, so a window pixel is also a map pixel and (200,150) is the middle of the view. The map
// is handed the content item as parent and is not deleted here.
class MapWindow
{
public:
    MapWindow()
    {
        window.resize(400, 300);
        map = new GisMap(window.contentItem());
        map->setSize(QSizeF(400, 300));
        window.show();
        // A window that never shows fails the test that made it.
        QVERIFY(QTest::qWaitForWindowExposed(&window, testutils::untilTestLimit));
    }

    // Button is NoButton because a move changes no button; the held buttons go in the next
    // argument and make the move part of a drag. sendEvent delivers the event before it returns,
    // so a test can check the map right after the call.
    void move(const QPoint& pos, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, pos, window.mapToGlobal(pos), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    // The angle is in eighths of a degree, so 120 is one notch of 15 degrees. The event reaches
    // the window before this returns, without running the event loop.
    void wheel(const QPoint& pos, const QPoint& angleDelta, const QPoint& pixelDelta = QPoint())
    {
        QWheelEvent event(pos, window.mapToGlobal(pos), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }

    // Builds a point source and a vector layer under one name, with one feature per screen
    // position. The positions are turned into world coordinates with the view as it is now, so a
    // feature lies under its pixel only until the view pans or zooms.
    kpx::Source* pointLayer(const QString& name, const QVector<QPointF>& screen)
    {
        kpx::Source* source =
            map->sourceBag().createSource(name, kpx::Source::Loader(), geos::geom::GEOS_POINT);
        map->layerBag().createLayerVector(name, source, QStringLiteral("vectormap"));
        // Ids run from 1 in the order of the positions; the expected selections in selectionModes
        // rely on this.
        int id = 0;
        for (const QPointF& s : screen) {
            const QPointF p = map->screenToWorld(s.x(), s.y());
            source->addFeature(source->createFeature(
                ++id, map->geometryFactory()->createPoint(geos::geom::Coordinate(p.x(), p.y()))));
        }
        map->layerBag().refresh();
        return source;
    }

    QQuickWindow window;
    GisMap* map = nullptr;
};

// The tolerance is in world units. At zoom 15 a pixel is about 4.78 of them, so even 1e-3 is far
// below a pixel.
void compareFuzzy(const QPointF& actual, const QPointF& expected, double tolerance)
{
    KPX_COMPARE_FUZZY(actual.x(), expected.x(), tolerance);
    KPX_COMPARE_FUZZY(actual.y(), expected.y(), tolerance);
}

} // namespace

// Each test builds its own MapWindow, so no view, selection or half-finished gesture carries over
// to the next. A slot ending in _data fills the table for the test of the same name, which runs
// once per row.
class TstGisMapInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    // No click mode is set, so this checks what a fresh map does: a left click reports the world
    // position and leaves the view where it was.
    void clickInNotifyMode()
    {
        MapWindow w;
        QSignalSpy clicked(w.map, &GisMap::clickedOnPoint);
        QSignalSpy options(w.map, &GisMap::optionsOnPoint);
        // Read before the click, because the same pixel would give another world point if the
        // click moved the view.
        const QPointF expected = w.map->screenToWorld(100, 80);
        const QPointF centre = w.map->getCenter();
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
        QCOMPARE(clicked.count(), 1);
        compareFuzzy(QPointF(clicked.first().at(0).toDouble(), clicked.first().at(1).toDouble()), expected,
                     1e-6);
        QCOMPARE(w.map->getCenter(), centre);

        // The spies add up over the whole test, so the left-click count staying at 1 shows that
        // the right click raised only the options signal.
        QTest::mouseClick(&w.window, Qt::RightButton, Qt::NoModifier, QPoint(100, 80));
        QCOMPARE(options.count(), 1);
        QCOMPARE(clicked.count(), 1);
        // In vertex editing a right click does nothing.
        w.map->setClickMode(GisMap::ClickEditVertexes);
        QTest::mouseClick(&w.window, Qt::RightButton, Qt::NoModifier, QPoint(100, 80));
        QCOMPARE(options.count(), 1);
    }

    // The world point under the cursor at the press must lie under the cursor at the release. From
    // (100,100) to (150,120) the content moves by 50 and 20 pixels.
    void dragPans()
    {
        MapWindow w;
        QSignalSpy clicked(w.map, &GisMap::clickedOnPoint);
        const QPointF grabbed = w.map->screenToWorld(100, 100);
        QTest::mousePress(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        // Two moves, so that the pan must use the whole way from the press (50,20) and not just
        // the last step (20,10).
        w.move(QPoint(130, 110));
        w.move(QPoint(150, 120));
        QVERIFY(w.map->gestureInProgress());
        compareFuzzy(w.map->getCenter(), w.map->screenToWorld(200, 150), 1e-6); // applied only on release
        QTest::mouseRelease(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
        QVERIFY(!w.map->gestureInProgress());
        compareFuzzy(w.map->screenToWorld(150, 120), grabbed, 1e-6);
        QCOMPARE(clicked.count(), 0);

        // A 1-pixel move is a pan too; the following click is a plain click with no old offset.
        const QPointF before = w.map->screenToWorld(10, 10);
        // The smallest possible drag. Nothing treats it as a shaky click, so the click count has
        // to stay at 0.
        QTest::mousePress(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        w.move(QPoint(101, 100));
        QTest::mouseRelease(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(101, 100));
        QCOMPARE(clicked.count(), 0);
        // One pixel to the right puts what was at (10,10) at (11,10). An offset left over from the
        // first drag would show here as an extra shift.
        compareFuzzy(w.map->screenToWorld(11, 10), before, 1e-6);
        const QPointF centre = w.map->getCenter();
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(w.map->getCenter(), centre);
    }

    // Each row gives the start zoom, the turn per event, the number of events and the zoom once
    // the wheel has stopped: 15 + 3 = 18, 15 - 2 = 13, and 20 + 3 held at 21.
    void wheelZoomsAboutTheCursor_data()
    {
        QTest::addColumn<int>("startZoom");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expectedZoom");
        QTest::newRow("three notches in") << 15 << QPoint(0, 120) << 3 << 18;
        QTest::newRow("two notches out") << 15 << QPoint(0, -120) << 2 << 13;
        QTest::newRow("clamped at the maximum") << 20 << QPoint(0, 120) << 3 << 21;
        // A sideways turn has a y angle of 0 and changes no zoom, yet the test still expects a
        // gesture that opens and then ends by itself.
        QTest::newRow("horizontal only") << 15 << QPoint(120, 0) << 1 << 15;
    }

    // Notches are collected while the wheel turns and applied together when it stops. The world
    // point under the cursor must be the same before and after.
    void wheelZoomsAboutTheCursor()
    {
        QFETCH(int, startZoom);
        QFETCH(QPoint, angle);
        QFETCH(int, notches);
        QFETCH(int, expectedZoom);
        MapWindow w;
        w.map->view().fromJson(QStringLiteral("{\"x\":1000,\"y\":2000,\"zoom\":%1}").arg(startZoom));
        // Away from the middle on purpose. Zooming in one step about the centre (200,150) would
        // carry the point at (300,100) to (400,50), so a wrong anchor shows up clearly.
        const QPoint cursor(300, 100);
        const QPointF under = w.map->screenToWorld(cursor.x(), cursor.y());
        for (int i = 0; i < notches; ++i)
            w.wheel(cursor, angle);
        // No event loop has run since the wheel events, so a timer cannot have ended the gesture
        // yet and the start zoom must still be in force.
        QVERIFY(w.map->gestureInProgress());
        QCOMPARE(w.map->view().zoom(), startZoom); // applied once, when the wheel stops
        // Runs the event loop until the map ends the gesture by itself; the new zoom can be read
        // only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!w.map->gestureInProgress(), testutils::untilTestLimit);
        QCOMPARE(w.map->view().zoom(), expectedZoom);
        QCOMPARE(w.map->pendingZoomSteps(), 0);
        // In the clamped row this holds only if the shift follows the one step really taken, 20 to
        // 21, and not the three asked for.
        compareFuzzy(w.map->screenToWorld(cursor.x(), cursor.y()), under, 1e-3);
    }

    // The steps match the base-2 logarithm of the distance ratio, rounded to a whole number: 3.0
    // gives 1.58 and so 2, while 1.2 gives 0.26 and so 0.
    void pinch_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("steps");
        QTest::newRow("twice the distance") << 2.0 << 1;
        QTest::newRow("three times") << 3.0 << 2;
        QTest::newRow("half") << 0.5 << -1;
        QTest::newRow("a little wider") << 1.2 << 0;
    }

    // The fingers move apart or together evenly about (200,150), so that pixel is the anchor and
    // its world point must stay put. Steps are pending while the fingers are down and go into the
    // view on release.
    void pinch()
    {
        QFETCH(double, ratio);
        QFETCH(int, steps);
        MapWindow w;
        QTouchDevice* device = QTest::createTouchDevice();
        const QPointF anchorWorld = w.map->screenToWorld(200, 150);
        const int half = 40;
        // The sequence is a temporary that sends its event when it is destroyed at the end of the
        // statement, so both fingers arrive in one touch event.
        QTest::touchEvent(&w.window, device)
            .press(0, QPoint(200 - half, 150))
            .press(1, QPoint(200 + half, 150));
        // The fingers start 80 pixels apart. A ratio of 3 gives 120, so they end at x 80 and x
        // 320, 240 pixels apart.
        const int moved = int(half * ratio);
        QTest::touchEvent(&w.window, device)
            .move(0, QPoint(200 - moved, 150))
            .move(1, QPoint(200 + moved, 150));
        // Qt Quick hands finger moves over with the next frame.
        QTRY_COMPARE_WITH_TIMEOUT(w.map->pendingZoomSteps(), steps, testutils::untilTestLimit);
        // Released where the last move left them, so the release itself adds no change of
        // distance.
        QTest::touchEvent(&w.window, device)
            .release(0, QPoint(200 - moved, 150))
            .release(1, QPoint(200 + moved, 150));
        QCOMPARE(w.map->view().zoom(), 15 + steps);
        QCOMPARE(w.map->pendingZoomSteps(), 0);
        compareFuzzy(w.map->screenToWorld(200, 150), anchorWorld, 1e-3);
    }

    // Lifting the first finger ends the pinch and applies its zoom; the finger still down must
    // then neither zoom again nor count as a tap.
    void pinchEndedFingerByFinger()
    {
        MapWindow w;
        QSignalSpy clicked(w.map, &GisMap::clickedOnPoint);
        QTouchDevice* device = QTest::createTouchDevice();
        QTest::touchEvent(&w.window, device).press(0, QPoint(160, 150)).press(1, QPoint(240, 150));
        // The distance goes from 80 to 160 pixels, a ratio of 2 and so one step.
        QTest::touchEvent(&w.window, device).move(0, QPoint(120, 150)).move(1, QPoint(280, 150));
        QTRY_COMPARE_WITH_TIMEOUT(w.map->pendingZoomSteps(), 1, testutils::untilTestLimit);
        // The stationary entry keeps the second finger in the event as still down, which makes
        // this a partial release and not the end of the touch.
        QTest::touchEvent(&w.window, device).release(0, QPoint(120, 150)).stationary(1);
        QCOMPARE(w.map->view().zoom(), 16);
        QTest::touchEvent(&w.window, device).release(1, QPoint(280, 150));
        // The zoom is applied once and the last finger does not tap.
        QCOMPARE(w.map->view().zoom(), 16);
        QCOMPARE(clicked.count(), 0);
        // The next touch sequence taps again.
        QTest::touchEvent(&w.window, device).press(0, QPoint(50, 50));
        // A tap here shows that ignoring the last finger of a pinch ends with that touch sequence.
        QTest::touchEvent(&w.window, device).release(0, QPoint(50, 50));
        QCOMPARE(clicked.count(), 1);
    }

    // With both fingers on one pixel the starting distance is 0, and no ratio can be formed from
    // it. The spread to 200 pixels must leave the zoom at 15 and no gesture open.
    void pinchFromOneSpotDoesNothing()
    {
        MapWindow w;
        QTouchDevice* device = QTest::createTouchDevice();
        QTest::touchEvent(&w.window, device).press(0, QPoint(200, 150)).press(1, QPoint(200, 150));
        QTest::touchEvent(&w.window, device).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
        QTest::touchEvent(&w.window, device).release(0, QPoint(100, 150)).release(1, QPoint(300, 150));
        QCOMPARE(w.map->view().zoom(), 15);
        QVERIFY(!w.map->gestureInProgress());
    }

    // A one-finger move is a pan or a tap depending on its direction: (5,0) ends as a tap, (40,30)
    // pans and raises no click.
    void touchPanAndTap()
    {
        MapWindow w;
        QSignalSpy clicked(w.map, &GisMap::clickedOnPoint);
        QTouchDevice* device = QTest::createTouchDevice();
        const QPointF centre = w.map->getCenter();
        // Purely horizontal: no pan, the release is a tap.
        QTest::touchEvent(&w.window, device).press(0, QPoint(100, 100));
        QTest::touchEvent(&w.window, device).move(0, QPoint(105, 100));
        QTest::touchEvent(&w.window, device).release(0, QPoint(105, 100));
        QCOMPARE(w.map->getCenter(), centre);
        QCOMPARE(clicked.count(), 1);

        // A diagonal move pans.
        const QPointF grabbed = w.map->screenToWorld(100, 100);
        QTest::touchEvent(&w.window, device).press(0, QPoint(100, 100));
        QTest::touchEvent(&w.window, device).move(0, QPoint(140, 130));
        QTest::touchEvent(&w.window, device).release(0, QPoint(140, 130));
        QCOMPARE(clicked.count(), 1);
        compareFuzzy(w.map->screenToWorld(140, 130), grabbed, 1e-6);
    }

    void spaceTogglesTheLens()
    {
        MapWindow w;
        QSignalSpy changed(w.map, &GisMap::basemapMaskChanged);
        // Key events go to the item with active focus, so without this the map would not see the
        // space key.
        w.map->forceActiveFocus();
        QTest::keyClick(&w.window, Qt::Key_Space);
        QCOMPARE(w.map->getBasemapMask(), true);
        QTest::keyClick(&w.window, Qt::Key_Space);
        QCOMPARE(w.map->getBasemapMask(), false);
        QCOMPARE(changed.count(), 2);
        // Another key must not touch the mask; the count stays at the two changes made by the
        // space key.
        QTest::keyClick(&w.window, Qt::Key_A);
        QCOMPARE(changed.count(), 2);
    }

    void selectionModes_data()
    {
        QTest::addColumn<GisMap::eSelectionMode>("mode");
        QTest::addColumn<QVector<QPoint>>("clicks");
        QTest::addColumn<QVector<int>>("selected");
        // Features 1 at (100,100), 2 at (104,100), 3 at (200,100).
        QTest::newRow("replace toggles")
            << GisMap::SelectionReplace << QVector<QPoint>{{200, 100}} << QVector<int>{3};
        QTest::newRow("replace twice deselects")
            << GisMap::SelectionReplace << QVector<QPoint>{{200, 100}, {200, 100}} << QVector<int>{};
        QTest::newRow("append keeps")
            << GisMap::SelectionAppend << QVector<QPoint>{{200, 100}, {200, 100}} << QVector<int>{3};
        // The click at (103,100) is 3 pixels from feature 1 and 1 pixel from feature 2, so both
        // are in reach and both are taken.
        QTest::newRow("append takes every feature in reach")
            << GisMap::SelectionAppend << QVector<QPoint>{{103, 100}} << QVector<int>{1, 2};
        // The first click selects 3. The second drops it and takes only 2, the nearer of the two
        // features in reach.
        QTest::newRow("single takes the nearest and drops the rest")
            << GisMap::SelectionSingle << QVector<QPoint>{{200, 100}, {103, 100}} << QVector<int>{2};
    }

    // The pick source names where clicks look for features, and both modes are set before the
    // first click. Nothing pans in between, so the features stay under the pixels they were made
    // from.
    void selectionModes()
    {
        QFETCH(GisMap::eSelectionMode, mode);
        QFETCH(QVector<QPoint>, clicks);
        QFETCH(QVector<int>, selected);
        MapWindow w;
        kpx::Source* source = w.pointLayer(QStringLiteral("nodes"), {{100, 100}, {104, 100}, {200, 100}});
        w.map->sourceBag().setPickSource(QStringLiteral("nodes"));
        w.map->setClickMode(GisMap::ClickSelect);
        w.map->setSelectionMode(mode);
        QCOMPARE(w.map->getSelectionMode(), mode);
        for (const QPoint& p : clicks)
            QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, p);
        // The ids come out of the container in no fixed order, so they are sorted before being
        // compared with the table.
        QList<int> ids = source->selection().values();
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids.toVector(), selected);
        // With true, countFeatures counts the selected features; with false it counts the whole
        // source, here 3 whatever was clicked.
        QCOMPARE(w.map->countFeatures(QStringLiteral("nodes"), true), selected.size());
        QCOMPARE(w.map->countFeatures(QStringLiteral("nodes"), false), 3);
    }

    // Two layers draw the same source, and one click must still select its feature once. Handling
    // it once per layer would, in a toggling mode, select it and at once deselect it.
    void selectionWithTwoLayersOnOneSource()
    {
        MapWindow w;
        kpx::Source* source = w.pointLayer(QStringLiteral("nodes"), {{100, 100}});
        w.map->layerBag().createLayerVector(QStringLiteral("nodes labels"), source,
                                            QStringLiteral("overlay"));
        w.map->layerBag().refresh();
        w.map->sourceBag().setPickSource(QStringLiteral("nodes"));
        w.map->setClickMode(GisMap::ClickSelect);
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QCOMPARE(source->selectionCount(), 1);
        // A right click in selection mode clears every selection.
        QTest::mouseClick(&w.window, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(source->selectionCount(), 0);
        // Selected again so that the two clears below have something to act on: an unknown name
        // leaves the selection alone, the right name empties it.
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        w.map->clearSelection(QStringLiteral("unknown"));
        QCOMPARE(source->selectionCount(), 1);
        w.map->clearSelection(QStringLiteral("nodes"));
        QCOMPARE(source->selectionCount(), 0);
        // Asking for a source that does not exist gives 0 for both counts.
        QCOMPARE(w.map->countFeatures(QStringLiteral("unknown"), true), 0);
        QCOMPARE(w.map->countFeatures(QStringLiteral("unknown"), false), 0);
    }
};

// Expands to main, so this file makes a test program of its own. The moc code is included below
// because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TstGisMapInput)
#include "tst_gismapinput.moc"
