// The projects report read from the server's JSON: every member checked for its type, missing or
// null members read as empty or 0, and an unknown state an empty text; and the workbook writers'
// refusal of a place they cannot write.

#include "CertPervWorkbook.h"
#include "ProjectsReport.h"

#include <QTemporaryDir>
#include <QtTest>

// Feeds the parser JSON texts and compares its verdict, the number of rows and three members of
// the first row. Apart from that, it asks both workbook writers for a file in a folder that does
// not exist, and checks where the signature row falls for a given number of data rows. Parsing and
// writing are tested separately: no parsed row reaches a workbook here.
class TstProjectsReport : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void unwritableWorkbooks();
    void signatureRow_data();
    void signatureRow();
};

void TstProjectsReport::parse_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("state");
    QTest::addColumn<qint64>("segmentPhotos");
    QTest::addColumn<QString>("assignee");
    // %1 is the state and %2 the segment photos. Both are filled in before the text goes into the
    // outer "tables" template, whose own %1 would otherwise be confused with them. The counts
    // differ from one another, so in the first case a 9 can only have come from "pt".
    const QString full = R"({"reg":"Lazio","pro":"RM","com":"Roma","g":"mario","s":%1,"nn":5,"mn":2,"pn":3,)"
                         R"("nt":4,"mt":1,"pt":%2})";
    QTest::newRow("complete, closed") << QString("{\"tables\":[%1]}").arg(full.arg(2).arg(9)) << true << 1
                                      << "CHIUSO" << qint64(9) << "mario";
    QTest::newRow("surveyed") << QString("{\"tables\":[%1]}").arg(full.arg(1).arg(0)) << true << 1
                              << "LAVORATO" << qint64(0) << "mario";
    QTest::newRow("no state, no photos, no assignee")
        << R"({"tables":[{"reg":"Lazio"}]})" << true << 1 << "IN LAV" << qint64(0) << "";
    QTest::newRow("nulls read as absent")
        << R"({"tables":[{"g":null,"s":null,"pt":null}]})" << true << 1 << "IN LAV" << qint64(0) << "";
    // A number outside the known states does not refuse the row, and its text stays empty instead
    // of falling back to "IN LAV" as an absent state does.
    QTest::newRow("unknown state") << R"({"tables":[{"s":7}]})" << true << 1 << "" << qint64(0) << "";
    // An empty list is a valid report without rows, unlike a missing list, which is refused.
    QTest::newRow("empty list") << R"({"tables":[]})" << true << 0 << "" << qint64(0) << "";
    QTest::newRow("not JSON") << "" << false << 0 << "" << qint64(0) << "";
    QTest::newRow("no tables") << R"({"projects":[]})" << false << 0 << "" << qint64(0) << "";
    QTest::newRow("tables not a list") << R"({"tables":{}})" << false << 0 << "" << qint64(0) << "";
    QTest::newRow("root not an object") << "[1,2]" << false << 0 << "" << qint64(0) << "";
    QTest::newRow("element not an object") << R"({"tables":[3]})" << false << 0 << "" << qint64(0) << "";
    // A number in quotes is not converted: one member of the wrong type fails the whole parse.
    QTest::newRow("text where a number belongs")
        << R"({"tables":[{"nn":"5"}]})" << false << 0 << "" << qint64(0) << "";
    // 1.5 is a valid JSON number, so checking the type alone would let it through; a count must
    // also be whole.
    QTest::newRow("fraction where a number belongs")
        << R"({"tables":[{"pt":1.5}]})" << false << 0 << "" << qint64(0) << "";
    QTest::newRow("number where a text belongs")
        << R"({"tables":[{"reg":12}]})" << false << 0 << "" << qint64(0) << "";
}

void TstProjectsReport::parse()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(int, rows);
    QFETCH(QString, state);
    QFETCH(qint64, segmentPhotos);
    QFETCH(QString, assignee);
    QVector<ProjectsReport::Row> read;
    QCOMPARE(ProjectsReport::parse(json, "test", read), ok);
    // After a refusal only the verdict matters; what the vector holds is not checked.
    if (!ok)
        return;
    QCOMPARE(read.size(), rows);
    // The comparisons below read the first row, which an empty list does not have.
    if (rows == 0)
        return;
    QCOMPARE(read[0].state, state);
    QCOMPARE(read[0].segmentPhotos, segmentPhotos);
    QCOMPARE(read[0].assignee, assignee);
}

void TstProjectsReport::unwritableWorkbooks()
{
    QTemporaryDir dir;
    // The folder "manca" is never made, so both writers must return false and neither may create
    // the folder to get its file written.
    const QString missing = dir.filePath("manca/report.xlsx");
    QVERIFY(!ProjectsReport::write(missing, {}));
    QVERIFY(!CertPervWorkbook::write(missing, {}));
    QVERIFY(!QFile::exists(missing));
}

void TstProjectsReport::signatureRow_data()
{
    QTest::addColumn<int>("dataRows");
    QTest::addColumn<int>("row");
    // Data starts on row 5 and the signature stands two rows below the last data row: three rows
    // end on 7, giving 9, and one row gives 7. With no data the result is also 7, as if one row
    // were there.
    QTest::newRow("no data row") << 0 << 7;
    QTest::newRow("one data row, on row 5") << 1 << 7;
    QTest::newRow("three data rows, rows 5 to 7") << 3 << 9;
}

void TstProjectsReport::signatureRow()
{
    QFETCH(int, dataRows);
    QFETCH(int, row);
    QCOMPARE(CertPervWorkbook::signatureRow(dataRows), row);
}

QTEST_GUILESS_MAIN(TstProjectsReport)

#include "tst_projectsreport.moc"
