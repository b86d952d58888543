// Exports on a system without /proc mounted, where no path reaches a work folder through its handle
// and the writers are given names: into a folder nobody else may write they go as anywhere else; into
// one that others may write, where a name could be pointed elsewhere between two steps, nothing is
// written and a log line says why.

#include "ExportFixture.h"
#include "LogCapture.h"
#include "OpenedEntry.h"
#include "StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TstExportsNoProc : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;

private slots:
    void initTestCase()
    {
        QVERIFY(!OpenedEntry::reachesThroughHandles());
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanupTestCase() { f.tearDown(); }

    void exportWithoutProc_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("mode"); // of the export folder
        const struct
        {
            const char* name;
            int formato;
            const char* suffix;
        } formats[] = {{"KML", 0, ".kml"},
                       {"shapefiles", 1, "_nodi.shp"},
                       {"passability workbook", 3, "_certperv.xlsx"}};
        for (const auto& format : formats) {
            QTest::newRow(qPrintable(QString(format.name) + ", a folder of this user's alone"))
                << format.formato << format.suffix << 0700;
            QTest::newRow(qPrintable(QString(format.name) + ", a folder others may write"))
                << format.formato << format.suffix << 0777;
            QTest::newRow(qPrintable(QString(format.name) + ", a shared folder with the sticky bit"))
                << format.formato << format.suffix << 01777;
        }
    }
    void exportWithoutProc()
    {
        QFETCH(int, formato);
        QFETCH(QString, suffix);
        QFETCH(int, mode);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QVERIFY(::chmod(QFile::encodeName(out.path()).constData(), mode_t(mode)) == 0);
        testutils::LogCapture log;

        const QString result = f.model->exportData(formato, 0, out.path(), false, 3857);

        const QStringList files =
            QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (mode == 0700) {
            QCOMPARE(result, QString());
            QVERIFY2(files.filter(QRegularExpression(QRegularExpression::escape(suffix) + "$")).size() == 1,
                     qPrintable(files.join(",")));
        } else {
            QVERIFY(!result.isEmpty());
            QVERIFY2(log.all().contains("others may write this folder and /proc is not mounted"),
                     qPrintable(log.all()));
            QCOMPARE(files, QStringList());
        }
        QCOMPARE(files.filter(StagedFiles::prefix()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstExportsNoProc)

#include "tst_exportsnoproc.moc"
