// Names and folders of the exports: file names made safe from data and made to hold on every disk a
// user may carry to Windows (no trailing dot, no device name, at most 255 bytes, cut at a character's
// end), photo names, the base name, and the destination folder with its project sub-folder and photo
// folder, whose failures say why.

#include "ExportFolder.h"
#include "ExportNames.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

class TstExportNames : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void longNames_data();
    void longNames();
    void photoNames();
    void baseName();
    void localPath_data();
    void localPath();
    void destination_data();
    void destination();
    void photoFolder();
};

void TstExportNames::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain code") << "ab_N12-3.jpg"
                                << "ab_N12-3.jpg";
    QTest::newRow("blanks") << "Rilievo zona nord 12"
                            << "Rilievo_zona_nord_12";
    QTest::newRow("accented letters kept") << "Città Sant'Angelo"
                                           << "Città_Sant_Angelo";
    QTest::newRow("separators of paths") << "../a/b\\c:d"
                                         << ".._a_b_c_d";
    QTest::newRow("markup and controls") << "a&b<c>\t\"d\""
                                         << "a_b_c___d_";
    QTest::newRow("letter outside the basic plane")
        << QString::fromUtf8("x\xF0\x9D\x90\x80y") << QString::fromUtf8("x\xF0\x9D\x90\x80y");
    QTest::newRow("symbol outside the basic plane") << QString::fromUtf8("x\xF0\x9F\x98\x80y") << "x_y";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                    << "_x";
    QTest::newRow("dot refused") << "."
                                 << "";
    QTest::newRow("two dots refused") << ".."
                                      << "";
    QTest::newRow("empty refused") << ""
                                   << "";
    // What Windows cannot hold, and desktops here refuse on NTFS.
    QTest::newRow("trailing dot") << "Lavori Telecom S.p.A."
                                  << "Lavori_Telecom_S.p.A";
    QTest::newRow("trailing dots") << "Fine..."
                                   << "Fine";
    QTest::newRow("three dots refused") << "..."
                                        << "";
    QTest::newRow("device name") << "CON"
                                 << "CON_";
    QTest::newRow("device name in lower case") << "nul"
                                               << "nul_";
    QTest::newRow("device name with an extension") << "con.txt"
                                                   << "con_.txt";
    QTest::newRow("port with two extensions") << "Com1.tar.gz"
                                              << "Com1_.tar.gz";
    QTest::newRow("printer port") << "lpt9"
                                  << "lpt9_";
    QTest::newRow("port with a superscript digit")
        << QString::fromUtf8("COM\xC2\xB2") << QString::fromUtf8("COM\xC2\xB2_");
    QTest::newRow("device name with a trailing dot") << "Aux."
                                                     << "Aux_";
    QTest::newRow("device name as a longer name's start") << "CONTO.txt"
                                                          << "CONTO.txt";
    QTest::newRow("port number of two digits") << "COM10"
                                               << "COM10";
    QTest::newRow("255 bytes kept whole") << QString(255, 'a') << QString(255, 'a');
}

void TstExportNames::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(ExportNames::safeFileName(name), safe);
}

// A name over 255 bytes of UTF-8 keeps as much of its start as fits, cut at the end of a character,
// then "~" and 16 hexadecimal digits of a digest of the whole, then its extension. A photo's name is
// cut at 250 bytes, so that the tables' text fields of 255 bytes hold its reference whole. Names cut
// alike still differ: no photo's copy takes another's place.
void TstExportNames::longNames_data()
{
    QTest::addColumn<QString>("owner"); // empty: a folder named after `code`, else a photo of this owner
    QTest::addColumn<QString>("code");
    const QString e = QString::fromUtf8("\xC3\xA8");            // 2 bytes
    const QString han = QString::fromUtf8("\xE6\xBC\xA2");      // 3 bytes
    const QString bold = QString::fromUtf8("\xF0\x9D\x90\x80"); // 4 bytes, a surrogate pair
    QTest::newRow("folder of 256 bytes") << "" << QString(256, 'a');
    QTest::newRow("folder of 300 two-byte letters") << "" << e.repeated(300);
    QTest::newRow("folder of three-byte letters") << ""
                                                  << "a" + han.repeated(100);
    QTest::newRow("folder of letters outside the basic plane") << "" << bold.repeated(70);
    QTest::newRow("folder of letters outside the basic plane, one byte later") << ""
                                                                               << "a" + bold.repeated(70);
    QTest::newRow("folder of mixed letters ending in a dot")
        << "" << (e + "x" + han + bold).repeated(30) + ".";
    QTest::newRow("device name before a long extension") << ""
                                                         << "con." + QString(300, 'x');
    QTest::newRow("photo with a long code") << "N1" << QString(300, 'P');
    QTest::newRow("photo with a long owner of two-byte letters") << e.repeated(200) << "P1";
    // Its reference, "DCIM\\" and the name, fits the 255 bytes of the tables' text fields.
    QTest::newRow("photo of 250 bytes") << "N1" << QString(250 - 12, 'P');
    QTest::newRow("photo of 251 bytes") << "N1" << QString(251 - 12, 'P');
}

void TstExportNames::longNames()
{
    QFETCH(QString, owner);
    QFETCH(QString, code);
    const bool photo = !owner.isEmpty();
    const QString extension = photo ? ".jpg" : "";
    // What the name would be without the bound: the letters are kept, a trailing dot dropped, a device
    // name changed.
    QString whole = photo ? "nodi_" + owner + "_" + code + extension : code;
    if (whole.endsWith('.'))
        whole.chop(1);
    if (whole.startsWith("con."))
        whole.insert(3, '_');

    const int bound = photo ? 250 : 255;
    const QString name =
        photo ? ExportNames::photoFileName("nodi", owner, code) : ExportNames::safeFileName(code);
    QVERIFY2(name.toUtf8().size() <= bound, qPrintable(QString::number(name.toUtf8().size())));
    QVERIFY(QStringView(name).isValidUtf16());
    if (whole.toUtf8().size() <= bound) {
        QCOMPARE(name, whole);
    } else {
        const QRegularExpressionMatch cut =
            QRegularExpression("^(.*)~[0-9a-f]{16}" + QRegularExpression::escape(extension) + "$")
                .match(name);
        QVERIFY2(cut.hasMatch(), qPrintable(name));
        const QString kept = cut.captured(1);
        QVERIFY(whole.startsWith(kept));
        // As much as fits: one more character would not.
        const int next = whole.at(kept.size()).isHighSurrogate() ? 2 : 1;
        QVERIFY(name.toUtf8().size() + whole.mid(kept.size(), next).toUtf8().size() > bound);
        // Another name that differs only past the cut is cut to another name.
        const QString other = photo ? ExportNames::photoFileName("nodi", owner, code + "Q")
                                    : ExportNames::safeFileName(code + "Q");
        QVERIFY(other != name);
        QCOMPARE(other.left(kept.size()), kept);
    }
    if (photo) {
        // The attribute tables name the very file.
        QCOMPARE(ExportNames::photoReference("nodi", owner, code), "DCIM\\" + name);
    }
}

void TstExportNames::photoNames()
{
    QCOMPARE(ExportNames::photoPrefix(0), QString("nodi"));
    QCOMPARE(ExportNames::photoPrefix(1), QString("tratte"));
    QCOMPARE(ExportNames::photoPrefix(2), QString());
    QCOMPARE(ExportNames::photoFileName("tratte", "S12", "F7"), QString("tratte_S12_F7.jpg"));
    QCOMPARE(ExportNames::photoReference("tratte", "S12", "F7"), QString("DCIM\\tratte_S12_F7.jpg"));
    // A code cannot lead the copy out of the photo folder, and table and file keep one name.
    QCOMPARE(ExportNames::photoFileName("nodi", "../N1", "P/1"), QString("nodi_.._N1_P_1.jpg"));
    QCOMPARE(ExportNames::photoReference("nodi", "../N1", "P/1"), QString("DCIM\\nodi_.._N1_P_1.jpg"));
    QCOMPARE(ExportNames::photoFileName(QString(), "N1", "P1"), QString("_N1_P1.jpg"));
}

void TstExportNames::baseName()
{
    const QDateTime at(QDate(2020, 6, 23), QTime(14, 5, 9));
    QCOMPARE(ExportNames::baseName(at), QString("cv-wo_2020-06-23_14-05-09"));
    QVERIFY(ExportNames::baseName(at) != ExportNames::baseName(at.addSecs(1)));
}

void TstExportNames::localPath_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain path") << "/home/rilievi"
                                << "/home/rilievi";
    QTest::newRow("folder chooser URL") << "file:///home/rilievi"
                                        << "/home/rilievi";
    QTest::newRow("encoded characters") << "file:///home/Citt%C3%A0%20nord"
                                        << "/home/Città nord";
#ifdef Q_OS_WIN
    QTest::newRow("drive path") << "file:///C:/Users/rilievi"
                                << "C:/Users/rilievi";
#else
    // Where absolute paths begin with "/", the URL's path keeps it.
    QTest::newRow("drive path") << "file:///C:/Users/rilievi"
                                << "/C:/Users/rilievi";
#endif
}

void TstExportNames::localPath()
{
    QFETCH(QString, folderName);
    QFETCH(QString, path);
    QCOMPARE(ExportFolder::localPath(folderName), path);
}

void TstExportNames::destination_data()
{
    QTest::addColumn<QString>("folder"); // relative to the scratch folder; "-" a missing one
    QTest::addColumn<bool>("subfolder");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("destination"); // relative to the scratch folder
    QTest::addColumn<QString>("reason");      // what the log says of a sub-folder refused
    QTest::newRow("the folder itself") << "" << false << "Rilievo"
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("project sub-folder") << "" << true << "Rilievo zona nord 12"
                                        << ""
                                        << "Rilievo_zona_nord_12"
                                        << "";
    QTest::newRow("existing sub-folder reused") << "" << true << "esiste"
                                                << ""
                                                << "esiste"
                                                << "";
    QTest::newRow("no project") << "" << true << "Non definito"
                                << ""
                                << "Non_definito"
                                << "";
    QTest::newRow("description with a path") << "" << true << "../fuori"
                                             << ""
                                             << ".._fuori"
                                             << "";
    QTest::newRow("description ending in a dot") << "" << true << "Lavori Telecom S.p.A."
                                                 << ""
                                                 << "Lavori_Telecom_S.p.A"
                                                 << "";
    QTest::newRow("description that is a device name") << "" << true << "Con"
                                                       << ""
                                                       << "Con_"
                                                       << "";
    // 255 bytes of the description's start and its digest.
    const QString longName = "Rilievo " + QString::fromUtf8("\xC3\xA8").repeated(200);
    QTest::newRow("description of 408 bytes")
        << "" << true << longName << "" << ExportNames::safeFileName(longName) << "";
    QTest::newRow("missing folder") << "-" << true << "Rilievo"
                                    << "OUT_NOT_EXIST"
                                    << ""
                                    << "";
    QTest::newRow("folder is a file") << "file.txt" << false << "Rilievo"
                                      << "OUT_NOT_EXIST"
                                      << ""
                                      << "";
    QTest::newRow("sub-folder name taken by a file") << "" << true << "file.txt"
                                                     << "CREATE_SUBDIR"
                                                     << ""
                                                     << "an entry of that name is no folder";
    QTest::newRow("sub-folder name refused") << "" << true << ".."
                                             << "CREATE_SUBDIR"
                                             << ""
                                             << "the description leaves no name";
    // The system's own reason.
    QTest::newRow("sub-folder name taken by a link to nothing")
        << "" << true << "collegamento"
        << "CREATE_SUBDIR"
        << "" << QString::fromLocal8Bit(strerror(EEXIST));
}

void TstExportNames::destination()
{
    QFETCH(QString, folder);
    QFETCH(bool, subfolder);
    QFETCH(QString, description);
    QFETCH(QString, code);
    QFETCH(QString, destination);
    QFETCH(QString, reason);
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("esiste"));
    QFile file(scratch.filePath("file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(scratch.filePath("altrove"), scratch.filePath("collegamento")));
    const QString base = folder == "-" ? scratch.filePath("manca") : scratch.filePath(folder);
    const QStringList before =
        QDir(scratch.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    QString made;
    testutils::LogCapture log;
    QCOMPARE(ExportFolder::destination(base, subfolder, description, made), code);
    if (code.isEmpty()) {
        QCOMPARE(made, QDir(scratch.filePath(destination)).absolutePath());
        QVERIFY(QFileInfo(made).isDir());
        // A second export finds it again.
        QString again;
        QCOMPARE(ExportFolder::destination(base, subfolder, description, again), QString());
        QCOMPARE(again, made);
    } else {
        // A refusal makes nothing.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 before);
    }
    if (!reason.isEmpty())
        QVERIFY2(log.all().contains("no sub-folder for") && log.all().contains(reason),
                 qPrintable(log.all()));
}

void TstExportNames::photoFolder()
{
    QTemporaryDir scratch;
    QString folder;
    QCOMPARE(ExportFolder::photoFolder(scratch.path(), folder), QString());
    QCOMPARE(folder, scratch.filePath("DCIM"));
    QVERIFY(QFileInfo(folder).isDir());
    // Made once, then found again.
    QCOMPARE(ExportFolder::photoFolder(scratch.path(), folder), QString());

    QTemporaryDir other;
    QFile file(other.filePath("DCIM"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(ExportFolder::photoFolder(other.path(), folder), QString("CREATE_SUBDIR"));
}

QTEST_GUILESS_MAIN(TstExportNames)

#include "tst_exportnames.moc"
