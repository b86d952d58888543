// Every screen that runs a job of the service, inside the real root window against the test project
// server over TLS: while a step runs (the server holds its reply) the screen cannot be left, neither
// with the back button nor from the drawer, and the job then runs to its end. The export page's photo
// job besides: refused while another job's step runs, and not ended by that other step.

#include "HttpClient.h"
#include "ScreenDriver.h"
#include "ShapefileParts.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestServer.h"

#include <QtTest>
#include <memory>

using testutils::ScreenDriver;
using testutils::Shell;

namespace {

// A reply the server holds long enough for the test to act meanwhile, with a wide margin for a
// loaded machine.
QJsonObject late(const QJsonObject& json)
{
    return QJsonObject{{"delay", 8}, {"json", json}};
}

} // namespace

class TstJobScreens : public QObject
{
    Q_OBJECT

    enum Job
    {
        Synchronisation,
        Backup,
        BackupSend,
        ProjectDownload,
        ProjectLoad,
        PlanLoad
    };

    QTemporaryDir home;
    QTemporaryDir files;
    // The synchronisation's project, and the administrator's regions, groups and projects.
    testutils::TestServer syncServer;
    testutils::TestServer adminServer;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<ScreenDriver> ui;
    // The test holds the store: released however the test ends, so that the step waiting for it ends.
    bool storeHeld = false;

    void releaseStore()
    {
        if (storeHeld)
            shell->model->unlockDb();
        storeHeld = false;
    }

    static bool onAdminServer(Job job) { return job == ProjectLoad || job == PlanLoad; }

    // The shell with a seed and, on the synchronisation server, its writable project 57.
    bool start(bool admin)
    {
        testutils::TestServer& server = admin ? adminServer : syncServer;
        if (!server.trustForCurl(HttpClient::caBundleFile()))
            return false;
        shell = std::make_unique<Shell>(server.address());
        ui = std::make_unique<ScreenDriver>(*shell);
        if (!shell->openDb() || !shell->model->setSeed("ab"))
            return false;
        if (!admin &&
            !shell->exec("insert into net_reference(pkid,code,descr,dt_load,workmode,status,editmode) "
                         "values(57,'PRJ57','Via Roma','2024-01-05 08:00:00',4,0,0)"))
            return false;
        return shell->load();
    }

    bool push(const QString& file, const QString& name)
    {
        shell->call("pushStackView", {file});
        return ui->waitForScreen(name);
    }

    // A folder of shapefile parts, made at its first use.
    QString folderWith(const QString& name, const QStringList& parts)
    {
        const QString path = files.filePath(name);
        return QDir(path).exists() || testutils::makeShapefileParts(path, parts) ? path : QString();
    }

    void setText(const QString& name, const QString& text)
    {
        ScreenDriver::findNamed(shell->current(), name)->setProperty("text", text);
    }

    // Opens the job's screen and starts the job with one of its steps held by the server. The screen's
    // name and the label that shows the job's texts come back.
    bool startHeld(Job job, QString& screen, QString& label)
    {
        label = "statusLabel";
        switch (job) {
        case Synchronisation:
            screen = "syncForm";
            if (!push("SyncForm.qml", screen))
                return false;
            // A writable project is synchronised once its state is set.
            ui->click("rowStateButton");
            if (!ui->waitForScreen("projectEditForm"))
                return false;
            ui->click("rowInProgressButton");
            if (!ui->waitForScreen(screen))
                return false;
            // The lookup tables' dates, asked by the first step.
            syncServer.setReply("decoUpdates", late({{"tables", QJsonArray()}}), {}, 1);
            ui->click("rowSyncButton");
            return true;
        case Backup:
            screen = "syncBackup";
            if (!push("kelto/SyncBackup.qml", screen))
                return false;
            // The copy waits for the store, which the test holds: nothing else here needs it meanwhile.
            shell->model->lockDb("test");
            storeHeld = true;
            ui->click("rowBackupButton");
            return true;
        case BackupSend:
            screen = "syncBackupSend";
            if (!shell->model->backupDb() || !push("kelto/SyncBackupSend.qml", screen))
                return false;
            syncServer.setReply("doBackup", late({{"status", "ok"}}), {}, 1);
            ui->click("rowSendButton");
            // The backup's upload is the job's second step.
            return QTest::qWaitFor([&] { return ui->text(label) == "Invio file 1"; },
                                   testutils::untilTestLimit);
        case ProjectDownload:
            screen = "projectDownloadForm";
            if (!push("ProjectDownloadForm.qml", screen))
                return false;
            // The page asked for the lookup tables' dates when it opened; the first step asks again.
            syncServer.setReply("decoUpdates", late({{"tables", QJsonArray()}}), {}, 1);
            ui->click("btnDownload");
            return true;
        case ProjectLoad: {
            screen = "projectLoadForm";
            label = "loadLabel";
            const QString folder =
                folderWith("Comune di Prova", {"ebw_location.shp", "ebw_location.dbf", "ebw_location.shx",
                                               "ebw_route.shp", "ebw_route.dbf", "ebw_route.shx"});
            if (folder.isEmpty() || !push("ProjectLoadForm.qml", screen))
                return false;
            setText("fieldFolder", folder);
            ui->click("rowCheckButton");
            ui->closeMessage();
            ui->choose("boxGroup", "Squadra nord");
            adminServer.setReply("initNet", late({{"id", "L5"}}), {}, 1);
            ui->click("rowLoadButton");
            return true;
        }
        case PlanLoad: {
            screen = "projectLoadPniForm";
            label = "loadLabel";
            const QString folder =
                folderWith("grafo", {"ebw_grafo.shp", "ebw_grafo.dbf", "ebw_grafo.shx", "planimetria.shp",
                                     "planimetria.dbf", "planimetria.shx"});
            shell->model->setCurrentNetProjectToManage(12);
            if (folder.isEmpty() || !push("ProjectLoadPNIForm.qml", screen))
                return false;
            setText("fieldFolder", folder);
            ui->click("rowCheckButton");
            adminServer.setReply("initPni", late({{"pk", 1}}), {}, 1);
            ui->click("rowLoadButton");
            return true;
        }
        }
        return false;
    }

    // Leaving is refused with the message, and the screen stays.
    void leavingRefused(const QString& screen, int depth)
    {
        QVERIFY(ui->messageShown());
        QCOMPARE(ui->messageTitle(), QString("Lavorazione"));
        QCOMPARE(ui->messageText(), QString("Impossibile continuare\nOperazione in corso, attendi la fine"));
        ui->closeMessage();
        QCOMPARE(ui->currentName(), screen);
        QCOMPARE(shell->depth(), depth);
    }

    // The user tries to leave the screen while its job's step runs: with the back button, then with
    // the drawer's "Menù principale". Both are refused, and the step was still running throughout.
    void tryLeaving(const QString& screen)
    {
        const int depth = shell->depth();
        QVERIFY(shell->services->isStepRunning());
        shell->click(shell->item("backButton"));
        leavingRefused(screen, depth);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(shell->find("drawer"), "open"));
        QTRY_VERIFY_WITH_TIMEOUT(shell->find("drawer")->property("opened").toBool(),
                                 testutils::untilTestLimit);
        shell->click(shell->item("drawerMainMenu"));
        leavingRefused(screen, depth);
        if (!QTest::currentTestFailed())
            QVERIFY(shell->services->isStepRunning());
    }

    // Once the job has ended the screen can be left.
    void leave()
    {
        const int depth = shell->depth();
        shell->click(shell->item("backButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), depth - 1, testutils::untilTestLimit);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void screenStaysWhileAStepRuns_data();
    void screenStaysWhileAStepRuns();
    void photoExport();
};

void TstJobScreens::initTestCase()
{
    QVERIFY(home.isValid());
    QVERIFY(files.isValid());
    testutils::prepareShellProcess(home.path());
    QVERIFY(syncServer.start("server.json"));
    QVERIFY(adminServer.start("admin.json"));
    // One authority each: the Qt client trusts both.
    syncServer.trustForQt();
    adminServer.trustForQt();
}

void TstJobScreens::init()
{
    syncServer.reset();
    adminServer.reset();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
}

void TstJobScreens::cleanup()
{
    releaseStore();
    ui.reset();
    shell.reset();
}

void TstJobScreens::cleanupTestCase()
{
    syncServer.stop();
    adminServer.stop();
    HttpClient::globalCleanup();
}

void TstJobScreens::screenStaysWhileAStepRuns_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("end"); // what the screen shows once the job has ended

    QTest::newRow("synchronisation") << int(Synchronisation) << "Completato con successo";
    QTest::newRow("backup") << int(Backup) << "Completato con successo";
    QTest::newRow("backup send") << int(BackupSend) << "Completato con successo";
    QTest::newRow("project download") << int(ProjectDownload) << "Completato con successo";
    QTest::newRow("project load") << int(ProjectLoad) << "Fine";
    QTest::newRow("network-plan load") << int(PlanLoad) << "Fine";
}

void TstJobScreens::screenStaysWhileAStepRuns()
{
    QFETCH(int, job);
    QFETCH(QString, end);
    QVERIFY(start(onAdminServer(Job(job))));
    QString screen;
    QString label;
    QVERIFY(startHeld(Job(job), screen, label));
    tryLeaving(screen);
    if (QTest::currentTestFailed())
        return;

    releaseStore();
    QTRY_COMPARE_WITH_TIMEOUT(ui->text(label), end, testutils::untilTestLimit);
    QVERIFY(!shell->services->isStepRunning());
    if (job == Backup) {
        // The backup tells where its file went.
        QVERIFY(ui->messageShown());
        ui->closeMessage();
    }
    leave();
}

// The export page's photo job. Another job's step runs (a project download's first step, whose end
// comes with the same signal as the photo job's steps): the photo job is refused at once and says so,
// and that step's end leaves the page as it is. Then, on its own, it runs with its first step held,
// and the page cannot be left meanwhile. The page holds a whole folder dialog, slow to walk through:
// its controls are looked up once, among its object children.
void TstJobScreens::photoExport()
{
    QVERIFY(start(false));
    QVERIFY(push("StatisticsDownloadForm.qml", "statisticsDownloadForm"));
    const auto control = [&](const char* name) {
        auto* item = shell->current()->findChild<QQuickItem*>(name);
        if (!item)
            qWarning() << "no control" << name;
        return item;
    };
    QQuickItem* outcome = control("outcomeLabel");
    QQuickItem* startButton = control("startButton");
    QQuickItem* busy = control("busyIndicator");
    QQuickItem* progress = control("progressBar");
    QQuickItem* folderField = control("folderField");
    QQuickItem* subdirCheck = control("subdirCheck");
    QQuickItem* formatBox = control("formatBox");
    QVERIFY(outcome && startButton && busy && progress && folderField && subdirCheck && formatBox);
    const QString folder = files.filePath("export");
    QVERIFY(QDir().mkpath(folder));
    folderField->setProperty("text", QUrl::fromLocalFile(folder).toString());
    subdirCheck->setProperty("checked", false);
    formatBox->setProperty("currentIndex", 2); // "FOTO JPG (progetto scaricato)"

    syncServer.setReply("decoUpdates", late({{"tables", QJsonArray()}}), {}, 1);
    QSignalSpy next(shell->services.get(), &DizServices::downloadNext);
    QVERIFY(shell->services->downloadDo(0));
    shell->click(startButton);
    QCOMPARE(outcome->property("text").toString(), QString("Errore download, riprovare"));
    QVERIFY(!busy->property("running").toBool());
    QVERIFY(startButton->isEnabled());
    // All of this while the other step was still held.
    QVERIFY(shell->services->isStepRunning());
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, testutils::untilTestLimit);
    QCOMPARE(outcome->property("text").toString(), QString("Errore download, riprovare"));
    QVERIFY(!busy->property("running").toBool());
    QCOMPARE(progress->property("value").toInt(), 0);

    // On its own: the rescue list, asked by the first step, comes late.
    syncServer.setReply("rescue", late({{"rows", QJsonArray()}}), {}, 1);
    shell->click(startButton);
    QVERIFY(busy->property("running").toBool());
    tryLeaving("statisticsDownloadForm");
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(outcome->property("text").toString(), QString("Completato con successo"),
                              testutils::untilTestLimit);
    QVERIFY(!busy->property("running").toBool());
    leave();
}

QTEST_MAIN(TstJobScreens)
#include "tst_jobscreens.moc"
