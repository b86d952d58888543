// Vector style: defaults, every JSON key as spelled, how values are read, and bad values.
#include "TestUtils.h"
#include "VectorStyle.h"

#include <QtTest>

namespace {

// Reads one member back by the JSON key that sets it, so that one table covers every key.
QVariant member(const kpx::VectorStyle& s, const QString& key)
{
    // Pens and brushes come back as a style and colour pair, the same shape keys_data builds for
    // its expected value; width, cap and join are left to penParts.
    if (key == "brush")
        return QVariantList{int(s.brush.style()), s.brush.color()};
    if (key == "pen")
        return QVariantList{int(s.pen.style()), s.pen.color()};
    if (key == "pen_il")
        return QVariantList{int(s.penIl.style()), s.penIl.color()};
    if (key == "pen_el")
        return QVariantList{int(s.penEl.style()), s.penEl.color()};
    if (key == "label_pen")
        return QVariantList{int(s.labelPen.style()), s.labelPen.color()};
    if (key == "label_font")
        return s.labelFont.family();
    // The key is spelled without the second n, and that spelling is the one the parser reads.
    if (key == "label_aligment")
        return s.labelAlignment;
    if (key == "label_offset")
        return s.labelOffset;
    if (key == "label_field")
        return s.labelField;
    if (key == "label_onoff_field")
        return s.labelOnOffField;
    if (key == "label_under_res")
        return s.labelUnderRes;
    if (key == "label_field_near")
        return s.labelFieldNear;
    if (key == "label_near_res")
        return s.labelNearRes;
    if (key == "label_fixed")
        return s.labelFixed;
    if (key == "point_size")
        return s.pointSize;
    if (key == "shape_type")
        return s.shapeType;
    if (key == "brush_vertexes")
        return QVariantList{int(s.brushVertexes.style()), s.brushVertexes.color()};
    if (key == "pen_vertexes")
        return QVariantList{int(s.penVertexes.style()), s.penVertexes.color()};
    if (key == "point_size_vertexes")
        return s.pointSizeVertexes;
    if (key == "map_icon_anchor_x")
        return s.mapIconAnchorX;
    if (key == "map_icon_anchor_y")
        return s.mapIconAnchorY;
    if (key == "brush_arrow")
        return QVariantList{int(s.brushArrow.style()), s.brushArrow.color()};
    if (key == "pen_arrow")
        return QVariantList{int(s.penArrow.style()), s.penArrow.color()};
    if (key == "arrow_head_len")
        return s.arrowHeadLen;
    if (key == "arrow_flags")
        return s.arrowFlags;
    if (key == "point_arrow_length_field")
        return s.pointArrowLengthField;
    if (key == "point_arrow_length")
        return s.pointArrowLength;
    if (key == "point_arrow_length_is_in_px")
        return s.pointArrowLengthIsInPx;
    if (key == "point_arrow_rotation_field")
        return s.pointArrowRotationField;
    if (key == "point_arrow_rotation")
        return s.pointArrowRotation;
    // An invalid variant matches no expected value in keys_data, so a key put in that table
    // without a branch here fails its comparison.
    return QVariant();
}

// Style 1 is both Qt::SolidPattern and Qt::SolidLine, so one JSON object serves brushes and pens.
// Leaving out red, blue and alpha also exercises their fallbacks: the colour must read as opaque
// (0, 255, 0).
const char* const kGreen = R"({"style":1,"color":{"g":255}})";

} // namespace

// A successful fromJson starts again from the defaults and then applies the keys it finds, while
// text that does not parse returns false and leaves the object alone. The tests keep two kinds of
// bad value apart: a plain number or flag of the wrong JSON type overwrites the default with 0 or
// false, whereas null, a non-object brush, or an unusable pen or brush setting leaves the default.
// Key coverage runs through keys_data, fromJson and member(); other slots look at the parts of
// pens, colours and fonts.
class TestVectorStyle : public QObject
{
    Q_OBJECT

private slots:
    // Other tests lean on these values: 132 for the alignment, 15 for a null arrow_head_len, and
    // an arrow_flags of 4 in gpsStyle. A changed default has to be followed there.
    void defaults()
    {
        const kpx::VectorStyle s;
        QCOMPARE(s.brush.style(), Qt::NoBrush);
        QCOMPARE(s.pen.color(), QColor(Qt::blue));
        QCOMPARE(s.pen.width(), 1);
        QCOMPARE(s.pen.style(), Qt::SolidLine);
        QCOMPARE(s.pen.capStyle(), Qt::SquareCap);
        QCOMPARE(s.pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(s.penEl.style(), Qt::NoPen);
        QCOMPARE(s.penIl.style(), Qt::NoPen);
        QCOMPARE(s.labelPen.color(), QColor(Qt::black));
        QCOMPARE(s.labelPen.width(), 1);
        QCOMPARE(s.labelPen.capStyle(), Qt::SquareCap);
        QCOMPARE(s.labelPen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(s.labelAlignment, int(Qt::AlignCenter));
        QCOMPARE(s.labelOffset, 0);
        QCOMPARE(s.labelField, -1);
        QCOMPARE(s.labelFieldNear, -1);
        QCOMPARE(s.labelOnOffField, -1);
        QCOMPARE(s.labelNearRes, 1.0);
        QCOMPARE(s.labelUnderRes, 99999.0);
        QCOMPARE(s.labelFixed, false);
        QCOMPARE(s.pointSize, 1);
        QCOMPARE(s.shapeType, 0);
        QCOMPARE(s.brushVertexes.style(), Qt::NoBrush);
        QCOMPARE(s.penVertexes.style(), Qt::NoPen);
        QCOMPARE(s.pointSizeVertexes, 1);
        QVERIFY(s.mapIcon.isNull());
        QCOMPARE(s.mapIconAnchorX, 0);
        QCOMPARE(s.mapIconAnchorY, 0);
        QCOMPARE(s.penArrow.style(), Qt::NoPen);
        QCOMPARE(s.brushArrow.style(), Qt::NoBrush);
        QCOMPARE(s.arrowHeadLen, 15);
        QCOMPARE(s.arrowFlags, 4);
        QCOMPARE(s.pointArrowLengthField, -1);
        QCOMPARE(s.pointArrowLength, 15.0);
        QCOMPARE(s.pointArrowLengthIsInPx, false);
        QCOMPARE(s.pointArrowRotationField, -1);
        QCOMPARE(s.pointArrowRotation, 0.0);
        QCOMPARE(s.labelFont.family(), QStringLiteral("Helvetica"));
        QCOMPARE(s.labelFont.pointSize(), 12);
        QCOMPARE(s.labelFont.weight(), int(QFont::Normal));
        QVERIFY(!s.labelFont.italic());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QVariant>("expected");
        const QVariant green = QVariantList{1, QColor(0, 255, 0)};
        const QStringList brushes{"brush", "brush_vertexes", "brush_arrow"};
        const QStringList pens{"pen", "pen_il", "pen_el", "label_pen", "pen_vertexes", "pen_arrow"};
        for (const QString& k : brushes + pens)
            QTest::newRow(qPrintable(k)) << k << kGreen << green;
        QTest::newRow("label_font") << "label_font"
                                    << R"({"family":"Courier"})" << QVariant("Courier");
        const QStringList ints{"label_aligment",
                               "label_offset",
                               "label_field",
                               "label_onoff_field",
                               "label_field_near",
                               "point_size",
                               "shape_type",
                               "point_size_vertexes",
                               "map_icon_anchor_x",
                               "map_icon_anchor_y",
                               "arrow_head_len",
                               "arrow_flags",
                               "point_arrow_length_field",
                               "point_arrow_rotation_field"};
        // 33 differs from the default of each of these keys, so a key that is ignored cannot pass
        // by accident.
        for (const QString& k : ints)
            QTest::newRow(qPrintable(k)) << k << "33" << QVariant(33);
        QTest::newRow("label_under_res") << "label_under_res"
                                         << "2.5" << QVariant(2.5);
        QTest::newRow("label_near_res") << "label_near_res"
                                        << "0.25" << QVariant(0.25);
        QTest::newRow("label_fixed") << "label_fixed"
                                     << "true" << QVariant(true);
        // This double accepts whole numbers: 40 arrives as 40.0, but the 2.5 row below gives 0.0,
        // unlike label_under_res, which keeps 2.5.
        QTest::newRow("point_arrow_length") << "point_arrow_length"
                                            << "40" << QVariant(40.0);
        QTest::newRow("point_arrow_rotation") << "point_arrow_rotation"
                                              << "-90" << QVariant(-90.0);
        // The flag is read as a number, so 2 means true; a JSON true is not a number and gives
        // false below.
        QTest::newRow("point_arrow_length_is_in_px") << "point_arrow_length_is_in_px"
                                                     << "2" << QVariant(true);
        // The result is 0 and not the default of 1: a present key overwrites the member even when
        // its value is no whole number.
        QTest::newRow("point_size: a fraction reads as 0") << "point_size"
                                                           << "2.5" << QVariant(0);
        QTest::newRow("point_arrow_length: a fraction reads as 0") << "point_arrow_length"
                                                                   << "2.5" << QVariant(0.0);
        QTest::newRow("point_arrow_length_is_in_px: a boolean is not a number")
            << "point_arrow_length_is_in_px"
            << "true" << QVariant(false);
        QTest::newRow("label_fixed: a number is not a boolean") << "label_fixed"
                                                                << "1" << QVariant(false);
        // The default is 4 as well, so getting 0 proves the string was neither converted nor
        // skipped.
        QTest::newRow("arrow_flags: a string reads as 0") << "arrow_flags"
                                                          << R"("4")" << QVariant(0);
        // Null counts as if the key were absent, unlike a value of the wrong type.
        QTest::newRow("null leaves the default") << "arrow_head_len"
                                                 << "null" << QVariant(15);
        QTest::newRow("brush: not an object leaves the default")
            << "brush"
            << "7" << QVariant(QVariantList{0, QColor(Qt::black)});
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QVariant, expected);
        kpx::VectorStyle s;
        // The two-argument arg() fills both places in one pass, so a percent sign in the key would
        // not be taken for a placeholder.
        QVERIFY(s.fromJson(QStringLiteral("{\"%1\":%2}").arg(key, json)));
        QCOMPARE(member(s, key), expected);
    }

    void misspeltKeysKeptAsWritten()
    {
        kpx::VectorStyle s;
        QVERIFY(s.fromJson(R"({"label_alignment":1})"));
        // 132 is Qt::AlignCenter, the default. The unknown key is skipped and the load still
        // succeeds.
        QCOMPARE(s.labelAlignment, 132);
        // 33 is AlignLeft (1) plus AlignTop (32).
        QVERIFY(s.fromJson(R"({"label_aligment":33})"));
        QCOMPARE(s.labelAlignment, int(Qt::AlignLeft | Qt::AlignTop));
    }

    void notJsonLeavesStyleUntouched()
    {
        kpx::VectorStyle s;
        // A non-default value has to be in place first, or a reset to 1 by the failed loads would
        // go unnoticed.
        QVERIFY(s.fromJson(R"({"point_size":7})"));
        QVERIFY(!s.fromJson(QStringLiteral("{point_size:8")));
        QVERIFY(!s.fromJson(QString()));
        QCOMPARE(s.pointSize, 7);
    }

    void emptyObjectResetsEverything()
    {
        kpx::VectorStyle s;
        // The icon is set directly and not through JSON, yet a load clears it, so an icon has to
        // be assigned after fromJson.
        s.mapIcon = QPixmap(4, 4);
        s.pointSize = 9;
        s.labelFont.setFamily("Courier");
        QVERIFY(s.fromJson("{}"));
        QVERIFY(s.mapIcon.isNull());
        QCOMPARE(s.pointSize, 1);
        QCOMPARE(s.labelFont.family(), QStringLiteral("Helvetica"));
        // The stored metrics must be renewed whenever the font changes, or they would still
        // describe the old one.
        QCOMPARE(s.labelFontMetrics.height(), QFontMetrics(s.labelFont).height());
    }

    void gpsStyle()
    {
        kpx::VectorStyle s;
        QVERIFY(s.fromJson(R"({"brush":{"color":{"r":192,"g":192,"b":192},"style":1},
                               "pen":{"color":{"r":255,"g":0,"b":0},"style":1},"point_size":10})"));
        QCOMPARE(s.brush.style(), Qt::SolidPattern);
        QCOMPARE(s.brush.color(), QColor(192, 192, 192, 255));
        QCOMPARE(s.pen.style(), Qt::SolidLine);
        QCOMPARE(s.pen.color(), QColor(255, 0, 0, 255));
        QCOMPARE(s.pen.widthF(), 1.0);
        QCOMPARE(s.pen.capStyle(), Qt::SquareCap);
        QCOMPARE(s.pointSize, 10);
        QCOMPARE(s.labelField, -1);
        QCOMPARE(s.arrowFlags, 4);
    }

    void penParts()
    {
        kpx::VectorStyle s;
        // The numbers are raw Qt enum values: cap 32 is RoundCap, join 128 is RoundJoin and style
        // 3 is DotLine. Stored styles therefore depend on Qt's numbering.
        QVERIFY(s.fromJson(R"({"pen":{"width":2.5,"cap":32,"join":128,"style":3}})"));
        QCOMPARE(s.pen.widthF(), 2.5);
        QCOMPARE(s.pen.capStyle(), Qt::RoundCap);
        QCOMPARE(s.pen.joinStyle(), Qt::RoundJoin);
        QCOMPARE(s.pen.style(), Qt::DotLine);
        QCOMPARE(s.pen.color(), QColor(Qt::blue)); // no colour key: the default colour stays
    }

    void colours_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QColor>("expected");
        // Missing channels read as 0, except alpha, which reads as 255.
        QTest::newRow("only red is opaque red") << R"({"r":255})" << QColor(255, 0, 0, 255);
        QTest::newRow("alpha kept") << R"({"a":128,"b":255})" << QColor(0, 0, 255, 128);
        QTest::newRow("only alpha") << R"({"a":0})" << QColor(0, 0, 0, 0);
        // QColor turns invalid when given a channel outside 0 to 255, so 300 and -5 have to be
        // clamped to 255 and 0 beforehand.
        QTest::newRow("out of range clamped") << R"({"r":300,"g":-5})" << QColor(255, 0, 0, 255);
    }
    void colours()
    {
        QFETCH(QString, color);
        QFETCH(QColor, expected);
        kpx::VectorStyle s;
        QVERIFY(s.fromJson(QStringLiteral(R"({"brush":{"style":1,"color":%1}})").arg(color)));
        QVERIFY(s.brush.color().isValid());
        QCOMPARE(s.brush.color(), expected);
    }

    void font()
    {
        kpx::VectorStyle s;
        QVERIFY(s.fromJson(
            R"({"label_font":{"family":"Courier","size":9.5,"weight":25,"italic":true,"bold":false}})"));
        QCOMPARE(s.labelFont.family(), QStringLiteral("Courier"));
        QCOMPARE(s.labelFont.pointSizeF(), 9.5);
        // A bold key wins over weight: 25 is given, but bold false sets the normal weight of 50.
        // Without bold, 25 stands, and bold true gives 75. Each load starts from the default font,
        // so nothing carries over between the three.
        QCOMPARE(s.labelFont.weight(), 50);
        QVERIFY(s.labelFont.italic());
        QCOMPARE(s.labelFontMetrics.height(), QFontMetrics(s.labelFont).height());
        QVERIFY(s.fromJson(R"({"label_font":{"weight":25}})"));
        QCOMPARE(s.labelFont.weight(), 25);
        QVERIFY(s.fromJson(R"({"label_font":{"bold":true}})"));
        QCOMPARE(s.labelFont.weight(), 75);
    }

    // Numbers that name no style of the enumeration, or impossible sizes, change nothing.
    void badValuesIgnored()
    {
        kpx::VectorStyle s;
        // 24 is Qt::TexturePattern, a real enumerator, but a style number brings no texture with
        // it, so the brush stays NoBrush.
        QVERIFY(s.fromJson(R"({"pen":{"style":99,"cap":5,"join":-1,"width":-3},"brush":{"style":24},
                               "label_font":{"size":-4,"weight":500}})"));
        QCOMPARE(s.pen.style(), Qt::SolidLine);
        QCOMPARE(s.pen.capStyle(), Qt::SquareCap);
        QCOMPARE(s.pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(s.pen.widthF(), 1.0);
        QCOMPARE(s.brush.style(), Qt::NoBrush);
        QCOMPARE(s.labelFont.pointSize(), 12);
        // Weight is the exception to keeping the default: 500 is clamped to 99, the top of the
        // font weight scale used here.
        QCOMPARE(s.labelFont.weight(), 99);
    }

    void copiesAreIndependent()
    {
        kpx::VectorStyle a;
        a.fromJson(R"({"point_size":4,"pen":{"color":{"g":9}}})");
        kpx::VectorStyle b = a;
        // QPen shares its data between copies and detaches on write, so b turns yellow while a
        // keeps the colour it loaded.
        b.pen.setColor(Qt::yellow);
        b.pointSize = 8;
        QCOMPARE(a.pointSize, 4);
        QCOMPARE(a.pen.color(), QColor(0, 9, 0));
    }
};

// QFontMetrics and QPixmap need a GUI application object, which the guiless main used for the tile
// tests would not create.
QTEST_MAIN(TestVectorStyle)
#include "tst_VectorStyle.moc"
