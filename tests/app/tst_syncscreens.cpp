// The synchronisation, backup, backup send and project download screens inside the real root window,
// driving the real jobs of the service against the test project server over TLS: the progress texts
// in order and the result, the start checks, failures that leave the local changes pending, and a
// screen that cannot be left while its job runs.

#include "HttpClient.h"
#include "JobStepTexts.h"
#include "ScreenDriver.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QtTest>
#include <memory>

using testutils::ScreenDriver;
using testutils::Shell;

using testutils::syncTexts;

using testutils::downloadTexts;

namespace {

// GeoJSON geometry shared by the node of localNode() and the photo of photoUpload(). It lies
// inside the box 845100..845101 by 5565100..5565101 that localNode() stores beside it, so the two
// must be changed together. localNode() puts the text between single quotes in its SQL, so it must
// hold no single quote.
const char* const point = "{\"type\":\"Point\",\"coordinates\":[845100.5,5565100.5]}";

// Every text a QML control shows, in order, while the control lives.
class TextLog : public QObject
{
    Q_OBJECT
public:
    // The text already on the control is not logged, just the changes after this point. Tests
    // therefore build the log right before the click that starts a job, or its first texts would
    // be missed.
    explicit TextLog(QObject* control) : control(control)
    {
        // The notify signal is looked up at run time from the property name, which needs a slot
        // known to the meta-object system: hence Q_OBJECT here and the moc include that ends the
        // file.
        QQmlProperty(control, "text").connectNotifySignal(this, SLOT(changed()));
    }
    // One entry per change notification, oldest first, which lets a test compare the whole
    // sequence of a job and not just its last text.
    QStringList texts;

private slots:
    void changed()
    {
        // The signal carries no text, so the property is read again here. The guard covers a
        // control that has already been destroyed.
        if (control)
            texts << control->property("text").toString();
    }

private:
    // Not owned: the control belongs to its screen, and the pointer turns null when the screen
    // deletes it.
    QPointer<QObject> control;
};

} // namespace

// Runs each scenario in the same order: start() builds a fresh shell with the wanted project,
// localNode() may add an edit to send, the screen is reached by pushScreen() or through the home
// screen, and a row button starts the job. finished() then waits for the end, and the test
// compares the logged texts, the progress bar, the database rows and the requests the server
// recorded. The server lives for the whole run and is reset before each row; shell and driver live
// for one row.
class TstSyncScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Holds the photo file of photoUpload(). init() does not empty it; both rows write the same
    // name, and opening for writing truncates the older file.
    QTemporaryDir files;
    testutils::TestServer server;
    // Declared before the driver, which is built on a reference to it: members are destroyed in
    // reverse order, so the driver goes first.
    std::unique_ptr<Shell> shell;
    std::unique_ptr<ScreenDriver> ui;

    // What the device holds before the test. Data tables carry it as an int, and refusedStarts()
    // casts it back.
    enum Project
    {
        NoProject,
        Writable,
        ReadOnly,
        Other
    };

    // The shell on a database with a seed, talking to the test server; the device's project is the
    // server's project 57, editable or read-only, another one (12), or there is none.
    bool start(Project project = Writable)
    {
        shell = std::make_unique<Shell>(server.address());
        ui = std::make_unique<ScreenDriver>(*shell);
        // The database has to be open before the seed and the rows below are written. The seed
        // comes back later as the prefix=ab of the backup request.
        if (!shell->openDb() || !shell->model->setSeed("ab"))
            return false;
        if (project == Other && !shell->addProject(0))
            return false;
        // The screens' cards read this row back: descr as the description, and editmode 0 as
        // "Modificabile" or 1 as "Sola lettura". NoProject and Other skip it, so net_reference
        // then has no row 57.
        if ((project == Writable || project == ReadOnly) &&
            !shell->exec(
                QString("insert into net_reference(pkid,code,descr,dt_load,workmode,status,editmode) "
                        "values(57,'PRJ57','Via Roma','2024-01-05 08:00:00',4,0,%1)")
                    .arg(project == ReadOnly ? 1 : 0)))
            return false;
        // Last, once the rows are in place, so that the root window comes up on the finished
        // database.
        return shell->load();
    }

    // A node made on this device, waiting for the server.
    bool localNode()
    {
        // The insert names no id_master, and that absence is what nodePending() looks for. The
        // count of nodes is one after this on a fresh database, which backupMadeAndSent() relies
        // on.
        return shell->exec(
            QString("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                    "values('ab_N9','Nuovo',3,1,'2024-01-31 10:00:00','%1',845100,5565100,845101,5565101)")
                .arg(point));
    }
    // A failed query and an empty result both give an invalid QVariant, which toInt() turns into 0
    // and toString() into an empty text.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(shell->model->handle());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    bool nodePending()
    {
        // A server id is a nonzero id_master, so NULL and 0 both mean the node has not been
        // accepted by the server. A missing row also reads as 0 and counts as pending.
        return scalar("select ifnull(id_master,0) from nodes where code='ab_N9'").toInt() == 0;
    }

    // Looked up again at every call, so after a push or a pop it is the new top screen. A pointer
    // kept across a page change would still mean the old one.
    QObject* form() const { return shell->current(); }
    // A screen without a jobRunning property gives an invalid value, which reads as false.
    bool running() const { return form()->property("jobRunning").toBool(); }
    // Waits for the end of the job the screen runs.
    bool finished() const
    {
        // Waiting runs the event loop, which the job needs to report back. A job that never
        // started also gives true at once, so callers go on to check the texts or the stored rows
        // as well.
        return QTest::qWaitFor([&] { return !running(); }, testutils::untilTestLimit);
    }

    // Goes straight to a screen, past the home screen's buttons and the login they ask for. The
    // file is what the stack loads, the name is what the loaded screen calls itself.
    bool pushScreen(const QString& file, const QString& name)
    {
        shell->call("pushStackView", {file});
        return ui->waitForScreen(name);
    }

    // The login that the home screen asks for, with the fixture's account.
    bool logIn(const QString& route)
    {
        // The caller has already clicked the button that needs the login; the route is the screen
        // expected once the login succeeds, such as syncForm or syncBackupSend.
        if (!ui->waitForScreen("loginForm"))
            return false;
        ui->type("fieldUser", "mario");
        ui->type("fieldPassword", "segreto");
        ui->click("btnLogin");
        return ui->waitForScreen(route);
    }

    // A writable project is synchronised only after its state was set on the state page.
    bool defineState()
    {
        // Leaves the synchronisation screen for the state page, and picking "in progress" there
        // leads back. Must run before rowSync or rowPhotos on a writable project, otherwise the
        // click gives the refusal that refusedStarts() checks.
        ui->click("rowStateButton");
        if (!ui->waitForScreen("projectEditForm"))
            return false;
        ui->click("rowInProgressButton");
        // The order matters: the property belongs to syncForm, and form() is that screen only
        // after the wait has succeeded.
        return ui->waitForScreen("syncForm") && form()->property("projectStatusIsUpdated").toBool();
    }

private slots:
    // Qt Test calls these four by name: initTestCase() once at the start, init() and cleanup()
    // around every data row, cleanupTestCase() once at the end.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A function ending in _data fills the table of the test with the same name, which then runs
    // once per row.
    void wholeSynchronisation();
    void failedSynchronisation_data();
    void failedSynchronisation();
    void readOnlyProjectOnlyDownloads();
    void photoUpload_data();
    void photoUpload();
    void refusedStarts_data();
    void refusedStarts();
    void downloadAsksWhileChangesWait_data();
    void downloadAsksWhileChangesWait();
    void backupMadeAndSent();
    void backupPathBrokenBetweenWords_data();
    void backupPathBrokenBetweenWords();
    void projectDownload_data();
    void projectDownload();
};

void TstSyncScreens::initTestCase()
{
    QVERIFY(home.isValid());
    QVERIFY(files.isValid());
    // Comes before any shell is made, since every path the shells use is resolved after it.
    testutils::prepareShellProcess(home.path());
    // The zone is in force: the spring hour does not exist on the local clock.
    QVERIFY(!QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::LocalTime).isValid());
    QVERIFY(server.start("server.json"));
    // Trust is given twice because two network stacks reach the server: Qt's here, once, and
    // curl's in init(), for every row.
    server.trustForQt();
}

void TstSyncScreens::init()
{
    // Drops the replies scripted by the row before, so that an error set up there, such as a 500
    // on uploadPhoto, does not reach the next row.
    server.reset();
    // An empty data folder makes every row begin without the database of the previous one. The
    // curl certificates are set up after this step, not before it.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
}

void TstSyncScreens::cleanup()
{
    // The driver refers to the shell and must go first. Qt Test calls cleanup() after a failed row
    // too, so a broken test leaves no window behind.
    ui.reset();
    shell.reset();
}

void TstSyncScreens::cleanupTestCase()
{
    server.stop();
    // The last cleanup() has already destroyed the shell and its services, so no job is using curl
    // when its global state is released.
    HttpClient::globalCleanup();
}

void TstSyncScreens::wholeSynchronisation()
{
    QVERIFY(start());
    QVERIFY(localNode());
    // From the home screen, through the login.
    ui->click("btnSync");
    QVERIFY(logIn("syncForm"));
    QCOMPARE(form()->property("title").toString(), QString("Sincronizzazione"));
    QCOMPARE(ui->text("cardDescr"), QString("Via Roma"));
    QCOMPARE(ui->text("cardWork"), QString("Catasto"));
    QCOMPARE(ui->text("cardStatus"), QString("In lavorazione"));
    QCOMPARE(ui->text("cardChanges"), QString("Hai modifiche da inviare al server"));
    QCOMPARE(ui->text("cardEdit"), QString("Modificabile"));
    // Without an earlier synchronisation the reference time is the epoch. The check on the year
    // further down tells a newly stored time from this start value.
    QCOMPARE(ui->text("dtSyncLabel"), QString("01/01/1970 00:00:00"));
    QCOMPARE(ui->text("statusLabel"), QString("<Stato della sincronizzazione>"));

    // A writable project waits for its state; the state page unlocks the synchronisation.
    server.clear();
    ui->click("rowSyncButton");
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageText(),
             QString("Impossibile continuare\nPremi il tasto:\nDefinisci lo stato del progetto"));
    ui->closeMessage();
    QVERIFY(server.requests().isEmpty());
    QVERIFY(defineState());

    // The first step is held, so that the screen can be seen while the job runs.
    server.setReply("decoUpdates",
                    QJsonObject{{"json", QJsonObject{{"tables", QJsonArray()}}}, {"delay", 1.5}}, {}, 1);
    // The log and the spy are set up before the click; the first step's text and signal would be
    // lost if they came later.
    TextLog status(ui->control("statusLabel"));
    QSignalSpy next(shell->services.get(), &DizServices::syncNext);
    ui->click("rowSyncButton");
    // Checked with no wait in between: the screen has to be marked as running by the time the
    // click returns, which is what closes the gap for a second click.
    QVERIFY(running());
    for (const char* row : {"rowOfflineMap", "rowDownload", "rowState", "rowSync", "rowPhotos"})
        QVERIFY2(!ui->enabled(QString(row) + "Button"), row);
    // The screen cannot be left, not even from the drawer, and the service refuses a second start.
    shell->call("popStackView");
    QCOMPARE(ui->currentName(), QString("syncForm"));
    QVERIFY(ui->messageShown());
    ui->closeMessage();
    QVERIFY(QMetaObject::invokeMethod(shell->find("drawerMainMenu"), "clicked"));
    QCOMPARE(ui->currentName(), QString("syncForm"));
    // Two pages, the home screen and this one: neither the back step nor the drawer has pushed or
    // popped anything.
    QCOMPARE(shell->depth(), 2);
    QVERIFY(!shell->services->syncDo(0));

    // Still running after the refusals above. Had the job ended earlier, the disabled buttons and
    // the blocked exit would have proved nothing about a running job.
    QVERIFY(running());
    QVERIFY(finished());
    // One signal for each of the 37 steps. A second job let in by the syncDo() call above would
    // have added its own signals to this count.
    QCOMPARE(next.count(), 37);
    QCOMPARE(status.texts, syncTexts + QStringList{"Completato con successo"});
    QCOMPARE(ui->property("progress", "value").toInt(), 37);
    QCOMPARE(ui->property("progress", "to").toInt(), 37);
    QVERIFY(ui->enabled("rowSyncButton"));
    // The node went up and came back with its server id; the reference time shown is the new one.
    QVERIFY(!nodePending());
    QCOMPARE(ui->text("cardChanges"), QString("Non hai modifiche in sospeso"));
    const QDateTime dtSync =
        QDateTime::fromString(shell->model->getMetadata("dt_sync"), "yyyy-MM-dd HH:mm:ss");
    // Also catches a stored text that does not parse: an invalid date has year 0 and fails the
    // comparison.
    QVERIFY(dtSync.date().year() > 1970);
    QCOMPARE(ui->text("dtSyncLabel"), dtSync.toString("dd/MM/yyyy HH:mm:ss"));

    // Once the job has ended the screen can be left.
    shell->call("popStackView");
    QVERIFY(ui->waitForScreen("homeForm"));
}

void TstSyncScreens::failedSynchronisation_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QJsonObject>("match");
    // Index into syncTexts of the step that fails. The texts up to and including that step are
    // still expected, so 0 expects one text and 11 expects twelve.
    QTest::addColumn<int>("failedStep");

    QTest::newRow("lookup tables unreadable at the start")
        << "decoUpdates" << QJsonObject{{"status", 500}, {"body", "errore"}} << QJsonObject() << 0;
    // A well-formed answer that says "ko", as opposed to the 500 of the other row. The match
    // limits it to the upload of nodes, so other uploads get the server's usual answer.
    QTest::newRow("node upload refused")
        << "uploadEdit" << QJsonObject{{"json", QJsonObject{{"status", "ko"}}}}
        << QJsonObject{{"what", "nodes"}} << 11;
}

// The failure is shown, every step still reports, and the edit stays pending for the next run.
void TstSyncScreens::failedSynchronisation()
{
    QFETCH(QString, endpoint);
    QFETCH(QJsonObject, reply);
    QFETCH(QJsonObject, match);
    QFETCH(int, failedStep);

    QVERIFY(start());
    QVERIFY(localNode());
    QVERIFY(pushScreen("SyncForm.qml", "syncForm"));
    QVERIFY(defineState());
    // Scripted after the screen is open and the state is set, so that the error meets the
    // synchronisation and not the steps that lead to it.
    server.setReply(endpoint, reply, match);

    TextLog status(ui->control("statusLabel"));
    QSignalSpy next(shell->services.get(), &DizServices::syncNext);
    ui->click("rowSyncButton");
    QVERIFY(finished());
    QCOMPARE(next.count(), 37);
    // With failedStep 11, mid(0, 12) gives twelve step texts, and "Errore" and the final message
    // make fourteen entries. The steps after the failure still count in the bar but add no text of
    // their own.
    QCOMPARE(status.texts,
             syncTexts.mid(0, failedStep + 1) + QStringList({"Errore", "Errore sync, riprovare"}));
    QCOMPARE(ui->property("progress", "value").toInt(), 37);
    QCOMPARE(ui->property("progress", "to").toInt(), 37);
    QVERIFY(nodePending());
    QCOMPARE(ui->text("cardChanges"), QString("Hai modifiche da inviare al server"));
    QVERIFY(ui->enabled("rowSyncButton"));
}

// A read-only project starts at once, without its state, and sends nothing.
void TstSyncScreens::readOnlyProjectOnlyDownloads()
{
    QVERIFY(start(ReadOnly));
    QVERIFY(localNode());
    QVERIFY(pushScreen("SyncForm.qml", "syncForm"));
    QCOMPARE(ui->text("cardEdit"), QString("Sola lettura"));
    QVERIFY(form()->property("prjreadOnly").toBool());
    // Forgets the requests made so far, so that the checks below see those of the job alone.
    server.clear();
    ui->click("rowSyncButton");
    // A refused start would have opened the message, as it does for a writable project whose state
    // is not set.
    QVERIFY(!ui->message()->property("opened").toBool());
    QVERIFY(finished());
    QCOMPARE(ui->text("statusLabel"), QString("Completato con successo"));
    QVERIFY(server.requests("uploadEdit").isEmpty());
    QVERIFY(server.requests("relNodes").size() == 2);
    // The local node survives the download: the project being read-only neither sends it nor
    // throws it away.
    QVERIFY(nodePending());
}

void TstSyncScreens::photoUpload_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the photo goes up") << false;
    QTest::newRow("the server refuses the photo") << true;
}

void TstSyncScreens::photoUpload()
{
    QFETCH(bool, refused);
    QVERIFY(start());
    // A photo of the server's node whose file has not been sent yet.
    const QString path = files.filePath("ab_P1.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 2003 bytes that begin as a JPEG does and go on with filler. The upload needs a file with
    // content, not a picture that can be drawn.
    QVERIFY(file.write(QByteArray("\xFF\xD8\xFF") + QByteArray(2000, 'p')) > 0);
    file.close();
    QSqlQuery q(shell->model->handle());
    // bin_sent 0 is what puts the photo in the upload, although its row already has a server id.
    // The path is bound as a parameter, so its characters need no escaping.
    q.prepare("insert into node_photos(code,code_node,geom,dt_exec,id_master,photo_path,bin_sent) "
              "values('ab_P1','ab_N1',?,'2024-01-10',401,?,0)");
    q.addBindValue(point);
    q.addBindValue(path);
    QVERIFY(q.exec());
    if (refused)
        server.setReply("uploadPhoto", QJsonObject{{"status", 500}, {"body", "errore"}});

    QVERIFY(pushScreen("SyncForm.qml", "syncForm"));
    QVERIFY(defineState());
    TextLog status(ui->control("statusLabel"));
    ui->click("rowPhotosButton");
    QVERIFY(finished());
    // Contacting the server is one step and the single photo another, which is why the bar's end
    // is 2. A refusal changes just the closing text.
    QCOMPARE(status.texts, (QStringList{"Contatto il server", "Send photo 1",
                                        refused ? "Errore sync, riprovare" : "Completato con successo"}));
    QCOMPARE(ui->property("progress", "to").toInt(), 2);
    // One request in both rows: a refused photo is not sent again within the same run.
    QCOMPARE(server.requests("uploadPhoto").size(), 1);
    // After a refusal the mark stays 0, which keeps the photo waiting for the next upload.
    QCOMPARE(scalar("select bin_sent from node_photos where code='ab_P1'").toInt(), refused ? 0 : 1);
    // The photo upload does not move the reference time.
    QCOMPARE(ui->text("dtSyncLabel"), QString("01/01/1970 00:00:00"));
}

void TstSyncScreens::refusedStarts_data()
{
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("row");
    // The second part of the message; the test puts "Impossibile continuare" and a line break in
    // front of it.
    QTest::addColumn<QString>("reason");

    const QString state = "Premi il tasto:\nDefinisci lo stato del progetto";
    const QString none = "Non hai scaricato alcun progetto";
    QTest::newRow("synchronisation before the state is set") << int(Writable) << "SyncForm.qml"
                                                             << "syncForm"
                                                             << "rowSync" << state;
    QTest::newRow("photos before the state is set") << int(Writable) << "SyncForm.qml"
                                                    << "syncForm"
                                                    << "rowPhotos" << state;
    QTest::newRow("state of a read-only project")
        << int(ReadOnly) << "SyncForm.qml"
        << "syncForm"
        << "rowState" << QString::fromUtf8("Se in modalità di sola lettura");
    // No state is set here either, yet the expected reason is the absent project: that check comes
    // before the one on the state.
    QTest::newRow("synchronisation without a project") << int(NoProject) << "SyncForm.qml"
                                                       << "syncForm"
                                                       << "rowSync" << none;
    QTest::newRow("photos without a project") << int(NoProject) << "SyncForm.qml"
                                              << "syncForm"
                                              << "rowPhotos" << none;
    QTest::newRow("backup without a project") << int(NoProject) << "kelto/SyncBackup.qml"
                                              << "syncBackup"
                                              << "rowBackup" << none;
    QTest::newRow("sending before a backup") << int(Writable) << "kelto/SyncBackup.qml"
                                             << "syncBackup"
                                             << "rowSend"
                                             << "Non hai effettuato il backup";
    // Opens the sending screen directly, without the login that the backup screen would ask for
    // first.
    QTest::newRow("sending without a project") << int(NoProject) << "kelto/SyncBackupSend.qml"
                                               << "syncBackupSend"
                                               << "rowSend" << none;
}

// Each refusal says why, on the screen, and makes no request.
void TstSyncScreens::refusedStarts()
{
    QFETCH(int, project);
    QFETCH(QString, file);
    QFETCH(QString, screen);
    QFETCH(QString, row);
    QFETCH(QString, reason);

    QVERIFY(start(Project(project)));
    QVERIFY(pushScreen(file, screen));
    // Some of these buttons open another page when they are allowed to, such as rowState. An
    // unchanged depth shows that the refusal stopped that as well.
    const int depth = shell->depth();
    // After the push, so that requests made while the screen opened are not counted against the
    // refusal.
    server.clear();
    ui->click(row + "Button");
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageTitle(), QString("Lavorazione"));
    QCOMPARE(ui->messageText(), "Impossibile continuare\n" + reason);
    QVERIFY(!running());
    QCOMPARE(shell->depth(), depth);
    QVERIFY(server.requests().isEmpty());
}

void TstSyncScreens::downloadAsksWhileChangesWait_data()
{
    QTest::addColumn<bool>("pending");
    QTest::newRow("changes wait") << true;
    QTest::newRow("nothing pending") << false;
}

void TstSyncScreens::downloadAsksWhileChangesWait()
{
    QFETCH(bool, pending);
    QVERIFY(start());
    if (pending)
        QVERIFY(localNode());
    QVERIFY(pushScreen("SyncForm.qml", "syncForm"));
    ui->click("rowDownloadButton");
    if (pending) {
        // The same dialog object serves both rounds below, so one lookup is enough.
        QObject* question = shell->find("syncQuestionDlg");
        QVERIFY(question);
        QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), testutils::untilTestLimit);
        QCOMPARE(question->property("title").toString(), QString("Reset"));
        QCOMPARE(question->findChild<QObject*>("dlgMessage")->property("text").toString(),
                 QString("Continuando perderai tutti i dati locali non salvati\nVuoi procedere?"));
        // "NO" stays; "SI" goes on to the download.
        shell->click(qobject_cast<QQuickItem*>(ScreenDriver::findNamed(question, "dlgNo")));
        // Waits for the dialog to be gone and not merely closing, because the next click goes to a
        // button underneath it.
        QTRY_VERIFY_WITH_TIMEOUT(!question->property("visible").toBool(), testutils::untilTestLimit);
        QCOMPARE(ui->currentName(), QString("syncForm"));
        ui->click("rowDownloadButton");
        QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), testutils::untilTestLimit);
        shell->click(qobject_cast<QQuickItem*>(ScreenDriver::findNamed(question, "dlgYes")));
    }
    // Both rows meet here: with nothing pending the first click leads straight to the page, with a
    // pending node it takes the answer "SI".
    QVERIFY(ui->waitForScreen("projectDownloadForm"));
    QCOMPARE(form()->property("title").toString(), QString("Progetto - scarica"));
    // Opening the page changes nothing yet.
    QVERIFY(!pending || nodePending());
}

void TstSyncScreens::backupMadeAndSent()
{
    // The backup is written to the download folder, which may not exist yet in the test's own
    // home.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
    QVERIFY(start());
    QVERIFY(localNode());
    ui->click("btnBackup");
    QVERIFY(ui->waitForScreen("syncBackup"));
    QCOMPARE(form()->property("title").toString(), QString("Backup"));
    QCOMPARE(ui->text("cardChanges"), QString("Hai modifiche da inviare al server"));

    TextLog status(ui->control("statusLabel"));
    ui->click("rowBackupButton");
    QVERIFY(finished());
    QCOMPARE(status.texts, (QStringList{"Backup nodi/tratte", "Completato con successo"}));
    QVERIFY(form()->property("backupDone").toBool());
    // The name is chosen during the job, so it can be asked for only after the job has ended.
    const QString copy = shell->model->getLastBackupDbFile();
    QVERIFY(QFile::exists(copy));
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageTitle(), QString("Backup"));
    QCOMPARE(ui->messageText(), "File di backup\n" + copy);
    ui->closeMessage();
    // The database was opened again after the copy.
    QCOMPARE(scalar("select count(*) from nodes").toInt(), 1);

    // Sending asks for the login first.
    ui->click("rowSendButton");
    QVERIFY(logIn("syncBackupSend"));
    QCOMPARE(form()->property("title").toString(), QString("Invio backup"));
    server.clear();
    // A new log, since the earlier one follows the label of the backup screen and this is another
    // page with its own label.
    TextLog sendStatus(ui->control("statusLabel"));
    ui->click("rowSendButton");
    QVERIFY(finished());
    QCOMPARE(sendStatus.texts,
             (QStringList{"Contatto il server", "Invio file 1", "Invio file 2", "Completato con successo"}));
    // Two file texts are shown but one doBackup request is expected. The size comparison below
    // ties that request to the database copy and shows that it arrived whole.
    const QJsonArray sent = server.requests("doBackup");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject().value("query").toString(), QString("prefix=ab&type=1"));
    QFile backup(copy);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(testutils::TestServer::bodyOf(sent.first().toObject()).size(), backup.size());

    // Back on the backup screen, which still knows its backup.
    shell->call("popStackView");
    // One step back leads to the backup screen and not to the login, so the login page does not
    // stay on the stack. The backup screen was kept underneath, with its backupDone.
    QVERIFY(ui->waitForScreen("syncBackup"));
    QVERIFY(form()->property("backupDone").toBool());
}

void TstSyncScreens::backupPathBrokenBetweenWords_data()
{
    // The window's width decides how long a line of the message can be, so the two sizes try
    // different break positions on the same kind of path.
    QTest::addColumn<QSize>("window");
    QTest::newRow("start size") << QSize(800, 800);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

// The message of a successful backup shows the file's path over several lines: each line ends where
// a word does (after a separator), never between two letters or digits of a name. The lines are
// read as the message's text item lays them out.
void TstSyncScreens::backupPathBrokenBetweenWords()
{
    QFETCH(QSize, window);
    // Backups are named by the second: the last row's copy would take the name.
    QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    QVERIFY(downloads.removeRecursively() && downloads.mkpath("."));
    QVERIFY(start());
    shell->window->resize(window);
    QVERIFY(pushScreen("kelto/SyncBackup.qml", "syncBackup"));

    auto* message = qobject_cast<QQuickItem*>(ui->message()->findChild<QObject*>("dlgMessage"));
    QVERIFY(message);
    QQmlComponent component(shell->engine.get());
    component.setData("import QtQuick 2.12\n"
                      "Connections {\n"
                      "    property var widths: []\n"
                      "    function onLineLaidOut(line) {\n"
                      "        widths = (line.number === 0 ? [] : widths).concat([line.implicitWidth])\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> lines(component.create());
    QVERIFY2(lines, qPrintable(component.errorString()));
    // Set before the click, because the lines are laid out when the message gets its text. Until
    // then the element listens to nothing of the dialog.
    lines->setProperty("target", QVariant::fromValue<QObject*>(message));

    ui->click("rowBackupButton");
    QVERIFY(ui->messageShown());
    const QString path = shell->model->getLastBackupDbFile();
    QCOMPARE(ui->messageText(), "File di backup\n" + path);
    const QVariantList widths = lines->property("widths").toList();
    // Entry 0 is the line "File di backup", so more than two entries means that the path itself
    // takes at least two lines.
    QVERIFY2(widths.size() > 2, "the path fits on one line: no break to look at");

    // Where each line of the path ends: the length of the path's text that fills the line's width.
    const QFontMetricsF metrics(message->property("font").value<QFont>());
    int start = 0;
    // Starts at 1 to skip the heading line. Suppose the widths are 90, 300 and 120: the first pass
    // finds the prefix of the path closest to 300 wide, say 40 characters, and the second measures
    // from character 40 and has to reach the end of the path.
    for (int i = 1; i < widths.size(); ++i) {
        int end = start + 1;
        for (int e = start + 1; e <= path.size(); ++e) {
            // Takes the length whose measured width is nearest, since the font metrics and the
            // laid out line need not agree to the last fraction. On a tie the shorter length
            // stays.
            if (std::abs(metrics.horizontalAdvance(path.mid(start, e - start)) - widths.at(i).toDouble()) <
                std::abs(metrics.horizontalAdvance(path.mid(start, end - start)) - widths.at(i).toDouble()))
                end = e;
        }
        // The last line must use up the path exactly. This also confirms the ends found before it,
        // as a wrong one would shift this one, and it leaves the loop before a character past the
        // end is read.
        if (i + 1 == widths.size()) {
            QCOMPARE(end, path.size());
            break;
        }
        // A break is wrong only with a letter or digit on both sides: "backup/" followed by "ab"
        // passes, "back" followed by "up" fails.
        QVERIFY2(!(path.at(end - 1).isLetterOrNumber() && path.at(end).isLetterOrNumber()),
                 qPrintable(QString("broken inside a word: %1 | %2").arg(path.left(end), path.mid(end))));
        start = end;
    }
}

void TstSyncScreens::projectDownload_data()
{
    QTest::addColumn<QString>("role");
    // Also the index of the label in the project list: 0 "IN LAV", 1 "LAVORATO", 2 "CHIUSO".
    QTest::addColumn<int>("listedStatus");
    QTest::addColumn<int>("editChoice");
    QTest::addColumn<QString>("failing"); // an endpoint that answers an error
    QTest::addColumn<QString>("refusal"); // the message that stops the download before it starts
    // The editmode expected in net_reference after the download. The refused row has -1, which is
    // never compared because the test returns before that check.
    QTest::addColumn<int>("storedEditMode");
    QTest::addColumn<QStringList>("loaded"); // as the server sends it, as the list shows it, as stored

    const QStringList winter{"20240105080000", "05/01/24 08:00", "2024-01-05 08:00:00"};
    // The local clock goes from 02:00 to 03:00 that night.
    const QStringList skippedHour{"20240331023000", "31/03/24 02:30", "2024-03-31 02:30:00"};
    QTest::newRow("to edit") << "EDIT" << 0 << 0 << QString() << QString() << 0 << winter;
    QTest::newRow("read-only by choice") << "EDIT" << 0 << 1 << QString() << QString() << 1 << winter;
    // The choice is 0, to edit, but the stored mode is 1: for this role the box is disabled and
    // the role decides.
    QTest::newRow("a VIEW user downloads read-only")
        << "VIEW" << 0 << 0 << QString() << QString() << 1 << winter;
    QTest::newRow("a closed project read-only") << "EDIT" << 2 << 1 << QString() << QString() << 1 << winter;
    QTest::newRow("a closed project to edit is refused")
        << "EDIT" << 2 << 0 << QString() << "Per i progetti chiusi scegliere [Sola lettura]" << -1 << winter;
    // The project's own row is still expected with its mode, status and time, so it is stored even
    // when the nodes do not arrive.
    QTest::newRow("the node download fails") << "EDIT" << 0 << 0 << "relNodes" << QString() << 0 << winter;
    // 02:30 does not exist on the local clock that night. The time has to pass through as the
    // server wrote it; a conversion by way of local time would move it.
    QTest::newRow("loaded in the hour the clock skips")
        << "EDIT" << 0 << 0 << QString() << QString() << 0 << skippedHour;
}

void TstSyncScreens::projectDownload()
{
    QFETCH(QString, role);
    QFETCH(int, listedStatus);
    QFETCH(int, editChoice);
    QFETCH(QString, failing);
    QFETCH(QString, refusal);
    QFETCH(int, storedEditMode);
    QFETCH(QStringList, loaded);

    // The device holds another project, with an edit of its own.
    QVERIFY(start(Other));
    QVERIFY(localNode());
    server.setJson("doLogin", QJsonObject{{"status", "ok"}, {"role", role}});
    // The answer to the login comes later through the event loop, so the spy is in place before
    // the request is made.
    QSignalSpy loggedIn(shell->model.get(), &DBase::loginCompleted);
    shell->model->doLogin("mario", "segreto", "");
    QVERIFY(loggedIn.wait(testutils::untilTestLimit));
    QVERIFY(loggedIn.first().first().toBool());
    // Set before the page is opened, as the page's project box is compared right after it appears.
    server.setJson("listProjects",
                   QJsonObject{{"projects", QJsonArray{QJsonObject{{"pkid", 57},
                                                                   {"code", "PRJ57"},
                                                                   {"descr", "Via Roma"},
                                                                   {"dt_load", loaded.at(0)},
                                                                   {"status", listedStatus}}}}});
    if (!failing.isEmpty())
        server.setReply(failing, QJsonObject{{"status", 500}, {"body", "errore"}});

    QVERIFY(pushScreen("SyncForm.qml", "syncForm"));
    // Fired directly because the pending node would make the row's button ask first, which
    // downloadAsksWhileChangesWait() covers.
    QMetaObject::invokeMethod(shell->events.get(), "fireOpenProjectDownload");
    QVERIFY(ui->waitForScreen("projectDownloadForm"));
    QCOMPARE(ui->choices("boxStatus"),
             (QStringList{"<Opzionale filtro per stato progetti>", "Progetti in lavorazione",
                          "Progetti lavorati", "Progetti chiusi"}));
    QCOMPARE(ui->choices("boxEditMode"), (QStringList{"Scarica con possibilità di modifica",
                                                      "Scarica in sola lettura (non puoi rilevare)"}));
    // For the first row this is "Via Roma (05/01/24 08:00) - IN LAV": the server's compact time in
    // the list's format, then the label picked by the status.
    QCOMPARE(
        ui->choices("boxProject"),
        QStringList{QString("Via Roma (%1) - %2")
                        .arg(loaded.at(1), QStringList{"IN LAV", "LAVORATO", "CHIUSO"}.at(listedStatus))});
    const bool view = role == "VIEW";
    QCOMPARE(ui->enabled("boxEditMode"), !view);
    if (view)
        QCOMPARE(ui->property("boxEditMode", "currentText").toString(),
                 QString("Scarica in sola lettura (non puoi rilevare)"));
    else
        ScreenDriver::findNamed(form(), "boxEditMode")->setProperty("currentIndex", editChoice);

    TextLog status(ui->control("statusLabel"));
    ui->click("btnDownload");
    if (!refusal.isEmpty()) {
        QVERIFY(ui->messageShown());
        QCOMPARE(ui->messageText(), "Impossibile continuare\n" + refusal);
        QVERIFY(!running());
        // The device's project and its edit are untouched.
        QCOMPARE(scalar("select pkid from net_reference").toInt(), 12);
        QVERIFY(nodePending());
        // A refused download ends the test here, as nothing below applies to it.
        return;
    }
    QVERIFY(running());
    QVERIFY(!ui->enabled("btnDownload"));
    QVERIFY(finished());
    QVERIFY(ui->enabled("btnDownload"));
    // 18 in the failing row as well: the steps after an error still move the bar to its end.
    QCOMPARE(ui->property("progress", "value").toInt(), 18);
    if (failing.isEmpty()) {
        QCOMPARE(status.texts, downloadTexts + QStringList{"Completato con successo"});
        QCOMPARE(scalar("select count(*) from nodes").toInt(), 2);
    } else {
        // The failing request belongs to the third step, so three step texts come first, then the
        // error and the closing message.
        QCOMPARE(status.texts,
                 downloadTexts.mid(0, 3) + QStringList({"Errore, riprovare", "Errore download, riprovare"}));
    }
    // Joined into one text so that a single comparison covers the row, for example "57 0 0
    // 2024-01-05 08:00:00". The old project 12 must have been replaced, as the query reads the
    // first row it finds.
    QCOMPARE(scalar("select pkid||' '||editmode||' '||status||' '||dt_load from net_reference").toString(),
             QString("57 %1 %2 %3").arg(storedEditMode).arg(listedStatus).arg(loaded.at(2)));
    QCOMPARE(shell->model->getCurrentNetProject(), 57);

    // Back on the synchronisation screen, which shows the new project.
    shell->call("popStackView");
    QVERIFY(ui->waitForScreen("syncForm"));
    QCOMPARE(ui->text("cardDescr"), QString("Via Roma"));
    QCOMPARE(ui->text("cardEdit"), QString(storedEditMode == 1 ? "Sola lettura" : "Modificabile"));
    // The device's own node was pending before the download; replacing the project took that edit
    // away with the old data.
    QCOMPARE(ui->text("cardChanges"), QString("Non hai modifiche in sospeso"));
}

// Written out instead of using QTEST_MAIN, because the time zone has to be set before the
// application object exists.
int main(int argc, char* argv[])
{
    // Italian time, whose clock skips 02:00 to 03:00 on 31 March 2024; in force before anything reads it.
    qputenv("TZ", "Europe/Rome");
    // Supplies the rest of main: it creates the application, runs the tests and returns their
    // result, so nothing placed after it would run.
    QTEST_MAIN_IMPL(TstSyncScreens)
}
#include "tst_syncscreens.moc"
