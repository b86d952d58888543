// Names and folders of the exports: file names made safe from data, photo names, the base name, and
// the destination folder with its project sub-folder and photo folder.

#include "ExportFolder.h"
#include "ExportNames.h"
#include "TestUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstExportNames : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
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
}

void TstExportNames::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(ExportNames::safeFileName(name), safe);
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
    QTest::newRow("the folder itself") << "" << false << "Rilievo"
                                       << ""
                                       << "";
    QTest::newRow("project sub-folder") << "" << true << "Rilievo zona nord 12"
                                        << ""
                                        << "Rilievo_zona_nord_12";
    QTest::newRow("existing sub-folder reused") << "" << true << "esiste"
                                                << ""
                                                << "esiste";
    QTest::newRow("no project") << "" << true << "Non definito"
                                << ""
                                << "Non_definito";
    QTest::newRow("description with a path") << "" << true << "../fuori"
                                             << ""
                                             << ".._fuori";
    QTest::newRow("missing folder") << "-" << true << "Rilievo"
                                    << "OUT_NOT_EXIST"
                                    << "";
    QTest::newRow("folder is a file") << "file.txt" << false << "Rilievo"
                                      << "OUT_NOT_EXIST"
                                      << "";
    QTest::newRow("sub-folder name taken by a file") << "" << true << "file.txt"
                                                     << "CREATE_SUBDIR"
                                                     << "";
    QTest::newRow("sub-folder name refused") << "" << true << ".."
                                             << "CREATE_SUBDIR"
                                             << "";
}

void TstExportNames::destination()
{
    QFETCH(QString, folder);
    QFETCH(bool, subfolder);
    QFETCH(QString, description);
    QFETCH(QString, code);
    QFETCH(QString, destination);
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("esiste"));
    QFile file(scratch.filePath("file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString base = folder == "-" ? scratch.filePath("manca") : scratch.filePath(folder);
    const QStringList before = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString made;
    QCOMPARE(ExportFolder::destination(base, subfolder, description, made), code);
    if (code.isEmpty()) {
        QCOMPARE(made, QDir(scratch.filePath(destination)).absolutePath());
        QVERIFY(QFileInfo(made).isDir());
    } else {
        // A refusal makes nothing.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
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
