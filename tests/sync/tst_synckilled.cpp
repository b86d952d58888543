// The synchronisation in a process of its own (sync_child), killed with SIGKILL as each of its 37
// steps starts, on the same surveyed database each time, then run again to its end. The child is told
// the step it will be killed at and begins no later step, so the kill lands in that step however
// slowly it arrives. After the kill the file passes SQLite's integrity check and every edit is still
// there, still waiting unless the server already sent it back; after the full run nothing waits and
// the device holds what the server holds. The runs to the end are made here, on the database the
// killed process left: the child is only needed for what must die.
#include "DeviceFixture.h"
#include "JobRunner.h"
#include "TestLimit.h"

#include <QProcess>
#include <QtTest>

class TstSyncKilled : public QObject
{
    Q_OBJECT

    devices::Fixture f;
    QString surveyed;    // the device's database with its edits, as none of them has been sent
    QStringList edits;   // the surveyed rows, without what only the server sets
    QStringList waiting; // what waits for upload in it
    const QString device = "surveyor";

    QString databaseFile()
    {
        testutils::useTemporaryHome(f.homeOf(device));
        return f.dataFolder() + "/main.db";
    }

    // The device's database as surveyed, and the server as at its start.
    bool restore()
    {
        f.close();
        const QString file = databaseFile();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file + suffix);
        f.server.reset();
        return QFile::copy(surveyed, file);
    }

    // Starts the synchronisation process on the device, to be killed at the step given; false when it
    // could not start.
    bool startChild(QProcess& child, int killedAt)
    {
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(SYNC_CHILD, {f.homeOf(device), f.server.address(), QString::number(killedAt)});
        return child.waitForStarted(testutils::untilTestLimit);
    }

    // Reads the child's lines up to "step <step>"; false when it ended before.
    static bool readUpTo(QProcess& child, int step)
    {
        const QByteArray wanted = "step " + QByteArray::number(step);
        for (;;) {
            while (child.canReadLine()) {
                if (child.readLine().trimmed() == wanted)
                    return true;
            }
            if (child.state() == QProcess::NotRunning)
                return false;
            child.waitForReadyRead(testutils::untilTestLimit);
        }
    }

    // Opens the device the killed process left and checks what must hold whenever it stops.
    void checkDevice()
    {
        QVERIFY(f.use(device));
        QCOMPARE(f.scalar("pragma integrity_check").toString(), QString("ok"));
        const QStringList held = f.survey(devices::serverColumns);
        QVERIFY2(held == edits, qPrintable(devices::difference(held, edits)));
        for (const QString& row : f.pending())
            QVERIFY2(waiting.contains(row), qPrintable(row));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.start());
        // The device holds the server's project, then surveys: a node changed, a new node and segment
        // with a photo record, a segment and a node deleted.
        QVERIFY(f.use(device));
        const jobs::Run first = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(first.finished && f.services->getSyncCanGo());
        QVERIFY(f.model->setMetadata("last_role", "REV")); // a reviewer may delete the server's rows
        QVERIFY(f.renameNode("ab_N1", "Pozzetto 1 rifatto", 3));
        QString segment;
        const QString node = f.newNodeAndSegment("ab_N1", 845010.5, 5565020.25, "nuova", segment);
        QVERIFY(!node.isEmpty());
        QCOMPARE(f.model->deleteSegment(f.model->getNttId(1, "ab_S1")), QString("OK"));
        QCOMPARE(f.model->deleteNode(f.model->getNttId(0, "ab_N2")), QString("OK"));
        QVERIFY(f.model->saveNodePhoto("", node, f.takePhoto(device, "IMG_1.jpg", 'a'), "", 45.1, 9.2, 3.5,
                                       512.25, 4, 0.1, -0.2, 9.8, 271.5, 0, "", "", "", 21, 22, 23, 12.5));
        edits = f.survey(devices::serverColumns);
        waiting = f.pending();
        QVERIFY(waiting.size() >= 6);
        f.close();
        surveyed = f.home.filePath("surveyed.db");
        QVERIFY(QFile::copy(databaseFile(), surveyed));
    }
    void cleanupTestCase()
    {
        f.close();
        f.stop();
    }

    void killedAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        for (int step = 0; step < 37; ++step)
            QTest::newRow(qPrintable(QString("killed as step %1 starts").arg(step))) << step;
    }
    void killedAtEachStep()
    {
        QFETCH(int, step);
        QVERIFY(restore());

        QProcess killed;
        QVERIFY(startChild(killed, step));
        QVERIFY2(readUpTo(killed, step), killed.readAllStandardError().right(2000).constData());
        killed.kill();
        QVERIFY(killed.waitForFinished(testutils::untilTestLimit));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        // The kill landed in its step: no later step had begun.
        QCOMPARE(killed.readAllStandardOutput(), QByteArray());
        checkDevice();
        if (QTest::currentTestFailed())
            return;
        // Until the server's copies come back (from step 21 on), every edit waits for upload.
        if (step <= 20)
            QCOMPARE(f.pending(), waiting);

        // A later synchronisation, in this process, completes; the device then holds the server's rows.
        const jobs::Run run = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(run.finished);
        QVERIFY2(f.services->getSyncCanGo(), qPrintable(run.texts.join(", ")));
        QCOMPARE(f.scalar("pragma integrity_check").toString(), QString("ok"));
        const QStringList held = f.survey(devices::serverColumns);
        QVERIFY2(held == edits, qPrintable(devices::difference(held, edits)));
        QCOMPARE(f.pending(), QStringList());
        QCOMPARE(f.model->getMetadata("dt_sync"), devices::Fixture::storedTime(f.server.clock()));
        const QStringList synced = f.survey(devices::localColumns);
        const QStringList server = f.serverSurvey();
        QVERIFY2(synced == server, qPrintable(devices::difference(synced, server)));
    }
};

QTEST_GUILESS_MAIN(TstSyncKilled)
#include "tst_synckilled.moc"
