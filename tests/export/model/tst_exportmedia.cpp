// Exports onto file systems whose mount decides every mode and owner, as on sticks, camera cards and
// Windows disks: exFAT (umask=022 and umask=000), NTFS through ntfs-3g and FAT32 through fusefat, each
// mounted by root and written by an ordinary user who sees the mount as their own. Every export
// succeeds with its files, read back, twice into the same folder, with or without the project's
// sub-folder, and leaves no work folder behind; the work folder of an export killed there is removed by
// the next export. On NTFS mounted with windows_names, the project's sub-folder is made whatever the
// description.

#include "ExportFixture.h"
#include "FuseMounts.h"
#include "OrdinaryUser.h"
#include "TestLimit.h"
#include "export/ExportReaders.h"
#include "export/HoldingChild.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

using fusemounts::Kind;

// The child: two exports of the database in the home folder given into the folder given; 0 when both
// answered success.
int exportChild(const QString& home, int format, const QString& folder, bool subfolder)
{
    testutils::useHomeAsTheApplication(home);
    VivIvodo model("VINDO");
    if (!model.openDb())
        return 3;
    for (int run = 0; run < 2; ++run) {
        const QString result = model.exportData(format, 0, folder, subfolder, 3857);
        if (!result.isEmpty()) {
            std::fprintf(stderr, "export %d answered %s\n", run + 1, qPrintable(result));
            return 1;
        }
    }
    return 0;
}

// This test program's child run as an ordinary user.
void startAsOrdinaryUser(QProcess& process, const QStringList& args)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    testutils::startAsOrdinaryUser(process, QCoreApplication::applicationFilePath(),
                                   QStringList("--child") + args);
}

QStringList entries(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The work folders, and anything else an export leaves under its prefix, in `folder`.
QStringList workEntries(const QString& folder)
{
    return entries(folder, QDir::AllEntries)
        .filter(QRegularExpression("^" + QRegularExpression::escape(StagedFiles::prefix())));
}

// Why the file `name` of an export in `folder` does not read back as whole; empty when it does.
QString unreadable(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    if (name.endsWith(".kml")) {
        QString errors;
        if (!exporttest::wellFormedXml(path, &errors))
            return name + ": " + errors;
        const auto layers = exporttest::ogrLayers(path, &errors);
        return layers.value("Nodi").features.size() == 3 ? QString()
                                                         : name + ": nodes not read back " + errors;
    }
    if (name.endsWith("_nodi.shp"))
        return exporttest::featureCount(path) == 3 ? QString() : name + ": nodes not read back";
    if (name.endsWith(".xlsx")) {
        QString errors;
        return exporttest::readXlsx(path, &errors).isEmpty() ? name + ": " + errors : QString();
    }
    return QString();
}

} // namespace

class TstExportMedia : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    // The file system mounted now, one kind at a time, for the rows of that kind.
    std::unique_ptr<QTemporaryDir> volumeWork;
    std::unique_ptr<fusemounts::Mount> volume;
    int volumeKind = -1;
    int folders = 0;

    // A new folder on a file system of `kind`, made by root; empty, with `why`, when there is none.
    QString newFolderOn(Kind kind, QString* why)
    {
        if (volumeKind != int(kind)) {
            volume.reset();
            volumeWork.reset(new QTemporaryDir);
            volume.reset(new fusemounts::Mount);
            volumeKind = -1;
            if (!volumeWork->isValid() || !volume->mount(kind, volumeWork->path(), why))
                return QString();
            volumeKind = int(kind);
        }
        const QString folder = QDir(volume->path()).filePath(QString::number(++folders));
        if (!QDir().mkpath(folder)) {
            *why = "no folder can be made on " + fusemounts::name(kind);
            return QString();
        }
        return folder;
    }

    // Runs the child with `args` as an ordinary user to its end: its exit code, -1 when it did not end;
    // `log` gets what it wrote.
    static int runAsOrdinaryUser(const QStringList& args, QString& log)
    {
        QProcess child;
        startAsOrdinaryUser(child, args);
        const bool ended = child.waitForFinished(testutils::untilTestLimit);
        log = QString::fromLocal8Bit(child.readAllStandardError());
        return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        // Nothing of this test runs where none of these file systems can be mounted, nor where no
        // ordinary user can be had: the whole of it is skipped, with the reason.
        QString why =
            fusemounts::noneMountable({Kind::ExfatUmask022, Kind::ExfatUmask000, Kind::Ntfs, Kind::Fat32});
        if (why.isEmpty())
            why = testutils::noOrdinaryUser();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
        QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));
    }
    void cleanupTestCase()
    {
        volume.reset();
        volumeWork.reset();
        f.tearDown();
    }

    // One function for each file system, so that each can be a run of its own beside the others (see
    // the CMakeLists.txt); it is mounted once for all its rows. First, on the file system the rows of the
    // next test use.
    void killedExportOnMedia();
    void exportOnExfatUmask022_data() { exportRows(Kind::ExfatUmask022); }
    void exportOnExfatUmask022() { exportOn(Kind::ExfatUmask022); }
    void exportOnExfatUmask000_data() { exportRows(Kind::ExfatUmask000); }
    void exportOnExfatUmask000() { exportOn(Kind::ExfatUmask000); }
    void exportOnNtfs_data() { exportRows(Kind::Ntfs); }
    void exportOnNtfs() { exportOn(Kind::Ntfs); }
    void exportOnFat32_data() { exportRows(Kind::Fat32); }
    void exportOnFat32() { exportOn(Kind::Fat32); }
    void projectSubfolderOnWindowsNames_data();
    void projectSubfolderOnWindowsNames();

private:
    static void exportRows(Kind kind);
    void exportOn(Kind kind);
};

// Each format, with and without the project's sub-folder.
void TstExportMedia::exportRows(Kind kind)
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("subfolder");
    for (const auto& format : exportfixture::fileFormats()) {
        // fusefat itself fails on workbooks and on larger shapefile tables.
        if (kind == Kind::Fat32 && format.format != 0)
            continue;
        for (bool subfolder : {false, true}) {
            // Nor does it take the project's name for a sub-folder: it makes no name beyond ASCII.
            if (kind == Kind::Fat32 && subfolder)
                continue;
            QTest::newRow(qPrintable(QString("%1, %2%3")
                                         .arg(fusemounts::name(kind), format.name,
                                              subfolder ? ", in the project's sub-folder" : "")))
                << format.format << subfolder;
        }
    }
}

void TstExportMedia::exportOn(Kind kind)
{
    QFETCH(int, format);
    QFETCH(bool, subfolder);
    QString why;
    const QString folder = newFolderOn(kind, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));

    QString log;
    const int exitCode = runAsOrdinaryUser(
        {"export", f.home.path(), QString::number(format), folder, subfolder ? "1" : "0"}, log);

    // The project's sub-folder, when the export makes one: the folder's only folder.
    const QStringList made = entries(folder, QDir::Dirs);
    const QString destination = subfolder && made.size() == 1 ? QDir(folder).filePath(made.first()) : folder;
    const QStringList left = workEntries(folder) + (subfolder ? workEntries(destination) : QStringList());
    QVERIFY2(
        exitCode == 0 && left.isEmpty(),
        qPrintable(
            QString("exit %1, %2 work folders left: %3").arg(exitCode).arg(left.size()).arg(log.left(2000))));
    QCOMPARE(made.size(), subfolder ? 1 : 0);
    // Each export's files, whole: two sets, the second under names of its own when it came in the same
    // second.
    QMap<QString, QStringList> byExport;
    for (const QString& name : entries(destination, QDir::AllEntries)) {
        const QRegularExpressionMatch base = exportfixture::baseName().match(name);
        QVERIFY2(base.hasMatch(), qPrintable(name));
        byExport[base.captured()] << name.mid(base.capturedLength());
    }
    QVERIFY2(byExport.size() == 2, qPrintable(byExport.keys().join(',')));
    for (auto it = byExport.begin(); it != byExport.end(); ++it) {
        it.value().sort();
        QCOMPARE(it.value(), exportfixture::expectedParts(format));
        for (const QString& part : it.value()) {
            const QString problem = unreadable(destination, it.key() + part);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
}

// NTFS as desktops mount it refuses every name that Windows cannot hold: the project's sub-folder is
// made there and found again by the second export, whatever the description.
void TstExportMedia::projectSubfolderOnWindowsNames_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("subfolder"); // empty: cut to 255 bytes
    QTest::newRow("description ending in a dot") << "Lavori Telecom S.p.A."
                                                 << "Lavori_Telecom_S.p.A";
    QTest::newRow("description that is a device name") << "con"
                                                       << "con_";
    QTest::newRow("device name with two extensions") << "Com1.tar.gz"
                                                     << "Com1_.tar.gz";
    QTest::newRow("description of 300 bytes") << "Rilievo " + QString(292, 'x') << "";
}

void TstExportMedia::projectSubfolderOnWindowsNames()
{
    QFETCH(QString, description);
    QFETCH(QString, subfolder);
    QString why;
    const QString folder = newFolderOn(Kind::NtfsWindowsNames, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(f.exec("update net_reference set descr=?", {description}));
    QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));

    QString log;
    const int exitCode = runAsOrdinaryUser({"export", f.home.path(), "0", folder, "1"}, log);

    QVERIFY(f.exec("update net_reference set descr='Rilievo & <Città> nord'"));
    QVERIFY(f.exec("pragma wal_checkpoint(truncate)"));
    QVERIFY2(exitCode == 0, qPrintable(QString("exit %1: %2").arg(exitCode).arg(log.left(2000))));
    const QStringList made = entries(folder, QDir::AllEntries);
    QCOMPARE(made.size(), 1);
    if (!subfolder.isEmpty())
        QCOMPARE(made.first(), subfolder);
    else
        QVERIFY2(made.first().startsWith("Rilievo_xxx") && made.first().toUtf8().size() <= 255,
                 qPrintable(made.first()));
    const QString destination = QDir(folder).filePath(made.first());
    const QStringList kml = entries(destination, QDir::AllEntries);
    QVERIFY2(kml.size() == 1 || kml.size() == 2, qPrintable(kml.join(',')));
    for (const QString& name : kml) {
        QVERIFY2(exportfixture::baseName().match(name).hasMatch() && name.endsWith(".kml"), qPrintable(name));
        const QString problem = unreadable(destination, name);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// An export killed half way on exFAT leaves its work folder; the next export there removes it.
void TstExportMedia::killedExportOnMedia()
{
    QString why;
    const QString folder = newFolderOn(Kind::ExfatUmask022, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    {
        QProcess holding;
        startAsOrdinaryUser(holding, {"hold", folder, "cv-wo_2020-06-23_14-05-09.kml"});
        QVERIFY(holding.waitForStarted(testutils::untilTestLimit));
        QByteArray said;
        while (!said.contains("holding\n") && holding.waitForReadyRead(testutils::untilTestLimit))
            said += holding.readAllStandardOutput();
        QVERIFY2(said.contains("holding\n"),
                 qPrintable(QString::fromLocal8Bit(holding.readAllStandardError())));
        holding.kill();
        QVERIFY(holding.waitForFinished(testutils::untilTestLimit));
    }
    const QStringList left = workEntries(folder);
    QCOMPARE(left.size(), 1);
    QCOMPARE(entries(QDir(folder).filePath(left.first()), QDir::Files),
             (QStringList{".vindo-export", "cv-wo_2020-06-23_14-05-09.kml"}));

    QString log;
    const int exitCode = runAsOrdinaryUser({"export", f.home.path(), "0", folder, "0"}, log);

    QVERIFY2(exitCode == 0, qPrintable(QString("exit %1: %2").arg(exitCode).arg(log)));
    QVERIFY2(workEntries(folder).isEmpty(), qPrintable(workEntries(folder).join(',') + ": " + log));
    const QStringList kml = entries(folder, QDir::Files).filter(exportfixture::baseName());
    QVERIFY2(kml.size() == 2, qPrintable(kml.join(',')));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (killedchild::isChild(argc, argv)) {
        if (argc == 7 && qstrcmp(argv[2], "export") == 0)
            return exportChild(QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt(),
                               QString::fromLocal8Bit(argv[5]), qstrcmp(argv[6], "1") == 0);
        int exitCode = 2;
        holdingchild::runAsChild(argc, argv, exitCode);
        return exitCode;
    }
    TstExportMedia test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportmedia.moc"
