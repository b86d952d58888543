// Two exports into one folder at once, from another process or from another screen of this one:
// the clean-up that starts an export leaves the other export's work folder alone, and both files
// arrive whole.

#include "ExportFixture.h"
#include "export/HoldingChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TstConcurrentExports : public QObject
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

    void otherExportRunning_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("in another process") << true;
        QTest::newRow("on another screen of this process") << false;
    }
    void otherExportRunning()
    {
        QFETCH(bool, otherProcess);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString folder = out.path();
        const QString name = "cv-wo_2020-06-23_14-05-09.kml";

        killedchild::Child child;
        std::unique_ptr<StagedFiles> screen;
        if (otherProcess) {
            QVERIFY(holdingchild::start(child, folder, name));
        } else {
            screen.reset(new StagedFiles(folder));
            QVERIFY(screen->open());
            QFile file(screen->path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(holdingchild::content(name)) > 0);
        }

        // This export, its clean-up first, runs to its end while the other one is half way.
        QCOMPARE(f.model->exportData(0, 0, folder, false, 3857), QString());

        if (otherProcess) {
            QVERIFY(child.send("commit"));
            QVERIFY(child.runToEnd() >= 0);
        } else {
            QVERIFY(screen->commit());
        }
        QFile other(QDir(folder).filePath(name));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), holdingchild::content(name));
        const QStringList files =
            QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.filter(QRegularExpression("^cv-wo_.*\\.kml$")).size(), 2);
    }
};

HOLDINGCHILD_TEST_MAIN(TstConcurrentExports)

#include "tst_concurrentexports.moc"
