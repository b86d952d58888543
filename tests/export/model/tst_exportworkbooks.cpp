// The passability certificate and the projects report of the fixture project, read back with
// openpyxl: sheet, title and header with their merges, widths, heights and formats, the data rows,
// the signature line; the report's answers for texts that are not a report.

#include "ExportFixture.h"
#include "export/ExportReaders.h"
#include "export/FileSizeLimit.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

namespace {

// A name the book does not hold gives an empty object, whose value then reads as an empty string,
// 0 or null. Checks for an empty cell therefore pass both when the cell is absent and when it
// carries only a format.
QJsonObject cell(const QJsonObject& book, const QString& name)
{
    return book.value("cells").toObject().value(name).toObject();
}

// An element that is no string becomes an empty string instead of being dropped, so positions
// hold: the four sides of a cell without borders join to ",,,". A value that is no array gives an
// empty list.
QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& v : array.toArray())
        list << v.toString();
    return list;
}

} // namespace

// Each test works on a freshly filled project, exports through exportBook into a folder of its
// own, loads the workbook back with read and compares cell values and the strings built by format.
// Nothing is compared with the bytes of the file, so a change in how the workbook is packed does
// not matter here, while a moved cell or a changed style does.
class TstExportWorkbooks : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    // Shared by the tests of a run, since Qt Test calls them on one object; it is removed with its
    // contents when that object goes.
    QTemporaryDir out;
    // Counts on across tests and is not reset in init, so no export finds the files of an earlier
    // one.
    int exports = 0;

    // Returns the code of exportData, empty on success, and sets file to the workbook's path. The
    // path stays empty unless the folder holds exactly one .xlsx, so a test that expects a refusal
    // checks both the code and the empty path.
    QString exportBook(int formato, QString& file)
    {
        const QString folder = out.filePath(QString::number(++exports));
        QDir().mkpath(folder);
        const QString code = f.model->exportData(formato, 0, folder, false, 3857);
        const QStringList files = QDir(folder).entryList({"*.xlsx"}, QDir::Files);
        file = files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
        return code;
    }

    QJsonObject read(const QString& file)
    {
        // A failed read only warns, because QVERIFY cannot be used in a function that returns a
        // value. The empty object then makes the caller's first comparison fail, with openpyxl's
        // message above it in the log.
        QString errors;
        const QJsonObject book = exporttest::readXlsx(file, &errors);
        if (book.isEmpty())
            qWarning() << "openpyxl:" << errors;
        return book;
    }

    // The format of a cell as the tests compare it.
    static QString format(const QJsonObject& c)
    {
        // One string for the whole format lets a single comparison show everything that differs.
        // Unset parts stay as gaps: a plain data cell gives "8pt wrap fill: align:/
        // border:thin,thin,thin,thin".
        return QString("%1pt%2%3 fill:%4 align:%5/%6 border:%7")
            .arg(c.value("size").toDouble())
            .arg(c.value("bold").toBool() ? " bold" : "")
            .arg(c.value("wrap").toBool() ? " wrap" : "")
            .arg(c.value("fill").toString(), c.value("halign").toString(), c.value("valign").toString(),
                 strings(c.value("border")).join(","));
    }

private slots:
    // Runs before every test function and every data row, which matters because
    // certificateWithoutRows changes the owner of all segments. If a check fails here, Qt Test
    // skips the test function itself.
    void init()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanup() { f.tearDown(); }

    void certificateLayout();
    void certificateRows();
    void certificateWithoutRows();
    void projectsReport();
    void reportRefused_data();
    void reportRefused();
};

void TstExportWorkbooks::certificateLayout()
{
    QString file;
    QCOMPARE(exportBook(3, file), QString());
    QVERIFY(file.endsWith("_certperv.xlsx"));
    const QJsonObject book = read(file);
    QCOMPARE(strings(book.value("sheets")), QStringList{"Sheet1"});
    // The list is compared in order. B8:E8 and I8:L8 belong to the signature line, so they depend
    // on the fixture giving two data rows: rows 5 and 6, then the signature in row 8.
    QCOMPARE(strings(book.value("merges")),
             (QStringList{"A1:L1", "A3:A4", "B8:E8", "C3:D3", "G3:G4", "H3:H4", "I3:K3", "I8:L8", "L3:L4"}));
    const QJsonObject widths = book.value("widths").toObject();
    // One width for each column from A to L, the twelve that the title merge A1:L1 spans; the loop
    // bound below must follow this table.
    const double expected[] = {12, 15, 15, 15, 10, 10, 15, 10, 10, 10, 10, 15};
    for (int i = 0; i < 12; ++i) {
        const QString column(QChar('A' + i));
        // Spreadsheets store a column's width with the padding of its digits added.
        QVERIFY2(qAbs(widths.value(column).toDouble() - expected[i]) < 1, qPrintable(column));
    }
    const QJsonObject heights = book.value("heights").toObject();
    QCOMPARE(heights.value("1").toDouble(), 30.0);
    QCOMPARE(heights.value("3").toDouble(), 30.0);
    QCOMPARE(heights.value("4").toDouble(), 30.0);
    // The blank row between title and header has no height of its own, so the book must carry no
    // entry for it at all.
    QVERIFY(!heights.contains("2"));

    QCOMPARE(cell(book, "A1").value("value").toString(),
             QString("ALLEGATO: CERTIFICATO DI REGOLARE ESECUZIONE PERVIETÀ ILLUMINAZIONE PUBBLICA"));
    QCOMPARE(format(cell(book, "A1")),
             QString("14pt bold fill:DFDFDF align:center/center border:thin,thin,thin,thin"));
    // A merged header is listed by its top left cell only, as A3 for A3:A4. Columns B, E and F are
    // not merged and have a text in both header rows.
    const QMap<QString, QString> header{{"A3", "PROPRIETÀ"},
                                        {"B3", "Identificativo tratta"},
                                        {"B4", "Tratta"},
                                        {"C3", "Identificativo sotto-tratte"},
                                        {"C4", "POZZETTO A"},
                                        {"D4", "POZZETTO B"},
                                        {"E3", "Verifica Visiva/Sonda"},
                                        {"E4", "V/S"},
                                        {"F3", "Esito perv"},
                                        {"F4", "P/NP"},
                                        {"G3", "Dotazione esistente"},
                                        {"H3", "Numero massimo minitubi posabile"},
                                        {"I3", "Misurazioni con sonda"},
                                        {"I4", "Lunghezza tratta [m]"},
                                        {"J4", "Ostruzione dal pozzetto A [m]"},
                                        {"K4", "Ostruzione dal pozzetto B [m]"},
                                        {"L3", "NOTE"}};
    for (auto it = header.begin(); it != header.end(); ++it) {
        QCOMPARE(cell(book, it.key()).value("value").toString(), it.value());
        QCOMPARE(format(cell(book, it.key())),
                 QString("8pt bold wrap fill:9BC2E6 align:center/center border:thin,thin,thin,thin"));
    }
}

void TstExportWorkbooks::certificateRows()
{
    QString file;
    QCOMPARE(exportBook(3, file), QString());
    const QJsonObject book = read(file);
    // S1 and S2: public underground ducts; S3 is of another type, S7's details are deleted.
    QCOMPARE(book.value("maxRow").toInt(), 8);
    // The header ends in row 4, so data starts in row 5, and S1 must come before S2.
    QCOMPARE(cell(book, "B5").value("value").toString(), QString("S1"));
    QCOMPARE(cell(book, "B6").value("value").toString(), QString("S2"));
    // Both conversions are lenient: number gives 0 for a text or an empty cell. That H5 is stored
    // as a number is therefore checked separately through its type.
    const auto text = [&](const QString& name) { return cell(book, name).value("value").toString(); };
    const auto number = [&](const QString& name) { return cell(book, name).value("value").toDouble(); };
    QCOMPARE(text("A5"), QString("PUBBLICA"));
    // The two ends share a latitude and lie 50.51 - 46.91 = 3.60 seconds of longitude apart, which
    // is the 0.001 degrees behind the length in I5.
    QCOMPARE(text("C5"), QString("41° 54' 10.01\" N, 12° 29' 46.91\" E"));
    QCOMPARE(text("D5"), QString("41° 54' 10.01\" N, 12° 29' 50.51\" E"));
    QCOMPARE(text("E5"), QString("S"));
    QCOMPARE(text("F5"), QString("Pervia"));
    QCOMPARE(text("G5"), QString("3 - 60%"));
    QCOMPARE(number("H5"), 5.0);
    // 0.001 degrees of longitude at 41.9 degrees north, rounded up; the obstruction of 2050 cm.
    QVERIFY(number("I5") >= 83 && number("I5") <= 84);
    // 2050 cm are 20.5 m, cut down to 20. The distance from the other manhole is what remains of
    // the rounded length, so 83 in I5 gives 63 in K5.
    QCOMPARE(number("J5"), 20.0);
    QCOMPARE(number("K5"), number("I5") - 20);
    // The ampersand, the angle brackets and the accented letter must survive the XML inside the
    // workbook.
    QCOMPARE(text("L5"), QString("Note di S1 & <più>"));
    QCOMPARE(cell(book, "H5").value("type").toString(), QString("int"));
    QCOMPARE(format(cell(book, "A5")), QString("8pt wrap fill: align:/ border:thin,thin,thin,thin"));
    QCOMPARE(format(cell(book, "K5")), QString("8pt wrap fill: align:/ border:thin,thin,thin,thin"));

    // The bow is measured along its whole line, longer than its chord; no obstruction, no cables.
    QCOMPARE(text("E6"), QString("V"));
    QCOMPARE(text("F6"), QString("Parzialmente pervia"));
    QCOMPARE(text("G6"), QString("-1"));
    QCOMPARE(number("H6"), 0.0);
    QVERIFY(number("I6") > 100);
    QCOMPARE(number("J6"), 0.0);
    // Without an obstruction this stays 0 instead of becoming the full length, which the
    // subtraction used for S1 would give.
    QCOMPARE(number("K6"), 0.0);

    // Signature two rows below the last data row.
    QCOMPARE(text("A8"), QString("Luogo e data:"));
    QCOMPARE(format(cell(book, "A8")), QString("12pt fill: align:/ border:,,,"));
    QCOMPARE(text("H8"), QString("Firma:"));
    // B8 opens the merged range B8:E8 and holds a single blank; with I8 it carries the line to
    // write on, the one thin side out of four.
    QCOMPARE(text("B8"), QString(" "));
    QCOMPARE(format(cell(book, "B8")), QString("12pt fill: align:/ border:,,,thin"));
    QCOMPARE(format(cell(book, "I8")), QString("12pt fill: align:/ border:,,,thin"));
}

void TstExportWorkbooks::certificateWithoutRows()
{
    // Owner 2 is not public, so no segment qualifies any more. The export must still succeed, with
    // header and signature but no data.
    QVERIFY(f.exec("update segment_details set proprietario=2"));
    QString file;
    QCOMPARE(exportBook(3, file), QString());
    const QJsonObject book = read(file);
    // The signature is in row 7 and not 6: the empty row 5 is treated as the last data row, and 5
    // + 2 = 7.
    QCOMPARE(book.value("maxRow").toInt(), 7);
    QCOMPARE(cell(book, "A7").value("value").toString(), QString("Luogo e data:"));
    QCOMPARE(cell(book, "A5").value("value").toString(), QString());
    QVERIFY(strings(book.value("merges")).contains("I7:L7"));

    // A workbook that cannot be written is a failure, and leaves nothing.
    QTemporaryDir dir;
    {
        // The inner block ends the life of the limit object before the folder is inspected.
        exporttest::FileSizeLimit full(1024);
        QCOMPARE(f.model->exportDataCertPerv(dir.filePath("x")), QString("OPEN_FAILED"));
    }
    // Hidden entries are listed too, so a work folder or a half written file left behind would
    // fail the comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TstExportWorkbooks::projectsReport()
{
    // The two literals join into one JSON text. The first project lacks only "pt"; the second has
    // just a region and a state that has no name.
    f.model->setDownloadedReport(
        R"({"tables":[{"reg":"Lazio","pro":"Roma","com":"Città & <Nord>","g":"mario","s":1,"nn":120,"mn":7,)"
        R"("pn":33,"nt":80,"mt":4},{"reg":"Umbria","s":9}]})");
    QString file;
    QCOMPARE(exportBook(4, file), QString());
    QVERIFY(file.endsWith("_projects.xlsx"));
    const QJsonObject book = read(file);
    QCOMPARE(strings(book.value("sheets")), QStringList{"Sheet1"});
    QCOMPARE(strings(book.value("merges")),
             (QStringList{"A1:A2", "B1:B2", "C1:C2", "D1:D2", "E1:E2", "F1:H1", "I1:K1"}));
    const QMap<QString, QString> header{{"A1", "Regione"},     {"B1", "Provincia"},  {"C1", "Progetto"},
                                        {"D1", "Assegnato a"}, {"E1", "Stato"},      {"F1", "Nodi"},
                                        {"F2", "Totali"},      {"G2", "Modificati"}, {"H2", "Foto"},
                                        {"I1", "Tratte"},      {"I2", "Totali"},     {"J2", "Modificate"},
                                        {"K2", "Foto"}};
    for (auto it = header.begin(); it != header.end(); ++it) {
        QCOMPARE(cell(book, it.key()).value("value").toString(), it.value());
        QCOMPARE(format(cell(book, it.key())),
                 QString("11pt bold wrap fill:9BC2E6 align:center/center border:thin,thin,thin,thin"));
    }
    const QJsonObject widths = book.value("widths").toObject();
    const double expected[] = {15, 18, 20, 15, 15, 10, 10, 10, 10};
    for (int i = 0; i < 9; ++i)
        QVERIFY(qAbs(widths.value(QString(QChar('A' + i))).toDouble() - expected[i]) < 1);
    QVERIFY(!widths.contains("J") && !widths.contains("K"));
    QCOMPARE(book.value("heights").toObject().value("1").toDouble(), 30.0);
    QCOMPARE(book.value("heights").toObject().value("2").toDouble(), 30.0);

    // The variant keeps an empty cell apart from 0 and from an empty text: isNull holds only where
    // the cell has no value.
    const auto value = [&](const QString& name) { return cell(book, name).value("value").toVariant(); };
    QCOMPARE(value("C3").toString(), QString("Città & <Nord>"));
    QCOMPARE(value("E3").toString(), QString("LAVORATO"));
    QCOMPARE(value("F3").toInt(), 120);
    QCOMPARE(value("H3").toInt(), 33);
    // A missing count is written as the number 0, unlike a missing text, which leaves its cell
    // empty.
    QCOMPARE(value("K3").toInt(), 0); // no "pt"
    QCOMPARE(cell(book, "K3").value("type").toString(), QString("int"));
    QCOMPARE(format(cell(book, "A3")), QString("11pt wrap fill: align:/ border:thin,thin,thin,thin"));
    // Missing texts and an unknown state: empty cells in the data format.
    QCOMPARE(value("A4").toString(), QString("Umbria"));
    QVERIFY(value("B4").isNull());
    QVERIFY(value("E4").isNull());
    QCOMPARE(format(cell(book, "E4")), QString("11pt wrap fill: align:/ border:thin,thin,thin,thin"));

    // The report served one export: the next needs a new download.
    QCOMPARE(f.model->downloadedReport, QString());
    QCOMPARE(exportBook(4, file), QString("DB"));
    QCOMPARE(file, QString());
}

// The three texts fail at different depths: one does not parse, one parses but has no "tables",
// and one has a table with a member of the wrong type.
void TstExportWorkbooks::reportRefused_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("not JSON") << "<html>error</html>";
    QTest::newRow("no tables") << R"({"projects":[{"pkid":12}]})";
    // The count is a quoted text where projectsReport has a number. That refuses the whole report,
    // whereas an absent count is merely taken as 0.
    QTest::newRow("wrong member type") << R"({"tables":[{"reg":"Lazio","nn":"120"}]})";
}

// A refused report is dropped like a served one, so the same bad text is not tried again at the
// next export.
void TstExportWorkbooks::reportRefused()
{
    QFETCH(QString, report);
    f.model->setDownloadedReport(report);
    QString file;
    QCOMPARE(exportBook(4, file), QString("DB"));
    QCOMPARE(file, QString());
    QCOMPARE(f.model->downloadedReport, QString());
}

QTEST_GUILESS_MAIN(TstExportWorkbooks)

#include "tst_exportworkbooks.moc"
