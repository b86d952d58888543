// The icon font table against the real font files of the resources.

#include "AppQml.h"
#include "FontAwesome.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QtTest>

// Checks two icon tables: the constant properties of the C++ FontAwesome class, and the QML table
// that the screens read through the FontAwesome.qml component. Both are walked through the
// meta-object, so an added or removed icon shows up in the expected counts without a test of its
// own. Raw fonts opened from the resources then tell whether a glyph exists for a code point. Each
// test builds its own FontAwesome or QML engine, and the only shared step is the resource setup,
// which has to run first.
class TstFontAwesome : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registersTheEntryPointFonts();
    void fontWithoutStyleWordChangesNothing();
    void missingFileFails();
    void iconValues_data();
    void iconValues();
    void everyIconIsInTheFonts();
    void qmlTableMatchesItsFont();
    void screenIcons_data();
    void screenIcons();
};

void TstFontAwesome::initTestCase()
{
    // QtTest calls this slot before the others. Without it the ":/" and "qrc:" paths used below
    // would not resolve.
    appqml::initResources();
}

void TstFontAwesome::registersTheEntryPointFonts()
{
    FontAwesome fa;
    // The names start empty, so what is checked further down can only come from the registerFont
    // calls.
    QVERIFY(fa.solid().isEmpty() && fa.regular().isEmpty() && fa.brands().isEmpty());
    QVERIFY(fa.registerFont(":/font-awesome-qml/fa-solid-900.ttf"));
    QVERIFY(fa.registerFont(":/font-awesome-qml/fa-regular-400.ttf"));
    QVERIFY(fa.registerFont(":/font-awesome-qml/fa-brands-400.ttf"));
    // Each family name is the one the font database uses for the file: where it reports the
    // full names ("Font Awesome 5 Free Solid") those are stored, where it reports only the
    // typographic family the style is taken from the file.
    const QFontDatabase db;
    QVERIFY(fa.solid().startsWith("Font Awesome 5 Free"));
    QVERIFY(fa.regular().startsWith("Font Awesome 5 Free"));
    QVERIFY(fa.brands().startsWith("Font Awesome 5 Brands"));
    QVERIFY(db.families().contains(fa.solid()));
    QVERIFY(db.families().contains(fa.brands()));
    // The general family is the solid one even though brands was registered last. Getter and
    // property are both compared because QML sees only the property.
    QCOMPARE(fa.family(), fa.solid());
    QCOMPARE(fa.property("family").toString(), fa.solid());
    // The brands file is also "Regular": it must land in brands and leave regular alone.
    QVERIFY(db.styles(fa.regular()).contains("Regular"));
    QVERIFY(db.styles(fa.solid()).contains("Solid"));
}

// The return value tells that the file was loaded, not that it was recognised: the call succeeds
// and all three names stay empty.
void TstFontAwesome::fontWithoutStyleWordChangesNothing()
{
    // A font whose family and style name none of the three styles ("DejaVu Sans", "Book").
    const QString path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(path))
        QSKIP("DejaVu Sans is not installed");
    FontAwesome fa;
    QVERIFY(fa.registerFont(path));
    QVERIFY(fa.solid().isEmpty() && fa.regular().isEmpty() && fa.brands().isEmpty());
}

void TstFontAwesome::missingFileFails()
{
    FontAwesome fa;
    // The expectation must be set before the call. It matches the exact text and the debug level,
    // and the test fails if the message never comes.
    QTest::ignoreMessage(QtDebugMsg, "Error on FontAwesome::registerFont");
    QVERIFY(!fa.registerFont(":/font-awesome-qml/no-such-font.ttf"));
    QVERIFY(fa.solid().isEmpty());
}

void TstFontAwesome::iconValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("first") << "fa_500px" << 0xf26e;
    QTest::newRow("last") << "fa_zhihu" << 0xf63f;
    QTest::newRow("logo not in any file") << "fa_font_awesome_logo_full" << 0xf4e6;
    QTest::newRow("dash becomes underscore") << "fa_address_book" << 0xf2b9;
    QTest::newRow("solid and regular share") << "fa_bell" << 0xf0f3;
    QTest::newRow("brands") << "fa_github" << 0xf09b;
    QTest::newRow("highest code point") << "fa_smile_wink" << 0xf4da;
}

void TstFontAwesome::iconValues()
{
    QFETCH(QString, name);
    QFETCH(int, codePoint);
    FontAwesome fa;
    // An unknown property name reads as an invalid variant and so as an empty string, which makes
    // a missing icon fail the comparison. For "fa_github" the expected value is the single
    // character U+F09B.
    const QString value = fa.property(name.toLatin1().constData()).toString();
    QCOMPARE(value, QString(QChar(codePoint)));
}

void TstFontAwesome::everyIconIsInTheFonts()
{
    // QRawFont reads the file directly, so no registration is needed here. The pixel size has no
    // bearing on which characters are supported.
    const QRawFont solid = QRawFont(QStringLiteral(":/font-awesome-qml/fa-solid-900.ttf"), 12);
    const QRawFont brands = QRawFont(QStringLiteral(":/font-awesome-qml/fa-brands-400.ttf"), 12);
    QVERIFY(solid.isValid() && brands.isValid());
    FontAwesome fa;
    const QMetaObject* mo = fa.metaObject();
    QStringList names;
    QSet<QString> values;
    // Starting at propertyOffset leaves out inherited properties such as objectName.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // This stands before the name filter, so it also covers properties that are not icons,
        // such as family.
        QVERIFY(p.isConstant());
        if (!QByteArray(p.name()).startsWith("fa_"))
            continue;
        names << p.name();
        const QString value = p.read(&fa).toString();
        // A failed check leaves the function, so at(0) below is reached only with exactly one
        // character.
        QVERIFY2(value.size() == 1, p.name());
        const QChar c = value.at(0);
        QVERIFY2(c.unicode() >= 0xf000 && c.unicode() <= 0xf8e8, p.name());
        values.insert(value);
        // The logo is the one name excused from having a glyph. The regular file is not consulted,
        // so an icon found only there would fail.
        if (QByteArray(p.name()) != "fa_font_awesome_logo_full")
            QVERIFY2(solid.supportsCharacter(c) || brands.supportsCharacter(c), p.name());
    }
    // Equal counts of names and distinct values mean that no two names share a code point.
    QCOMPARE(names.size(), 1394);
    QCOMPARE(values.size(), 1394);
    QStringList sorted = names;
    sorted.sort();
    // Properties are listed in declaration order, so this holds the declarations to plain
    // character order, where digits come before letters: "fa_500px" is first.
    QCOMPARE(names, sorted);
    QCOMPARE(names.first(), QString("fa_500px"));
    QCOMPARE(names.last(), QString("fa_zhihu"));
}

void TstFontAwesome::qmlTableMatchesItsFont()
{
    // Declared before the table so that it is destroyed after it; objects created from QML must
    // not outlive their engine.
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/kelto/font-awesome-qml/Variables.qml"));
    QScopedPointer<QObject> table(component.create());
    QVERIFY2(table, qPrintable(component.errorString()));
    const QRawFont font(QStringLiteral(":/kelto/font-awesome-qml/fontawesome-webfont.ttf"), 12);
    QVERIFY(font.isValid());
    const QMetaObject* mo = table->metaObject();
    QStringList names;
    QSet<QString> values;
    // There is no "fa_" filter here: any property added to the table must itself be a single glyph
    // of the font.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        names << p.name();
        const QString value = p.read(table.data()).toString();
        QVERIFY2(value.size() == 1 && font.supportsCharacter(value.at(0)), p.name());
        values.insert(value);
    }
    // Unlike the C++ table, this one has aliases: 786 names for 675 glyphs leaves 111 names that
    // repeat a glyph another name already has.
    QCOMPARE(names.size(), 786);
    QCOMPARE(values.size(), 675);
    QCOMPARE(names.first(), QString("fa_500px"));
    QCOMPARE(names.last(), QString("fa_youtube_square"));
    // The glyphs the screens use.
    QCOMPARE(table->property("fa_bars").toString(), QString(QChar(0xf0c9)));
    QCOMPARE(table->property("fa_chevron_left").toString(), QString(QChar(0xf053)));
    QCOMPARE(table->property("fa_hdd_o").toString(), QString(QChar(0xf0a0)));
    QCOMPARE(table->property("fa_clipboard").toString(), QString(QChar(0xf0ea)));
}

void TstFontAwesome::screenIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codePoint");
    const QList<QPair<const char*, int>> icons{
        {"fa_bars", 0xf0c9},           {"fa_chevron_left", 0xf053}, {"fa_cogs", 0xf085},
        {"fa_cloud", 0xf0c2},          {"fa_map", 0xf279},          {"fa_pie_chart", 0xf200},
        {"fa_hdd_o", 0xf0a0},          {"fa_check_circle", 0xf058}, {"fa_download", 0xf019},
        {"fa_upload", 0xf093},         {"fa_list_alt", 0xf022},     {"fa_user_plus", 0xf234},
        {"fa_undo", 0xf0e2},           {"fa_camera", 0xf030},       {"fa_retweet", 0xf079},
        {"fa_magic", 0xf0d0},          {"fa_bolt", 0xf0e7},         {"fa_ban", 0xf05e},
        {"fa_folder_open", 0xf07c},    {"fa_plus", 0xf067},         {"fa_trash", 0xf1f8},
        {"fa_location_arrow", 0xf124}, {"fa_check", 0xf00c},        {"fa_refresh", 0xf021},
        {"fa_image", 0xf03e},          {"fa_pencil", 0xf040},       {"fa_share_square_o", 0xf045},
        {"fa_paper_plane", 0xf1d8},    {"fa_line_chart", 0xf201},   {"fa_search", 0xf002},
        {"fa_street_view", 0xf21d},    {"fa_thumbs_o_up", 0xf087},  {"fa_clipboard", 0xf0ea}};
    // The icon name doubles as the row tag, so a failure names the icon at once.
    for (const auto& icon : icons)
        QTest::newRow(icon.first) << QString(icon.first) << icon.second;
}

// The glyphs the screens draw, through the component the root window holds.
void TstFontAwesome::screenIcons()
{
    QFETCH(QString, name);
    QFETCH(int, codePoint);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/kelto/font-awesome-qml/FontAwesome.qml"));
    QScopedPointer<QObject> awesome(component.create());
    QVERIFY2(awesome, qPrintable(component.errorString()));
    // The conversion gives null if the property is missing or holds no object, hence the check
    // before use. The pointer is used only while awesome is alive.
    QObject* icons = awesome->property("icons").value<QObject*>();
    QVERIFY(icons);
    QCOMPARE(icons->property(name.toLatin1().constData()).toString(), QString(QChar(codePoint)));
}

// Supplies main() with an application object, which the font classes need before any slot runs.
// The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstFontAwesome)
#include "tst_fontawesome.moc"
