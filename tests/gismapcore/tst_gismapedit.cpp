// Geometry editing of the map item: the five edit buffers, their WKT texts, vertex handles, the clicks
// of the drawing modes, the length read-out of the line being drawn and the scale bar against it.

#include "GisMap.h"
#include "KpxException.h"
#include "Proj.h"
#include "TestUtils.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using kpx::GisMap;

// Lets the enumeration be the type of a test data column and be read back with QFETCH. The macro
// has to stand at global scope and before the first use of the type in a column.
Q_DECLARE_METATYPE(GisMap::eEditGeomType)

namespace {

// Paints onto white, so pixels the map leaves alone have a known colour. Painting also refreshes
// the length text of the scale bar, which is why some tests call this and ignore the image.
QImage renderMap(GisMap& map)
{
    QImage image(int(map.width()), int(map.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    map.paint(&painter);
    return image;
}

} // namespace

// The slots use a fresh GisMap each and drive it through its public calls, without a window or a
// server. Most of them fill an edit buffer by points, text or clicks and compare the text written
// from it, the number of vertexes or the handles. Where screen distances matter, world coordinates
// are built from the view's resolution, so the tests do not depend on the initial zoom.
class TstGisMapEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    // Numbers are written with six decimals whatever the input had. The odd rows pin down how
    // forgiving the reader is: what it cannot use becomes 0 or is skipped, and nothing is thrown.
    void wktRoundTrip_data()
    {
        QTest::addColumn<GisMap::eEditGeomType>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("output");
        QTest::newRow("line") << GisMap::EditLineString << "LINESTRING(1 2,3.5 4)" << 2
                              << "LINESTRING(1.000000 2.000000,3.500000 4.000000)";
        // The part after the comma is " 3 4". Split at blanks it begins with an empty field, so x
        // reads as 0 and y as 3, while the 4 is ignored.
        QTest::newRow("line, blank after comma shifts the fields")
            << GisMap::EditLineString << "LINESTRING(1 2, 3 4)" << 2
            << "LINESTRING(1.000000 2.000000,0.000000 3.000000)";
        QTest::newRow("line, no parenthesis") << GisMap::EditLineString << "LINESTRING 1 2,3 4" << 0 << "";
        QTest::newRow("line, bad number reads 0") << GisMap::EditLineString << "LINESTRING(a 2,3 4)" << 2
                                                  << "LINESTRING(0.000000 2.000000,3.000000 4.000000)";
        // A part needs two fields to make a point. The lone 1 is dropped and the rest of the text
        // is still read.
        QTest::newRow("line, short part skipped")
            << GisMap::EditLineString << "LINESTRING(1,3 4)" << 1 << "LINESTRING(3.000000 4.000000)";
        QTest::newRow("box, nested") << GisMap::EditBox << "MULTIPOINT((1 2),(3 4))" << 2
                                     << "MULTIPOINT((1.000000 2.000000),(3.000000 4.000000))";
        // Reading text keeps all three corners. The rule that a third corner replaces the nearer
        // one belongs to editAddPoint, as bufferOperations shows.
        QTest::newRow("box, flat")
            << GisMap::EditBox << "MULTIPOINT(1 2,3 4,5 6)" << 3
            << "MULTIPOINT((1.000000 2.000000),(3.000000 4.000000),(5.000000 6.000000))";
        QTest::newRow("point") << GisMap::EditPoint << "POINT(5 6)" << 1 << "POINT(5.000000 6.000000)";
        // The point buffer has room for one point, so a later pair overwrites the earlier one.
        QTest::newRow("point, last pair wins")
            << GisMap::EditPoint << "MULTIPOINT(1 2,3 4)" << 1 << "POINT(3.000000 4.000000)";
        // This buffer neither reads nor writes text: the count stays 0 and the output is empty.
        QTest::newRow("polar move has no text") << GisMap::EditPolarMove << "LINESTRING(1 2,3 4)" << 0 << "";
    }

    void wktRoundTrip()
    {
        QFETCH(GisMap::eEditGeomType, type);
        QFETCH(QString, input);
        QFETCH(int, count);
        QFETCH(QString, output);
        GisMap map;
        map.editSetKWT(type, input);
        QCOMPARE(map.editCountVertexes(type), count);
        QCOMPARE(map.editGetKWT(type), output);
        // Reading the written text back gives the same buffer.
        if (!output.isEmpty()) {
            // The buffer is still filled at this point, so equal text also shows that reading
            // replaces the old points and does not append to them.
            map.editSetKWT(type, output);
            QCOMPARE(map.editGetKWT(type), output);
        }
    }

    void polygonText()
    {
        GisMap map;
        map.editAddPoint(GisMap::EditPolygon, 0, 0);
        map.editAddPoint(GisMap::EditPolygon, 10, 0);
        map.editAddPoint(GisMap::EditPolygon, 10, 10.25);
        // The ring is written as it was entered: the first point is not repeated at the end.
        QCOMPARE(map.editGetKWT(GisMap::EditPolygon),
                 QStringLiteral("POLYGON((0.000000 0.000000,10.000000 0.000000,10.000000 10.250000))"));
        // Reading polygon text is not supported: refused with a log line, never thrown at the caller.
        map.editSetKWT(GisMap::EditPolygon, QStringLiteral("POLYGON((1 1,2 2,3 1))"));
        // The refused call still empties the buffer: the three points added above are gone and the
        // new ones are not taken.
        QCOMPARE(map.editCountVertexes(GisMap::EditPolygon), 0);
        QCOMPARE(map.editGetKWT(GisMap::EditPolygon), QString());
    }

    void bufferOperations()
    {
        GisMap map;
        // A third box corner replaces the nearer of the first two.
        map.editAddPoint(GisMap::EditBox, 0, 0);
        map.editAddPoint(GisMap::EditBox, 100, 100);
        // The distance is about 11 to (100, 100) and about 131 to (0, 0), so the second corner is
        // replaced. The point (1, 1) below lies nearest to the first corner and replaces that one.
        map.editAddPoint(GisMap::EditBox, 90, 95);
        QCOMPARE(map.editGetKWT(GisMap::EditBox),
                 QStringLiteral("MULTIPOINT((0.000000 0.000000),(90.000000 95.000000))"));
        map.editAddPoint(GisMap::EditBox, 1, 1);
        QCOMPARE(map.editGetKWT(GisMap::EditBox),
                 QStringLiteral("MULTIPOINT((1.000000 1.000000),(90.000000 95.000000))"));

        // The point buffer keeps one point; the 3D form only feeds the line.
        map.editAddPoint(GisMap::EditPoint, 1, 1);
        map.editAddPoint(GisMap::EditPoint, 2, 2);
        QCOMPARE(map.editGetKWT(GisMap::EditPoint), QStringLiteral("POINT(2.000000 2.000000)"));
        // Ignored for the point buffer, which keeps (2, 2). The line takes its point, but the
        // height 9 does not appear in the text.
        map.editAddPoint3D(GisMap::EditPoint, 5, 5, 5);
        map.editAddPoint3D(GisMap::EditLineString, 7, 8, 9);
        QCOMPARE(map.editGetKWT(GisMap::EditPoint), QStringLiteral("POINT(2.000000 2.000000)"));
        QCOMPARE(map.editGetKWT(GisMap::EditLineString), QStringLiteral("LINESTRING(7.000000 8.000000)"));

        // Undo on an empty buffer does nothing; undo drops the last point; polar and box have no undo.
        map.editUndo(GisMap::EditPolygon);
        QCOMPARE(map.editCountVertexes(GisMap::EditPolygon), 0);
        map.editUndo(GisMap::EditLineString);
        QCOMPARE(map.editCountVertexes(GisMap::EditLineString), 0);
        map.editUndo(GisMap::EditBox);
        QCOMPARE(map.editCountVertexes(GisMap::EditBox), 2);

        map.editClear(GisMap::EditBox);
        QCOMPARE(map.editCountVertexes(GisMap::EditBox), 0);
        // A value outside the enumeration counts as an empty buffer.
        QCOMPARE(map.editCountVertexes(GisMap::eEditGeomType(9)), 0);
    }

    // The expected angle is the direction from p1 to p0, counted anticlockwise from east, in whole
    // degrees from 0 up to 359.
    void polarMove_data()
    {
        QTest::addColumn<QPointF>("p0");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<int>("angle");
        QTest::newRow("west") << QPointF(0, 0) << QPointF(10, 0) << 180;
        QTest::newRow("east") << QPointF(10, 0) << QPointF(0, 0) << 0;
        // Straight down would be -90 as a signed angle; the result is brought into the positive
        // range as 270.
        QTest::newRow("south") << QPointF(0, -1) << QPointF(0, 0) << 270;
        // The exact angle is about 46.4 degrees and the fraction is cut off.
        QTest::newRow("north-east, truncated") << QPointF(10, 10.5) << QPointF(0, 0) << 46;
    }

    void polarMove()
    {
        QFETCH(QPointF, p0);
        QFETCH(QPointF, p1);
        QFETCH(int, angle);
        GisMap map;
        // Without two points there is no direction, and the answer is 0. The same 0 comes back
        // below for a buffer of another type.
        QCOMPARE(map.editSuggestAngle(GisMap::EditPolarMove), 0);
        map.editAddPoint(GisMap::EditPolarMove, p0.x(), p0.y());
        map.editAddPoint(GisMap::EditPolarMove, p1.x(), p1.y());
        QCOMPARE(map.editSuggestAngle(GisMap::EditPolarMove), angle);
        QCOMPARE(map.editSuggestAngle(GisMap::EditLineString), 0);
    }

    // Checks distance and angle through the painted overlay, where the target they describe is
    // drawn.
    void polarDistancesAndOverlay()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        map.editAddPoint(GisMap::EditPolarMove, 0, 0);
        map.editAddPoint(GisMap::EditPolarMove, 50, 0);
        // Index 1 needs three points: ignored. Index 0 is stored.
        map.editSetDist(GisMap::EditPolarMove, 1, 30.0);
        map.editSetDist(GisMap::EditPolarMove, -1, 30.0);
        // With two points the buffer has a single segment, so 0 is the one valid index. The
        // ignored calls use the same 30, so they cannot be told apart by the picture; they must
        // simply do no harm.
        map.editSetDist(GisMap::EditPolarMove, 0, 30.0);
        // From the last point (50, 0), 90 degrees and a distance of 30 lead to (50, 30).
        map.editSetAngle(GisMap::EditPolarMove, 90.0);
        // The target (50, 30) is drawn as a yellow vertex circle.
        const QImage image = renderMap(map);
        const double res = map.view().resolution();
        // World units become pixels by dividing by the resolution, starting from the middle of the
        // 200 x 200 image. Screen y grows downwards, hence the minus. This relies on the map being
        // centred on the world origin.
        const QPoint target(100 + qRound(50 / res), 100 - qRound(30 / res));
        // At a fine resolution the target may lie outside the image, where a pixel cannot be read;
        // the colour check is then skipped.
        if (target.x() < 200 && target.y() >= 0) {
            const QColor c = image.pixelColor(target);
            QVERIFY2(c.red() > 200 && c.green() > 200 && c.blue() < 80, qPrintable(c.name()));
        }
        map.editClear(GisMap::EditPolarMove);
        QCOMPARE(map.editCountVertexes(GisMap::EditPolarMove), 0);
    }

    // Follows the pick and place cycle: a first click takes up the handle under it, a second click
    // puts it down. Distances are multiples of the resolution, so 100 * res is 100 pixels at
    // whatever zoom the map starts.
    void vertexHandles()
    {
        GisMap map;
        map.setSize(QSizeF(400, 400));
        const double res = map.view().resolution();
        const QPointF c = map.getCenter();
        map.editAddPoint(GisMap::EditLineString, c.x(), c.y());
        map.editAddPoint(GisMap::EditLineString, c.x() + 100 * res, c.y());
        map.editAddPoint(GisMap::EditLineString, c.x() + 100 * res, c.y() + 100 * res);
        // Entering this mode builds the handles from the points already in the buffer.
        map.setClickMode(GisMap::ClickEditVertexes, GisMap::EditLineString);

        // Vertex 0, vertex 1, midpoint 0, vertex 2, midpoint 1.
        QCOMPARE(map.editHandles().size(), 5);
        // Kind 0 is a vertex and kind 1 a midpoint. From the second vertex on, a vertex is
        // followed by the midpoint of the segment that ends in it, so midpoint 0 stands at
        // position 2 in the list.
        const QVector<int> kinds{0, 0, 1, 0, 1};
        const QVector<int> indexes{0, 1, 0, 2, 1};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(map.editHandles().at(i).kind, kinds.at(i));
            QCOMPARE(map.editHandles().at(i).vertexIndex, indexes.at(i));
        }

        // Pick midpoint 0, then click elsewhere: a vertex is inserted there.
        map.editVertexClick(QPointF(c.x() + 50 * res, c.y() + 2 * res));
        QCOMPARE(map.pickedHandle(), 2);
        map.editVertexClick(QPointF(c.x() + 50 * res, c.y() - 60 * res));
        QCOMPARE(map.editCountVertexes(GisMap::EditLineString), 4);
        // Four vertexes and the three midpoints between them.
        QCOMPARE(map.editHandles().size(), 7);
        QCOMPARE(map.pickedHandle(), -1);
        // The new vertex goes between the two ends of the segment whose midpoint was picked, so it
        // becomes number 1.
        QCOMPARE(map.editLinePoints().at(1), QPointF(c.x() + 50 * res, c.y() - 60 * res));

        // Clicking the picked handle again only drops the pick.
        map.editVertexClick(QPointF(c.x(), c.y()));
        QCOMPARE(map.pickedHandle(), 0);
        // The second click lies on the picked handle itself, which cancels the pick and leaves the
        // vertex where it was.
        map.editVertexClick(QPointF(c.x(), c.y()));
        QCOMPARE(map.pickedHandle(), -1);
        QCOMPARE(map.editLinePoints().first(), QPointF(c.x(), c.y()));
    }

    // Handles and pick are derived from the buffer and must be renewed whenever it changes, be it
    // by adding, undoing, reading text or clearing.
    void handlesFollowTheBuffer()
    {
        GisMap map;
        map.setSize(QSizeF(400, 400));
        const double res = map.view().resolution();
        // The mode is set while the buffer is still empty, so the handles counted below come from
        // the later additions.
        map.setClickMode(GisMap::ClickEditVertexes, GisMap::EditLineString);
        map.editAddPoint(GisMap::EditLineString, 0, 0);
        map.editAddPoint(GisMap::EditLineString, 100 * res, 0);
        QCOMPARE(map.editHandles().size(), 3);

        // Pick the last vertex, then undo it: the pick and its handle go with it, and a click that would
        // have moved the removed vertex changes nothing out of range.
        map.editVertexClick(QPointF(100 * res, 0));
        QCOMPARE(map.pickedHandle(), 1);
        map.editUndo(GisMap::EditLineString);
        QCOMPARE(map.editHandles().size(), 1);
        QCOMPARE(map.pickedHandle(), -1);
        // With the pick gone, this click is an ordinary one. It hits no handle and leaves the
        // single remaining vertex alone.
        map.editVertexClick(QPointF(300 * res, 300 * res));
        QCOMPARE(map.editCountVertexes(GisMap::EditLineString), 1);

        map.editSetKWT(GisMap::EditLineString, QStringLiteral("LINESTRING(0 0,1 1,2 2)"));
        QCOMPARE(map.editHandles().size(), 5);
        map.editClear(GisMap::EditLineString);
        QCOMPARE(map.editHandles().size(), 0);

        // A single point is picked at once; a click elsewhere moves it.
        map.editAddPoint(GisMap::EditPoint, 5, 5);
        map.setClickMode(GisMap::ClickEditVertexes, GisMap::EditPoint);
        // With one point there is nothing to choose from, so no first click is needed. The pick
        // also survives the move, so a further click would move the point again.
        QCOMPARE(map.pickedHandle(), 0);
        map.editVertexClick(QPointF(500 * res, 5));
        QCOMPARE(map.editGetKWT(GisMap::EditPoint),
                 QStringLiteral("POINT(%1 5.000000)").arg(500 * res, 0, 'f'));
        QCOMPARE(map.pickedHandle(), 0);
    }

    // setClickMode refuses a pairing it cannot serve without throwing and keeps the mode that was
    // active before.
    void unsupportedModesAreRefused()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        map.setClickMode(GisMap::ClickDrawLineString);
        map.setClickMode(GisMap::ClickEditVertexes, GisMap::EditBox);
        QCOMPARE(map.clickMode(), GisMap::ClickDrawLineString);
        map.setClickMode(GisMap::ClickFindNearest, GisMap::EditPolygon);
        QCOMPARE(map.clickMode(), GisMap::ClickDrawLineString);

        // The engine operation itself still reports the misuse to a C++ caller.
        map.setClickMode(GisMap::ClickDrawPolygon);
        // Drawing a polygon is a valid mode, but the nearest point search does not work on
        // polygons and throws when called directly. QFAIL leaves the test if nothing is thrown,
        // and the message is compared in full.
        try {
            map.clickFindNearest(QPointF(0, 0));
            QFAIL("no exception");
        } catch (const kpx::KpxException& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Error on kpx::GisMap::clickFindNearest: not implemented"));
        }
    }

    void findNearest()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        map.editAddPoint(GisMap::EditLineString, 0, 0);
        map.setClickMode(GisMap::ClickFindNearest);
        map.clickFindNearest(QPointF(50, 10));
        QCOMPARE(map.editHandles().size(), 0); // one point only: nothing
        map.editAddPoint(GisMap::EditLineString, 100, 0);
        map.clickFindNearest(QPointF(50, 10));
        QCOMPARE(map.editHandles().size(), 1);
        // The foot of the perpendicular from (50, 10) on the segment from (0, 0) to (100, 0).
        QCOMPARE(map.editHandles().first().position, QPointF(50, 0));
        // The handle belongs to the old line: a new point drops it.
        map.editAddPoint(GisMap::EditLineString, 200, 0);
        QCOMPARE(map.editHandles().size(), 0);
    }

    // Sends clicks in screen pixels through handleClick and checks that the active mode decides
    // which buffer receives them.
    void drawingClicks()
    {
        GisMap map;
        map.setSize(QSizeF(200, 200));
        const QPointF centre = map.screenToWorld(100, 100);
        map.setClickMode(GisMap::ClickDrawPolygon);
        map.handleClick(100, 100);
        // The same place twice gives two polygon vertexes, as equal points are not merged. The
        // point buffer further down keeps one.
        map.handleClick(100, 100);
        QCOMPARE(map.editCountVertexes(GisMap::EditPolygon), 2);
        QCOMPARE(map.editCountVertexes(GisMap::EditLineString), 0);
        map.setClickMode(GisMap::ClickDrawPoint);
        map.handleClick(100, 100);
        map.handleClick(100, 100);
        QCOMPARE(map.editCountVertexes(GisMap::EditPoint), 1);
        map.setClickMode(GisMap::ClickDrawBox);
        map.handleClick(100, 100);
        QCOMPARE(map.editCountVertexes(GisMap::EditBox), 1);
        map.setClickMode(GisMap::ClickDrawLineString);
        map.handleClick(100, 100);
        // An exact comparison is possible because the click at the same pixel goes through the
        // same conversion to world coordinates.
        QCOMPARE(map.editLinePoints().first(), centre);
        // Switching modes keeps every buffer.
        QCOMPARE(map.editCountVertexes(GisMap::EditPolygon), 2);
    }

    // The text is refreshed while painting, so a renderMap call stands between a change of the
    // line and the reading of the text.
    void lengthReadOut()
    {
        GisMap map;
        map.setSize(QSizeF(300, 300));
        // Two points near 9 E 45 N in web-mercator metres.
        kpx::Proj proj;
        QPointF a, b;
        QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(3857), QPointF(9.0, 45.0), a));
        QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(3857), QPointF(9.01, 45.0), b));
        map.setCenter(a.x(), a.y());
        map.editAddPoint(GisMap::EditLineString, a.x(), a.y());
        renderMap(map);
        QCOMPARE(map.scaleBar()->text(), QString()); // one point: no length
        map.editAddPoint(GisMap::EditLineString, b.x(), b.y());
        renderMap(map);

        QPointF ua, ub;
        // The expected length is measured in UTM zone 32 north, whose central meridian is 9
        // degrees east. There the two points are about 788 metres apart; in web-mercator
        // coordinates it would be about 1113, because that projection stretches distances at 45
        // degrees.
        QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(32632), QPointF(9.0, 45.0), ua));
        QVERIFY(proj.project(proj.getProjection(4326), proj.getProjection(32632), QPointF(9.01, 45.0), ub));
        const double metres = QLineF(ua, ub).length();
        QCOMPARE(map.scaleBar()->text(), QStringLiteral("Lunghezza: %1").arg(metres, 0, 'f', 2));
        QCOMPARE(map.scaleBar()->textAlt(), QString());
        // The text stays when the line shrinks again.
        map.editUndo(GisMap::EditLineString);
        renderMap(map);
        QCOMPARE(map.scaleBar()->text(), QStringLiteral("Lunghezza: %1").arg(metres, 0, 'f', 2));
    }

    // The scale bar's length on the screen spans, on the ground, the distance its label reads: a line
    // drawn along the bar measures the label's length.
    void scaleBarReadsTheMeasuredLength_data()
    {
        // The web-mercator stretch depends on the latitude and is about 2 at 60 degrees, so a bar
        // that ignored it would be wrong by that factor there.
        QTest::addColumn<double>("latitude");
        QTest::newRow("44.7 N") << 44.7;
        QTest::newRow("60 N") << 60.0;
    }
    void scaleBarReadsTheMeasuredLength()
    {
        QFETCH(double, latitude);
        GisMap map;
        map.setSize(QSizeF(400, 300));
        kpx::Proj proj;
        QPointF centre;
        QVERIFY(
            proj.project(proj.getProjection(4326), proj.getProjection(3857), QPointF(9.0, latitude), centre));
        map.setCenter(centre.x(), centre.y());
        QString label;
        int pixels = 0;
        QVERIFY(map.scaleBar()->measureBar(label, pixels));
        const QStringList parts = label.split(' ');
        // Checked before the parts are used, because reading a second part that does not exist
        // would end the program.
        QCOMPARE(parts.size(), 2);
        // The measured text is in metres, so a label such as "2 km" becomes 2000.
        const double labelled = parts.at(0).toDouble() * (parts.at(1) == "km" ? 1000.0 : 1.0);
        QVERIFY2(parts.at(1) == "m" || parts.at(1) == "km", qPrintable(label));

        // Draws the line at half the height of the 300 pixel view, at the latitude of its centre,
        // where the scale is the one the bar is meant for. The ends are exactly the bar's pixel
        // length apart.
        for (const int x : {50, 50 + pixels}) {
            const QPointF p = map.screenToWorld(x, 150);
            map.editAddPoint(GisMap::EditLineString, p.x(), p.y());
        }
        renderMap(map);
        const QString measured = map.scaleBar()->text();
        QVERIFY2(measured.startsWith("Lunghezza: "), qPrintable(measured));
        // Skips the 11 characters of "Lunghezza: ", including the blank.
        const double metres = measured.mid(11).toDouble();
        // Allows one percent, for example 5 metres on a label of 500, since the bar has a whole
        // number of pixels and the two lengths are worked out in different ways.
        QVERIFY2(std::abs(metres - labelled) < 0.01 * labelled,
                 qPrintable(QString("the bar reads %1 over %2 pixels, which measure %3 m")
                                .arg(label)
                                .arg(pixels)
                                .arg(metres)));
    }
};

QTEST_MAIN(TstGisMapEdit)
#include "tst_gismapedit.moc"
