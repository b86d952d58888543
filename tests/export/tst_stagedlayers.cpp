// Shapefile layers staged for an export: a layer named complete is moved whole or the commit fails
// and moves nothing; a layer that was never written or was discarded does not stop the others.

#include "StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeLayer(const QString& path)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        QFile file(path + extension);
        if (!file.open(QIODevice::WriteOnly) || file.write(extension) <= 0)
            return false;
    }
    return true;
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
        QTest::newRow("complete, its files links") << "kept, written as links" << false << QStringList();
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
            QVERIFY(writeLayer(staged.layerPath("x_tratte")));
            staged.keep("x_tratte");
            const QString layer = staged.layerPath("x_nodi");
            if (nodes == "kept, written as links") {
                // As a writer that followed links put in its way would leave them.
                QVERIFY(writeLayer(dir.filePath("elsewhere")));
                for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
                    QVERIFY(QFile::link(dir.filePath("elsewhere") + extension, layer + extension));
            } else if (nodes != "not written" && nodes != "kept, not written") {
                QVERIFY(writeLayer(layer));
            }
            if (nodes.startsWith("kept"))
                staged.keep("x_nodi");
            if (nodes == "kept, then a file removed")
                QVERIFY(QFile::remove(layer + ".dbf"));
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
