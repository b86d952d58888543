// Scale bar: the unit ladder and bar length, and where the boxes are painted.
#include "ScaleBar.h"
#include "TestUtils.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Calls paint() directly, without a window. The image starts transparent, so alpha 0 later means
// that nothing was painted there. The bar needs a size first, or the image has no pixels.
QImage render(kpx::ScaleBar& bar)
{
    QImage image(int(bar.width()), int(bar.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bar.paint(&painter);
    painter.end();
    return image;
}

// Premultiplied storage rounds translucent colours: at alpha 180 one stored step is about 1.4 in
// the colour read back, so exact equality would be too strict.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3 && qAbs(a.alpha() - b.alpha()) <= 3;
}

const QColor kBarBox(119, 165, 197, 180);
const QColor kTextBox(89, 135, 167, 210);

} // namespace

class TestScaleBar : public QObject
{
    Q_OBJECT

private slots:
    // The bar shows the first step of 1, 2 or 5 times a power of ten that reaches the minimum
    // length, and its pixels are that distance divided by the resolution.
    void ladder_data()
    {
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1 m per pixel") << 1.0 << 1.0 << "100 m" << 100;
        // 100 m would take 83 pixels, under the minimum of 100, so the next step is used: 200 /
        // 1.2 = 166.7, rounded to 167.
        QTest::newRow("100 m would be too short") << 1.2 << 1.0 << "200 m" << 167;
        QTest::newRow("kilometres") << 12.0 << 1.0 << "2 km" << 167;
        QTest::newRow("ratio 2 halves the shortest bar") << 1.0 << 2.0 << "50 m" << 50;
        // 20 m gives 80 pixels, too short, and the next step, 50 m, gives 200.
        QTest::newRow("fives") << 0.25 << 1.0 << "50 m" << 200;
        QTest::newRow("millimetres") << 0.003 << 1.0 << "500 mm" << 167;
        QTest::newRow("micrometres") << 0.000005 << 1.0 << QString::fromUtf8("500 \u03bcm") << 100;
        QTest::newRow("hundreds of kilometres") << 2000.0 << 1.0 << "200 km" << 100;
        // The resolution is about 0.2986, so 100 pixels cover 29.9 m; the step above is 50 m, and
        // 50 / 0.2986 gives 167.
        QTest::newRow("zoom 19") << 156543.03 / 524288 << 1.0 << "50 m" << 167;
    }
    void ladder()
    {
        QFETCH(double, resolution);
        QFETCH(double, ratio);
        QFETCH(QString, label);
        QFETCH(int, pixels);
        kpx::ScaleBar bar;
        bar.setScale(resolution, ratio);
        QCOMPARE(bar.minimumBarLength(), 100.0 / ratio);
        QString l;
        int g = 0;
        QVERIFY(bar.measureBar(l, g));
        QCOMPARE(l, label);
        QCOMPARE(g, pixels);
    }

    void nothingWithoutResolution()
    {
        kpx::ScaleBar bar;
        // Gives the image pixels to look at; the item is left blank for want of a resolution, not
        // of room.
        bar.setSize(QSizeF(300, 100));
        QString l;
        int g = 0;
        QVERIFY(!bar.measureBar(l, g));
        const QImage image = render(bar);
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        // A negative resolution is treated like none at all.
        bar.setScale(-1, 1);
        QVERIFY(!bar.measureBar(l, g));
    }

    // The rows are 35 pixels apart: the bar sits in the lower one unless a second text needs that
    // place.
    void layout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("textAlt");
        QTest::addColumn<int>("barTop");
        QTest::newRow("bar only, lower row") << QString() << QString() << 35;
        QTest::newRow("note beside the bar") << "nota" << QString() << 35;
        QTest::newRow("second text moves the bar up") << QString() << "12.5 m" << 0;
        QTest::newRow("both texts") << "nota"
                                    << "12.5 m" << 0;
    }
    void layout()
    {
        QFETCH(QString, text);
        QFETCH(QString, textAlt);
        QFETCH(int, barTop);
        kpx::ScaleBar bar;
        bar.setSize(QSizeF(400, 100));
        bar.setScale(1.0, 1.0); // 100 pixels
        bar.setTexts(text, textAlt);
        QCOMPARE(bar.text(), text);
        const QImage image = render(bar);

        // Just inside the bar box's top right corner, clear of the bracket and the label.
        QVERIFY(near(image.pixelColor(107, barTop + 3), kBarBox));
        // The note's box starts 5 pixels right of the bar box (110 + 5) and runs to the item's edge.
        QCOMPARE(near(image.pixelColor(395, barTop + 15), kTextBox), !text.isEmpty());
        // x = 112 lies in the gap between 110 and 115, which stays clear with or without a note.
        QCOMPARE(image.pixelColor(112, barTop + 15).alpha(), 0);
        if (textAlt.isEmpty()) {
            // The upper row stays empty.
            QCOMPARE(image.pixelColor(107, 15).alpha(), 0);
            QCOMPARE(image.pixelColor(395, 15).alpha(), 0);
        } else {
            // The second text fills the row under the bar, from the left edge to the item's edge.
            QVERIFY(near(image.pixelColor(395, 35 + 15), kTextBox));
            // Checked near the left edge and low in the row, so a box that starts further right or
            // ends too early fails.
            QVERIFY(near(image.pixelColor(3, 35 + 28), kTextBox));
        }
    }

    void passesMouseThrough()
    {
        kpx::ScaleBar bar;
        // With no accepted buttons, presses go on to the items beneath the bar.
        QCOMPARE(bar.acceptedMouseButtons(), Qt::MouseButtons(Qt::NoButton));
        // Qt Quick does not draw an item of its own accord without this flag.
        QVERIFY(bar.flags().testFlag(QQuickItem::ItemHasContents));
    }
};

QTEST_MAIN(TestScaleBar)
#include "tst_ScaleBar.moc"
