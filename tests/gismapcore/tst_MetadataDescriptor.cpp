// Engine exception and attribute descriptor: parsing of field lists, look-ups, value vectors and
// the exception's message handling.

#include "KpxException.h"
#include "MetadataDescriptor.h"

#include <QtTest>
#include <memory>

using kpx::KpxException;
using kpx::MetadataDescriptor;

// Covers the way from a comma-separated field list to values: create assigns positions, indexOf
// looks them up by name, and setValue and valueAt use them to reach into a value vector. The last
// test checks the exception that create throws for a bad name.
class TestMetadataDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void create_data();
    void create();
    void createRejectsUpperCase_data();
    void createRejectsUpperCase();
    void secondCreateForgetsEarlierNames();
    void valueVector();
    void negativePositionTouchesNothing();
    void exceptionMessage();
};

using Positions = QMap<QString, int>;

// Names under absent must give -1. They include other cases, a shortened name, untrimmed names and
// the empty string, so the look-up has to be exact.
void TestMetadataDescriptor::create_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Positions>("expected");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("plain list") << "rasterid,levels,baseurl"
                                << Positions{{"rasterid", 0}, {"levels", 1}, {"baseurl", 2}}
                                << QStringList{"Levels", "LEVELS", "level", ""};
    QTest::newRow("blanks trimmed") << "  theme ,\tnotes  " << Positions{{"theme", 0}, {"notes", 1}}
                                    << QStringList{" theme", "notes  "};
    QTest::newRow("empty list") << "" << Positions{} << QStringList{"", "a"};
    QTest::newRow("commas only") << ",, ,," << Positions{} << QStringList{"", ","};
    QTest::newRow("empty part takes no position") << "a,,b" << Positions{{"a", 0}, {"b", 1}} << QStringList{};
    // The repeat takes a position of its own and replaces the earlier one: a is first 0, b is 1,
    // then a becomes 2.
    QTest::newRow("repeated name keeps later position")
        << "a,b,a" << Positions{{"a", 2}, {"b", 1}} << QStringList{};
    QTest::newRow("digits and underscores")
        << "id_1,x2" << Positions{{"id_1", 0}, {"x2", 1}} << QStringList{};
}

void TestMetadataDescriptor::create()
{
    QFETCH(QString, list);
    QFETCH(Positions, expected);
    QFETCH(QStringList, absent);

    MetadataDescriptor descriptor;
    QVERIFY(descriptor.create(list));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(descriptor.indexOf(it.key()), it.value());
    for (const QString& name : absent)
        QCOMPARE(descriptor.indexOf(name), -1);
}

// The message names the offending field after trimming, so "  Notes " is reported as Notes.
void TestMetadataDescriptor::createRejectsUpperCase_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("message");

    QTest::newRow("second field") << "a,B"
                                  << "Error on kpx::MetadataDescriptor::create: field B is not lowercase";
    QTest::newRow("trimmed in message")
        << "theme,  Notes "
        << "Error on kpx::MetadataDescriptor::create: field Notes is not lowercase";
    // A capital outside ASCII must be refused too, while the lowercase accented name before it
    // passes; a test for A to Z alone would miss it.
    QTest::newRow("accented capital")
        << QString::fromUtf8("citt\u00e0,\u00c8re")
        << QString::fromUtf8("Error on kpx::MetadataDescriptor::create: field \u00c8re is not lowercase");
}

void TestMetadataDescriptor::createRejectsUpperCase()
{
    QFETCH(QString, list);
    QFETCH(QString, message);

    MetadataDescriptor descriptor;
    try {
        descriptor.create(list);
        QFAIL("no exception");
    } catch (const KpxException& e) {
        // The message is decoded as UTF-8, which the accented row depends on.
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// A second create starts numbering again: c was at 2 and must now be at 0, and names found only in
// the first list are gone.
void TestMetadataDescriptor::secondCreateForgetsEarlierNames()
{
    MetadataDescriptor descriptor;
    descriptor.create("a,b,c");
    descriptor.create("c,d");
    QCOMPARE(descriptor.indexOf("a"), -1);
    QCOMPARE(descriptor.indexOf("b"), -1);
    QCOMPARE(descriptor.indexOf("c"), 0);
    QCOMPARE(descriptor.indexOf("d"), 1);
}

// Field f has position 5, so writing it into an empty vector has to grow the vector to 6 and leave
// null values in the five slots before it.
void TestMetadataDescriptor::valueVector()
{
    MetadataDescriptor descriptor;
    descriptor.create("a,b,c,d,e,f");

    QVector<QVariant> values;
    descriptor.setValue(values, descriptor.indexOf("f"), QString("last"));
    QCOMPARE(values.size(), 6);
    for (int i = 0; i < 5; ++i)
        QVERIFY(values[i].isNull());
    QCOMPARE(values[5].toString(), QString("last"));

    // A shared vector is detached before the write: the copy keeps its old value.
    const QVector<QVariant> copy = values;
    // valueAt returns a reference into the vector, so assigning to the result changes the vector
    // itself.
    MetadataDescriptor::valueAt(values, 1) = 42;
    QCOMPARE(values[1].toInt(), 42);
    QVERIFY(copy[1].isNull());

    // Reading within the vector neither grows nor changes it.
    QCOMPARE(MetadataDescriptor::valueAt(values, 5).toString(), QString("last"));
    QCOMPARE(values.size(), 6);
}

// indexOf gives -1 for an unknown name, and that value may be passed straight on. A write to a
// negative position is dropped without touching the vector.
void TestMetadataDescriptor::negativePositionTouchesNothing()
{
    MetadataDescriptor descriptor;
    descriptor.create("a");
    QVector<QVariant> values{1, 2};
    descriptor.setValue(values, descriptor.indexOf("missing"), 99);
    MetadataDescriptor::valueAt(values, -1) = 7;
    QCOMPARE(values, (QVector<QVariant>{1, 2}));
    // Must be null even though 7 was assigned through the same position just before; that write
    // must not show up in a later read.
    QVERIFY(MetadataDescriptor::valueAt(values, -1).isNull());
}

// Qt carries a QException between threads by means of clone and raise, so both must keep the text
// and the real type. The accented letter checks the UTF-8 conversion, and the %1 must come through
// as plain text.
void TestMetadataDescriptor::exceptionMessage()
{
    const QString text = QString::fromUtf8("Error on kpx::Test::op: p\u00e0rt %1");
    const KpxException original(text);
    QCOMPARE(QByteArray(original.what()), text.toUtf8());

    // clone hands over a new object that the caller owns.
    std::unique_ptr<KpxException> copy(original.clone());
    QCOMPARE(QByteArray(copy->what()), text.toUtf8());

    try {
        copy->raise();
        QFAIL("raise did not throw");
    } catch (const QException& e) {
        QCOMPARE(QByteArray(e.what()), text.toUtf8());
        // Caught as the base class, the object must still be a KpxException; throwing a sliced
        // base object would fail here.
        QVERIFY(dynamic_cast<const KpxException*>(&e) != nullptr);
    }
}

QTEST_GUILESS_MAIN(TestMetadataDescriptor)
#include "tst_MetadataDescriptor.moc"
