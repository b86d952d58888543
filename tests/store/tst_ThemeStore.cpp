// Map themes: the fixed tables, their styles and icons, and the legend lines.
#include "TestUtils.h"
#include "ThemeStore.h"
#include "VivIvodo.h"

#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

// Keeps the order of the legend lines, so comparing the result with a list also checks the
// sorting. A line without a "descr" key adds an empty string, so the count still matches the
// input.
QStringList descrs(const QVariantList& lines)
{
    QStringList out;
    for (const QVariant& v : lines)
        out << v.toMap()["descr"].toString();
    return out;
}

// Gives the first line with that text. With no match it returns an empty map, and a later ["id"]
// or ["src"] on it reads as an invalid value, so the comparison in legendLines fails cleanly.
QVariantMap lineOf(const QVariantList& lines, const QString& descr)
{
    for (const QVariant& v : lines) {
        if (v.toMap()["descr"].toString() == descr)
            return v.toMap();
    }
    return QVariantMap();
}

} // namespace

// Each test builds its own store and fills it through the init calls, then switches tables with
// the load calls, so no state passes from one test to the next. Only legendLines goes through the
// model, because the lines are built by getTheme.
class TestThemeStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testutils::useTestLocations(); }

    void everyIconPathNamesAnImage()
    {
        ThemeStore t;
        t.initNodes(0, 1);
        t.initRoutes(0, 1);
        t.initRoutesPni(0);
        // The list takes copies of the maps as they are now. The load calls below replace
        // nodeEntries and routeEntries, and Qt's copy-on-write keeps the tables collected here
        // unchanged.
        QList<QMap<int, ThemeEntry>> maps{t.nodeEntries, t.routeEntries, t.pniRouteEntries};
        t.loadNodeModes();
        maps << t.nodeEntries;
        t.loadRoutePassability();
        maps << t.routeEntries;
        t.loadRouteModes();
        maps << t.routeEntries;
        int checked = 0;
        for (const auto& map : maps) {
            for (const ThemeEntry& e : map) {
                // iconPath is relative to the theme folder in the resources. The message names the
                // path that did not load.
                QVERIFY2(!QImage(":/assets/temi/" + e.iconPath).isNull(), qPrintable(e.iconPath));
                ++checked;
            }
        }
        // The terms follow the order of collection: node types, route types, network plan, node
        // modes, passability, route modes, 55 in all. Without this count an empty table would
        // pass, as the loop would have nothing to check.
        QCOMPARE(checked, 19 + 18 + 7 + 3 + 5 + 3);
    }

    void nodeTypes()
    {
        ThemeStore t;
        QCOMPARE(int(t.nodeTheme), 0);
        QVERIFY(t.nodeEntries.isEmpty());
        t.initNodes(0, 1);
        // The first argument of initNodes becomes the theme column, the second the label field
        // checked in the loop below.
        QCOMPARE(t.nodeThemeColumn, 0);
        QCOMPARE(t.nodeEntries.size(), 19);
        for (auto it = t.nodeEntries.cbegin(); it != t.nodeEntries.cend(); ++it) {
            // The map key and the entry's own value must agree, as lookups go by key while an
            // entry taken from the map is known only by its value.
            QCOMPARE(it->value, it.key());
            QCOMPARE(it->caption, it->name);
            QCOMPARE(it->style.labelField, 1);
            QCOMPARE(it->style.labelAlignment, 36);
            QVERIFY(!it->style.mapIcon.isNull());
        }
        // The type codes are not contiguous, so code that walks the table must go over its keys
        // and not count from 0 to 18.
        for (int missing : {0, 6, 8, 12})
            QVERIFY(!t.nodeEntries.contains(missing));
        const ThemeEntry bts = t.nodeEntries.value(11);
        QCOMPARE(bts.name, QString("BTS"));
        // The number in the icon name is not the type code: code 11 uses n_8.png.
        QCOMPARE(bts.iconPath, QString("nodi/type/n_8.png"));
        // The anchor belongs to each entry: (10, 10) here, but (15, 10) for codes 1002 and 4
        // below. QPoint only joins the two numbers for one comparison.
        QCOMPARE(QPoint(bts.style.mapIconAnchorX, bts.style.mapIconAnchorY), QPoint(10, 10));
        const ThemeEntry chamber = t.nodeEntries.value(1002);
        QCOMPARE(chamber.name, QString("Cameretta ZIV"));
        QCOMPARE(QPoint(chamber.style.mapIconAnchorX, chamber.style.mapIconAnchorY), QPoint(15, 10));
        QCOMPARE(
            QPoint(t.nodeEntries.value(4).style.mapIconAnchorX, t.nodeEntries.value(4).style.mapIconAnchorY),
            QPoint(15, 10));
    }

    void nodeModes()
    {
        ThemeStore t;
        // The label field is 3 here and 1 in nodeTypes, so finding 3 after the load shows that
        // loadNodeModes reuses the field given at init.
        t.initNodes(2, 3);
        t.loadNodeModes();
        QCOMPARE(int(t.nodeTheme), 1);
        // QMap returns its keys in ascending order. An exact match proves that the 19 type entries
        // were replaced, not merged with the three modes.
        QCOMPARE(t.nodeEntries.keys(), (QList<int>{0, 1, 2}));
        const ThemeEntry e = t.nodeEntries.value(2);
        QCOMPARE(e.caption, QString("Modifica con foto"));
        QCOMPARE(e.name, e.caption);
        QCOMPARE(e.iconPath, QString("nodi/modi/modi_si_foto.png"));
        QCOMPARE(QPoint(e.style.mapIconAnchorX, e.style.mapIconAnchorY), QPoint(6, 6));
        QCOMPARE(e.style.labelField, 3);
    }

    // Theme 0 is the types, 1 the passability, 2 the modes. The key picks one entry to check in
    // detail, and the last column is the size of the whole table.
    void routeThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("penStyle");
        QTest::addColumn<int>("entries");
        QTest::newRow("types, undefined")
            << 0 << 0 << "NON DEFINITO" << QColor(0, 0, 255) << int(Qt::DashLine) << 18;
        QTest::newRow("types, public") << 0 << 70 << "RETE PUBBLICA INTERRATA TECNOLOGICA"
                                       << QColor(143, 0, 255) << int(Qt::DashDotLine) << 18;
        QTest::newRow("types, lighting")
            << 0 << 12 << "ILLUMINAZIONE AEREA" << QColor(240, 183, 255) << int(Qt::SolidLine) << 18;
        QTest::newRow("passability") << 1 << 2 << "Parzialmente pervia" << QColor(0, 255, 0)
                                     << int(Qt::DashLine) << 5;
        QTest::newRow("modes") << 2 << 1 << "Modifica senza foto" << QColor(255, 255, 0) << int(Qt::SolidLine)
                               << 3;
    }
    void routeThemes()
    {
        QFETCH(int, theme);
        QFETCH(int, key);
        QFETCH(QString, caption);
        QFETCH(QColor, color);
        QFETCH(int, penStyle);
        QFETCH(int, entries);
        ThemeStore t;
        t.initRoutes(4, 5);
        // Switching away and back rebuilds the whole table with its pens and label field.
        t.loadRouteModes();
        // Theme 2 needs no branch, as the modes are already loaded at this point.
        if (theme == 0)
            t.loadRouteTypes();
        else if (theme == 1)
            t.loadRoutePassability();
        QCOMPARE(int(t.routeTheme), theme);
        QCOMPARE(t.routeEntries.size(), entries);
        for (const ThemeEntry& e : t.routeEntries) {
            QCOMPARE(e.style.pen.width(), 2);
            QCOMPARE(e.style.labelField, 5);
            // Routes are drawn with the pen alone. They do have an icon path, which
            // everyIconPathNamesAnImage checks, but no map icon is loaded from it.
            QVERIFY(e.style.mapIcon.isNull());
            QCOMPARE(e.caption, e.name);
        }
        const ThemeEntry e = t.routeEntries.value(key);
        QCOMPARE(e.value, key);
        QCOMPARE(e.caption, caption);
        QCOMPARE(e.style.pen.color(), color);
        QCOMPARE(int(e.style.pen.style()), penStyle);
        QVERIFY(!t.routeEntries.contains(10));
        // Key 11 has to be absent only from the types table; for the other two themes the
        // right-hand side already makes this true.
        QVERIFY(!t.routeEntries.contains(11) || theme != 0);
    }

    void photoAndNetworkPlanEntriesAreAddedOnce()
    {
        ThemeStore t;
        // Each init call is made twice on purpose. The sizes below must stay those of a single
        // call.
        t.initPhotos(1, 2);
        t.initPhotos(1, 2);
        t.initRoutesPni(0);
        t.initRoutesPni(0);
        QCOMPARE(t.photoNodeEntries.size(), 2);
        QCOMPARE(t.pniRouteEntries.size(), 7);
        const ThemeEntry point = t.photoRouteEntries.value(0);
        QCOMPARE(point.caption, QString("FOTO Puntuale"));
        // Photo entries carry only a caption, so code that reads name or iconPath must cope with
        // empty text here.
        QVERIFY(point.name.isEmpty() && point.iconPath.isEmpty());
        QCOMPARE(point.style.pointSizeVertexes, 8);
        QCOMPARE(point.style.penVertexes.color(), QColor(Qt::red));
        QCOMPARE(point.style.brushVertexes.color(), QColor(Qt::darkYellow));
        QCOMPARE(point.style.brushVertexes.style(), Qt::SolidPattern);
        // The one call to initPhotos fills both photo maps. Key 0 is read from the route map and
        // key 1 from the node map.
        const ThemeEntry arrow = t.photoNodeEntries.value(1);
        QCOMPARE(arrow.caption, QString("FOTO Direzionale"));
        QCOMPARE(arrow.style.pen.width(), 2);
        QCOMPARE(arrow.style.pen.color(), QColor(Qt::black));
        QCOMPARE(arrow.style.brush.style(), Qt::NoBrush);
        // The arrow head has the same pen as its line, black and 2 wide, but its own yellow brush,
        // while the line has no brush.
        QCOMPARE(arrow.style.penArrow, arrow.style.pen);
        QCOMPARE(arrow.style.brushArrow.color(), QColor(Qt::yellow));
        const ThemeEntry wind = t.pniRouteEntries.value(5);
        QCOMPARE(wind.caption, QString("WIND 3"));
        // Caption and name differ in this table, unlike the node and route tables where the tests
        // require them to be equal.
        QCOMPARE(wind.name, QString("RETE WIND 3"));
        QCOMPARE(wind.style.pen.color(), QColor(251, 150, 0));
        // No label field is passed to initRoutesPni, and the entries hold -1 where the other
        // tables hold a field index.
        QCOMPARE(wind.style.labelField, -1);
    }

    void legendLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("routeTheme");
        QTest::addColumn<QStringList>("expected");
        // The order is by character code, so capitals come before small letters: "CENTRALI"
        // precedes "Cameretta" because E sorts before a, and "Pozzetto ZIV" comes last. Digits
        // compare as text too, so 125X80 precedes 76X40.
        QTest::newRow("node types") << 0 << 0
                                    << QStringList{"ANNOTAZIONE",
                                                   "ARMADIO TELECOM",
                                                   "BTS",
                                                   "CENTRALI TELECOM",
                                                   "Cameretta ZIV",
                                                   "EDIFICIO",
                                                   "PAC PAL",
                                                   "PALO",
                                                   "PFP",
                                                   "PFS",
                                                   "POP",
                                                   "POZZETTO 125X80",
                                                   "POZZETTO 76X40",
                                                   "POZZETTO ALTRI",
                                                   "POZZETTO GENERICO CON MARKER",
                                                   "PTA AEREO",
                                                   "PTA INTERRATO",
                                                   "PUNTO DI INTERESSE",
                                                   "Pozzetto ZIV"};
        QTest::newRow("passability") << 1 << 1
                                     << QStringList{"Da compilare", "Non rilevata", "Parzialmente pervia",
                                                    "Pervia", "Satura"};
        QTest::newRow("network plan")
            << 2 << 0 << QStringList{"ED AEREA",     "ED INTERRATA",           "RETE TECNOLOGICA",
                                     "RETE TELECOM", "TELECOM PRIMARIA AEREA", "TELECOM SECONDARIA AEREA",
                                     "WIND 3"};
        // A kind outside 0 to 2 gives an empty list, not an error.
        QTest::newRow("unknown kind") << 3 << 0 << QStringList{};
    }
    void legendLines()
    {
        QFETCH(int, kind);
        QFETCH(int, routeTheme);
        QFETCH(QStringList, expected);
        // The model's database is never opened here: the legend comes from the tables in
        // themeStore alone.
        VivIvodo model("VINDO");
        model.themeStore.initNodes(0, 1);
        model.themeStore.initRoutes(0, 1);
        model.themeStore.initRoutesPni(0);
        if (routeTheme == 1)
            model.themeStore.loadRoutePassability();
        const QVariantList lines = model.getTheme(kind);
        QCOMPARE(descrs(lines), expected);
        if (kind == 0) {
            // The line's id is the entry's type code, and src is the icon path without the
            // resource folder in front.
            QCOMPARE(lineOf(lines, "BTS")["id"], QVariant(11));
            QCOMPARE(lineOf(lines, "BTS")["src"], QVariant("nodi/type/n_8.png"));
        }
        if (kind == 1) {
            QList<int> ids;
            for (const QVariant& v : lines)
                ids << v.toMap()["id"].toInt();
            // The ids follow the sorted captions, not the keys: "Da compilare" is 0, "Non
            // rilevata" 4, "Parzialmente pervia" 2, "Pervia" 1 and "Satura" 3.
            QCOMPARE(ids, (QList<int>{0, 4, 2, 1, 3}));
        }
    }
};

// The tests load images and icons, so they need the GUI application object that this macro
// creates.
QTEST_MAIN(TestThemeStore)
#include "tst_ThemeStore.moc"
