// Exports into a folder whose file system serves no locks (a network folder without its lock
// service): the lock only protects the clean-up, so every format is written as anywhere else, and a
// work folder that could not be held is never taken for a leftover.

#include "ExportFixture.h"
#include "StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstExportsNoLocks : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp());
        QVERIFY(exportfixture::fill(f));
    }
    void cleanupTestCase() { f.tearDown(); }
    void cleanup() { qunsetenv("KPX_NO_LOCKS_UNDER"); }

    void exportWithoutLocks_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QStringList>("suffixes");
        QTest::newRow("KML") << 0 << QStringList{".kml"};
        QTest::newRow("shapefiles") << 1
                                    << QStringList{"_nodi.shp", "_nodi.dbf", "_tratte.shp", "_nodi_foto.shp",
                                                   "_tratte_foto.shp"};
        QTest::newRow("passability workbook") << 3 << QStringList{"_certperv.xlsx"};
    }
    void exportWithoutLocks()
    {
        QFETCH(int, formato);
        QFETCH(QStringList, suffixes);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        qputenv("KPX_NO_LOCKS_UNDER", QFile::encodeName(out.path()));

        // Another screen of this process half way through its export: its work folder cannot be held.
        StagedFiles running(out.path());
        QVERIFY(running.open());
        QFile half(running.path("running.kml"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        QVERIFY(half.write("<kml/>\n") > 0);
        half.close();
        const QStringList workFolders =
            QDir(out.path()).entryList({StagedFiles::prefix() + "*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(workFolders.size(), 1);
        // Unmarked: no lock could be taken on a marker.
        QCOMPARE(QDir(out.filePath(workFolders.first())).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"running.kml"});

        QCOMPARE(f.model->exportData(formato, 0, out.path(), false, 3857), QString());

        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        for (const QString& suffix : suffixes)
            QVERIFY2(files.filter(QRegularExpression(QRegularExpression::escape(suffix) + "$")).size() == 1,
                     qPrintable(suffix + " in " + files.join(",")));
        // The clean-up before the export left the unmarked folder alone, and it commits as usual.
        QVERIFY(running.commit());
        QVERIFY(QFile::exists(out.filePath("running.kml")));
        QCOMPARE(QDir(out.path()).entryList({StagedFiles::prefix() + "*"}, QDir::Dirs | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TstExportsNoLocks)

#include "tst_exportsnolocks.moc"
