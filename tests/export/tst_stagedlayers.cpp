// Shapefile layers staged for an export: a layer named complete is moved whole or the commit fails
// and moves nothing; a layer that was never written or was discarded does not stop the others; a link
// put under a layer's name in the work folder is never written through.

#include "StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeLayer(StagedFiles& staged, const QString& stem)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        QFile file;
        if (!staged.file(stem + extension, file) || file.write(extension) <= 0)
            return false;
    }
    return true;
}

// The work folder of the one export staged in `folder`.
QString workFolder(const QString& folder)
{
    const QStringList found = QDir(folder).entryList({StagedFiles::prefix() + "*"},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

} // namespace

class TstStagedLayers : public QObject
{
    Q_OBJECT

private slots:
    void commit_data()
    {
        QTest::addColumn<QString>("nodes"); // what becomes of the second layer
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QStringList>("files");
        const QStringList segments{"x_tratte.dbf", "x_tratte.prj", "x_tratte.shp", "x_tratte.shx"};
        const QStringList nodes{"x_nodi.dbf", "x_nodi.prj", "x_nodi.shp", "x_nodi.shx"};
        QTest::newRow("complete") << "kept" << true << segments + nodes;
        QTest::newRow("complete, then a file of it removed")
            << "kept, then a file removed" << false << QStringList();
        QTest::newRow("handed out and never written") << "not written" << true << segments;
        QTest::newRow("discarded after a failed write") << "discarded" << true << segments;
        QTest::newRow("named complete without a file written")
            << "kept, not written" << false << QStringList();
        QTest::newRow("complete, links under its names")
            << "kept, links under its names" << false << QStringList();
    }
    void commit()
    {
        QFETCH(QString, nodes);
        QFETCH(bool, committed);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            StagedFiles staged(dir.path());
            QVERIFY(staged.open());
            QVERIFY(writeLayer(staged, "x_tratte"));
            staged.keep("x_tratte");
            const QString work = workFolder(dir.path());
            QVERIFY(!work.isEmpty());
            if (nodes == "kept, links under its names") {
                // Put in the layer's way by whoever may write the work folder: no file of it is made.
                QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
                for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
                    QVERIFY(QFile::link(dir.filePath("elsewhere/x_nodi") + extension,
                                        work + "/x_nodi" + extension));
                QVERIFY(!writeLayer(staged, "x_nodi"));
                QCOMPARE(QDir(dir.filePath("elsewhere")).entryList(QDir::Files), QStringList());
            } else if (nodes != "not written" && nodes != "kept, not written") {
                QVERIFY(writeLayer(staged, "x_nodi"));
            }
            if (nodes.startsWith("kept"))
                staged.keep("x_nodi");
            if (nodes == "kept, then a file removed")
                QVERIFY(QFile::remove(work + "/x_nodi.dbf"));
            if (nodes == "discarded")
                staged.discard("x_nodi");
            QCOMPARE(staged.commit(), committed);
        }
        files.sort();
        QCOMPARE(QDir(dir.path())
                     .entryList({"x_*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 files);
    }
};

QTEST_GUILESS_MAIN(TstStagedLayers)
#include "tst_stagedlayers.moc"
