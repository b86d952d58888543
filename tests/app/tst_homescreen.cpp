// The home screen inside the real root window, with the data model on a private database and the
// service talking to the test project server: the project panel, the read-only decision, the version
// label, the map refusal, the offline background switch and the update download.

#include "DesktopOpener.h"
#include "HttpClient.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItemGrabResult>
#include <QtTest>
#include <memory>

using testutils::Shell;

// Drives the home screen through named QML objects, by clicks and property reads, and compares
// what it shows with the database, the prepared server replies and the stored settings. Before
// each test or data row, init resets the server and empties the data and download folders; the
// test then builds its own Shell, fills the database, and calls load, after which the screen can
// be read. Replies that the start-up depends on therefore have to be set before load. The small
// helpers look objects up in the current shell, so they need one that has been loaded. cleanup
// destroys the shell after each run.
class TstHomeScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    testutils::TestServer server;
    // Held by pointer so that a test can build a fresh shell and cleanup can end it. Declared
    // after the folder and the server, it would also be destroyed before them.
    std::unique_ptr<Shell> shell;

    // The shell on a prepared database with a seed, so that the window makes no seed request.
    bool prepare()
    {
        shell = std::make_unique<Shell>(server.address());
        // The seed is written only if the database opened; a false result reaches the caller's
        // QVERIFY.
        return shell->openDb() && shell->model->setSeed("AB12");
    }

    // The object found is used straight away, so the name must exist in the loaded window.
    QString text(const QString& name) const { return shell->find(name)->property("text").toString(); }
    QString label(const QString& button) const { return shell->find(button)->property("label").toString(); }
    bool isBold(const QString& name) const
    {
        // font.bold is a grouped property, which QObject::property cannot resolve by its dotted
        // name; QQmlProperty can.
        return QQmlProperty::read(shell->find(name), "font.bold").toBool();
    }
    QColor colour(const QString& name) const { return shell->find(name)->property("color").value<QColor>(); }
    // This is the window's own flag, not the text in the panel. The two can differ: below the
    // minimum version the flag is true while the panel still says Modificabile.
    bool readOnly() const { return shell->window->property("prjIsReadOnly").toBool(); }

    // Clicks the round button of one of the home screen's buttons.
    void press(const QString& button)
    {
        QQuickItem* column = shell->item(button);
        // A failed check leaves this helper but not the test that called it; the test is marked as
        // failed and runs on.
        QVERIFY(column && column->isVisible());
        shell->click(column->childItems().first());
    }

    QObject* message() const { return shell->find("msgDlg"); }
    QString messageText() const
    {
        return message()->findChild<QObject*>("dlgMessage")->property("text").toString();
    }
    void closeMessage()
    {
        Shell::invoke(message(), "close");
        // Waits until the dialog is really gone, since later checks take a visible message for a
        // new one.
        QTRY_VERIFY_WITH_TIMEOUT(!message()->property("visible").toBool(), testutils::untilTestLimit);
    }

    void setVersions(int current, int minimum, bool withRelease)
    {
        // Without a release address the uri_win key is missing altogether, which is the case where
        // the download button stays hidden.
        QJsonObject ver{{"ver_win", current}, {"min_win", minimum}};
        if (withRelease)
            ver.insert("uri_win", server.address() + "/downloads/VINDO_setup.zip");
        server.setJson("ver", ver);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void seedAtStartUp_data();
    void seedAtStartUp();
    void entryButtons_data();
    void entryButtons();
    void projectPanel_data();
    void projectPanel();
    void withoutUsableDatabaseThePanelKeepsItsTexts_data();
    void withoutUsableDatabaseThePanelKeepsItsTexts();
    void versionLabel_data();
    void versionLabel();
    void startUpLoadsTheProjectOnce();
    void returningReloadsThePanel();
    void mapWithoutProjectRefuses();
    void offlineBackground_data();
    void offlineBackground();
    void testServerMessageAtEveryReturn();
    void versionCheckButton();
    void updateDownload_data();
    void updateDownload();
    void screenshot();
};

void TstHomeScreen::initTestCase()
{
    QVERIFY(home.isValid());
    // The process is set up on the temporary home before the first shell exists, and before init
    // asks for the standard data folder.
    testutils::prepareShellProcess(home.path());
    QVERIFY(server.start("server.json"));
    server.trustForQt();
}

void TstHomeScreen::init()
{
    server.reset();
    // What an earlier row stored must not reach the next one: with a database left over, a first
    // start would find a seed already there.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    // Also removes the marker file of testServerMessageAtEveryReturn, which would switch later
    // tests to test mode.
    QDir(home.path() + "/Downloads").removeRecursively();
    QVERIFY(QDir().mkpath(home.path() + "/Downloads"));
    // Done after the folders are emptied, so that emptying them cannot undo it.
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
}

void TstHomeScreen::cleanup()
{
    shell.reset();
    // The handler set by updateDownload refers to a list on that test's stack, so it must not stay
    // in place for the next test. Qt Test calls cleanup after a failed test too.
    DesktopOpener::setHandler(nullptr);
}

void TstHomeScreen::cleanupTestCase()
{
    server.stop();
    // Comes once at the very end, when cleanup has already destroyed the last shell.
    HttpClient::globalCleanup();
}

void TstHomeScreen::seedAtStartUp_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("versionOk");
    QTest::addColumn<int>("seedRequests");
    QTest::addColumn<QString>("seed");
    QTest::newRow("seed stored: no request") << true << true << 0 << "AB12";
    // The server's seed is in lower case and the stored one in upper case, so the value alone
    // tells where the seed came from.
    QTest::newRow("first start: seed asked for") << false << true << 1 << "ab12";
    // A failed version query stops the first start before the seed request, so the seed stays
    // empty and the database counts as unusable.
    QTest::newRow("first start, version query fails: no seed request") << false << false << 0 << "";
}

void TstHomeScreen::seedAtStartUp()
{
    QFETCH(bool, stored);
    QFETCH(bool, versionOk);
    QFETCH(int, seedRequests);
    QFETCH(QString, seed);
    if (!versionOk)
        server.setReply("ver", QJsonObject{{"status", 500}});
    // Built by hand and not through prepare, which would always store a seed.
    shell = std::make_unique<Shell>(server.address());
    QVERIFY(shell->openDb());
    if (stored)
        QVERIFY(shell->model->setSeed("AB12"));
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    QCOMPARE(server.requests("firstRun").size(), seedRequests);
    QCOMPARE(shell->model->getSeed(), seed);
    // The project is shown only with a usable database: open and with a seed.
    QCOMPARE(shell->home()->property("dbIsOpened").toBool(), !seed.isEmpty());
    // With no seed the placeholder of the screen remains, even though the project is already in
    // the database.
    QCOMPARE(text("projectDescr"), QString(seed.isEmpty() ? "<progetto corrente>" : "Via Po"));
}

// A button either asks the window for a login with a route, or emits a signal. Loading and saving
// has a route but needs no particular role.
void TstHomeScreen::entryButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("signal");
    QTest::newRow("administration") << "btnAdmin"
                                    << "DomainForm.qml"
                                    << "ADMIN" << QString();
    QTest::newRow("load and save") << "btnSync"
                                   << "SyncForm.qml" << QString() << QString();
    QTest::newRow("statistics") << "btnStats" << QString() << QString() << "openStats()";
    QTest::newRow("backup") << "btnBackup" << QString() << QString() << "openBackup()";
}

void TstHomeScreen::entryButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, route);
    QFETCH(QString, role);
    QFETCH(QString, signal);
    setVersions(1, 1, false);
    QVERIFY(prepare());
    QVERIFY(shell->load());
    // The spy counts from its creation, so it has to exist before the click; rows without a signal
    // go without one.
    std::unique_ptr<QSignalSpy> spy;
    // The "2" is the code that the SIGNAL macro puts before a signature, needed here because the
    // name is only known at run time.
    if (!signal.isEmpty())
        spy = std::make_unique<QSignalSpy>(shell->events.get(), ("2" + signal).toLatin1().constData());
    press(button);
    // In the signal rows both expected texts are empty, so these lines also show that the button
    // asked for no login.
    QCOMPARE(shell->window->property("loginRouteTo").toString(), route);
    QCOMPARE(shell->window->property("loginRoleNeeded").toString(), role);
    if (spy)
        QCOMPARE(spy->count(), 1);
}

// An editmode of 1 means read-only and 0 editable. A workmode of -1 stands for no survey kind
// chosen, and the panel then shows a prompt in place of a kind.
void TstHomeScreen::projectPanel_data()
{
    QTest::addColumn<int>("editmode");
    QTest::addColumn<int>("workmode");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");

    QTest::newRow("editable, nothing pending") << 0 << 4 << 0 << false << "Catasto"
                                               << "In lavorazione";
    QTest::newRow("read-only, changes pending")
        << 1 << 1 << 1 << true << QString::fromUtf8("Controllo di pervietà") << "Rilievo completato";
    QTest::newRow("closed project, survey kind not chosen")
        << 1 << -1 << 2 << false << "<Selezionare tipo rilievo>"
        << "Chiuso";
}

void TstHomeScreen::projectPanel()
{
    QFETCH(int, editmode);
    QFETCH(int, workmode);
    QFETCH(int, status);
    QFETCH(bool, pending);
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QVERIFY(prepare());
    QVERIFY(shell->addProject(editmode, workmode, status, "Via Po"));
    // A node row written directly with SQL is enough to count as unsent work;
    // returningReloadsThePanel does the same with a segment.
    if (pending)
        QVERIFY(shell->exec("insert into nodes (code,node_type) values ('N_1',1)"));
    QVERIFY(shell->load());

    QCOMPARE(text("projectDescr"), QString("Via Po"));
    QCOMPARE(text("projectKind"), kind);
    QCOMPARE(text("projectStatus"), state);
    // Text, weight and colour are checked together, because the warning look must go with the
    // read-only wording and vanish with it.
    if (editmode == 1) {
        QCOMPARE(text("projectEdit"), QString("Sola lettura"));
        QVERIFY(isBold("projectEdit"));
        QCOMPARE(colour("projectEdit"), QColor("red"));
    } else {
        QCOMPARE(text("projectEdit"), QString("Modificabile"));
        QVERIFY(!isBold("projectEdit"));
        QCOMPARE(colour("projectEdit"), QColor("green"));
    }
    QCOMPARE(readOnly(), editmode == 1);
    QCOMPARE(text("projectChanges"),
             QString(pending ? "Hai modifiche da inviare al server" : "Non hai modifiche in sospeso"));
    QCOMPARE(isBold("projectChanges"), pending);
    QCOMPARE(colour("projectChanges"), QColor(pending ? "red" : "green"));
}

void TstHomeScreen::withoutUsableDatabaseThePanelKeepsItsTexts_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no seed, server unreachable") << "no seed";
    QTest::newRow("database closed") << "closed";
}

void TstHomeScreen::withoutUsableDatabaseThePanelKeepsItsTexts()
{
    QFETCH(QString, how);
    // Nothing is expected to answer on this port, so neither a version nor a seed can be fetched.
    shell = std::make_unique<Shell>("https://127.0.0.1:1");
    QVERIFY(shell->openDb());
    // The project is read-only on purpose: if the screen read it anyway, the window's flag would
    // turn true and the check below would fail.
    QVERIFY(shell->addProject(1));
    // The seed is stored before closing, so in this row the missing seed is not what makes the
    // database unusable.
    if (how == "closed") {
        QVERIFY(shell->model->setSeed("AB12"));
        shell->model->closeDb();
    }
    QVERIFY(shell->load());
    QCOMPARE(shell->home()->property("dbIsOpened").toBool(), false);
    // These are the texts the screen starts with, so finding them unchanged shows that no project
    // data was written over them.
    const QMap<QString, QString> initial{{"projectDescr", "<progetto corrente>"},
                                         {"projectKind", "<tipo progetto>"},
                                         {"projectStatus", "<stato progetto>"},
                                         {"projectChanges", "<controllo modifiche>"},
                                         {"projectEdit", "<editing>"}};
    for (auto it = initial.cbegin(); it != initial.cend(); ++it)
        QCOMPARE(text(it.key()), it.value());
    // No read-only decision is taken from the project.
    QCOMPARE(readOnly(), false);
    // With the server out of reach there is no version to report, and the label goes on offering
    // the check.
    QCOMPARE(label("btnVersion"), QString("Controlla versione app"));
    // The buttons are there all the same.
    QVERIFY(shell->item("btnAdmin")->isVisible());
    QVERIFY(shell->item("btnSync")->isVisible());
}

// With an own version of 1, a current version of 2 announces an update, and a minimum of 2 makes
// the application obsolete and read-only. The download button needs both a newer version and a
// release address: the first row has the address but nothing newer, so the button stays hidden.
void TstHomeScreen::versionLabel_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<bool>("release");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("downloadShown");
    QTest::addColumn<bool>("readOnly");

    // The application's own version is 1.
    QTest::newRow("up to date") << 1 << 1 << true << "Sei aggiornato, ver. 1" << false << false << false;
    QTest::newRow("update with release address")
        << 2 << 1 << true << "Aggiornamento disponibile" << true << true << false;
    QTest::newRow("update without release address")
        << 2 << 1 << false << "Aggiornamento disponibile" << true << false << false;
    QTest::newRow("below the minimum")
        << 3 << 2 << true << "Ver. obsoleta, contatta il supporto" << true << true << true;
    QTest::newRow("version query fails")
        << 0 << 0 << false << "Controlla versione app" << false << false << false;
}

void TstHomeScreen::versionLabel()
{
    QFETCH(int, current);
    QFETCH(int, minimum);
    QFETCH(bool, release);
    QFETCH(QString, text);
    QFETCH(bool, red);
    QFETCH(bool, downloadShown);
    QFETCH(bool, readOnly);
    // A current version of 0 marks the failing query; it is never sent as a version.
    if (current == 0)
        server.setReply("ver", QJsonObject{{"status", 500}});
    else
        setVersions(current, minimum, release);
    QVERIFY(prepare());
    // An editable project: only the version can make it read-only.
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    QCOMPARE(label("btnVersion"), text);
    const QColor labelColour = shell->find("btnVersion")->property("labelColor").value<QColor>();
    // Both sides are booleans: the label must be red exactly in the rows that say so, while other
    // colours are left open.
    QCOMPARE(labelColour == QColor("red"), red);
    QCOMPARE(shell->item("btnDownload")->isVisible(), downloadShown);
    // The fetched variable hides the method of the same name, hence the explicit this.
    QCOMPARE(this->readOnly(), readOnly);
    // The panel still says what the project allows.
    QCOMPARE(this->text("projectEdit"), QString("Modificabile"));
}

void TstHomeScreen::startUpLoadsTheProjectOnce()
{
    // The version query fails, so each load of the project asks the server again: the start-up
    // (the screen's own first load, then the window's) must ask exactly as often as one load does.
    server.setReply("ver", QJsonObject{{"status", 500}});
    QVERIFY(prepare());
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    const int atStart = server.requests("ver").size();
    // Without at least one request the comparison at the end would also pass as 0 against 0.
    QVERIFY(atStart > 0);
    // Forgets the start-up requests, so the second count holds just those of the single loadData
    // call that follows.
    server.clear();
    Shell::call(shell->home(), "loadData");
    QCOMPARE(atStart, server.requests("ver").size());
}

void TstHomeScreen::returningReloadsThePanel()
{
    setVersions(1, 1, false);
    QVERIFY(prepare());
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    QCOMPARE(text("projectEdit"), QString("Modificabile"));
    // Another screen covers the home screen while the database changes underneath. The changes are
    // made with plain SQL, so the new texts checked below have to come from reading the database
    // again on return.
    shell->call("pushStackView", {Shell::screen("PlainScreen.qml")});
    QCOMPARE(shell->depth(), 2);
    QVERIFY(shell->exec("update net_reference set editmode=1, descr='Via Dora'"));
    QVERIFY(shell->exec("insert into segments (code) values ('S_1')"));
    shell->call("popStackView");
    QCOMPARE(shell->depth(), 1);
    QCOMPARE(text("projectDescr"), QString("Via Dora"));
    QCOMPARE(text("projectEdit"), QString("Sola lettura"));
    QCOMPARE(text("projectChanges"), QString("Hai modifiche da inviare al server"));
    QVERIFY(readOnly());
}

void TstHomeScreen::mapWithoutProjectRefuses()
{
    setVersions(1, 1, false);
    QVERIFY(prepare());
    QVERIFY(shell->load());
    // The database is usable but empty, so the load did run: it writes Non definito over the
    // starting placeholder.
    QCOMPARE(text("projectDescr"), QString("Non definito"));
    QCOMPARE(text("projectKind"), QString("Non definito"));
    press("btnMap");
    QTRY_VERIFY_WITH_TIMEOUT(message()->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(message()->property("title").toString(), QString("Lavorazione"));
    QCOMPARE(messageText(), QString("Impossibile continuare\nNon hai scaricato alcun progetto"));
    // The depth is still 1, so no map screen was pushed behind the message.
    QCOMPARE(shell->depth(), 1);
}

// A missing setting counts as off; the first row stores nothing at all.
void TstHomeScreen::offlineBackground_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("off") << QString() << false;
    QTest::newRow("on") << "Y" << true;
}

void TstHomeScreen::offlineBackground()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    setVersions(1, 1, false);
    QVERIFY(prepare());
    if (!stored.isEmpty())
        QVERIFY(shell->model->setMetadata("mapsOffline", stored));
    QVERIFY(shell->load());
    QQuickItem* box = shell->item("offlineCheck");
    QCOMPARE(box->property("checked").toBool(), checked);
    // Showing the stored state writes nothing new.
    QCOMPARE(shell->model->getMetadata("mapsOffline"), stored);
    shell->click(box);
    QCOMPARE(box->property("checked").toBool(), !checked);
    // In the off row the clicks store Y and then N, in the on row N and then Y. Once clicked, off
    // is stored as N and not as an empty value.
    QCOMPARE(shell->model->getMetadata("mapsOffline"), QString(checked ? "N" : "Y"));
    shell->click(box);
    QCOMPARE(shell->model->getMetadata("mapsOffline"), QString(checked ? "Y" : "N"));
}

void TstHomeScreen::testServerMessageAtEveryReturn()
{
    setVersions(1, 1, false);
    // An empty file is enough: it is closed without content, and getTestMode below confirms that
    // its presence switches the mode.
    QFile marker(home.path() + "/Downloads/CorvanVINDO.test");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(prepare());
    QVERIFY(shell->model->getTestMode());
    QVERIFY(shell->load());
    QTRY_VERIFY_WITH_TIMEOUT(message()->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(message()->property("title").toString(), QString("Server"));
    QCOMPARE(messageText(), QString("Stai usando un server di test\nTutte le modifiche verranno perse"));
    // The first message must be gone, or it would satisfy the wait for the second one below.
    closeMessage();
    shell->call("pushStackView", {Shell::screen("PlainScreen.qml")});
    // Leaving the home screen shows nothing, so the next message can only come from the return.
    QVERIFY(!message()->property("visible").toBool());
    shell->call("popStackView");
    QTRY_VERIFY_WITH_TIMEOUT(message()->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(message()->property("title").toString(), QString("Server"));
}

void TstHomeScreen::versionCheckButton()
{
    // The first query fails: the label asks for a check, and the check asks again.
    setVersions(1, 1, false);
    // The last argument limits the error to one reply; later queries get the versions set above.
    server.setReply("ver", QJsonObject{{"status", 500}}, {}, 1);
    QVERIFY(prepare());
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    QCOMPARE(label("btnVersion"), QString("Controlla versione app"));
    // Drops the start-up requests, so the counts below belong to the click: one version query and
    // one rescue request.
    server.clear();
    press("btnVersion");
    QCOMPARE(label("btnVersion"), QString("Sei aggiornato, ver. 1"));
    QCOMPARE(server.requests("ver").size(), 1);
    QCOMPARE(server.requests("rescue").size(), 1);
    // An up-to-date answer changes the label without opening a message; updateDownload shows the
    // other case.
    QVERIFY(!message()->property("visible").toBool());
}

void TstHomeScreen::updateDownload_data()
{
    QTest::addColumn<bool>("serverHasFile");
    QTest::addColumn<QString>("label");
    QTest::newRow("downloaded") << true << "Ok";
    QTest::newRow("download refused") << false << "Errore download, riprovare";
}

void TstHomeScreen::updateDownload()
{
    QFETCH(bool, serverHasFile);
    QFETCH(QString, label);
    setVersions(2, 1, true);
    if (!serverHasFile)
        server.setReply("/downloads/VINDO_setup.zip", QJsonObject{{"status", 404}});
    QStringList opened;
    // Records the file in place of opening it on the desktop, and returns true to report success.
    DesktopOpener::setHandler([&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    QVERIFY(prepare());
    QVERIFY(shell->addProject(0));
    QVERIFY(shell->load());
    // Asking again only repeats the news; the download is a button of its own.
    press("btnVersion");
    QTRY_VERIFY_WITH_TIMEOUT(message()->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(message()->property("title").toString(), QString("Aggiornamento"));
    QCOMPARE(messageText(),
             QString("Aggiornamento ver. 2 disponibile\nContatta il tuo tecnico di riferimento"));
    closeMessage();

    press("btnDownload");
    // Read right after the click, without waiting: the download runs in the background, and
    // meanwhile the buttons give way to the busy display.
    QCOMPARE(this->label("btnDownload"), QString("Downloading..."));
    QVERIFY(!shell->item("homeButtons")->isVisible());
    QVERIFY(shell->item("downloadBusy")->isVisible());
    // The label changes to its final text when the download ends, so this wait also marks the
    // moment from which the results can be checked.
    QTRY_COMPARE_WITH_TIMEOUT(this->label("btnDownload"), label, testutils::untilTestLimit);
    QVERIFY(!shell->item("downloadBusy")->isVisible());
    if (serverHasFile) {
        // The file is saved under a fixed name of its own: VINDO_setup.zip on the server becomes
        // VINDO_update.zip in the download folder.
        const QString file = home.path() + "/Downloads/VINDO_update.zip";
        QCOMPARE(opened, QStringList{file});
        QVERIFY(QFileInfo(file).size() > 0);
        // After a successful download the application asks to quit, once. After a refused one
        // nothing is opened, the buttons come back and the application stays open.
        QTRY_COMPARE_WITH_TIMEOUT(shell->quitSpy->count(), 1, testutils::untilTestLimit);
    } else {
        QVERIFY(opened.isEmpty());
        QVERIFY(shell->item("homeButtons")->isVisible());
        QCOMPARE(shell->quitSpy->count(), 0);
    }
}

// Writes the home screen as the documentation shows it, into the build's screenshot folder.
void TstHomeScreen::screenshot()
{
    setVersions(1, 1, false);
    QVERIFY(prepare());
    QVERIFY(shell->addProject(0, 4, 0, "Torino - Via Po, rilievo cavidotti"));
    QVERIFY(shell->load());
    shell->window->resize(1280, 800);
    // The panel is 40 narrower than the window, so a width of 1240 tells that the layout has
    // followed the resize to 1280.
    QTRY_COMPARE_WITH_TIMEOUT(shell->item("projectPanel")->width(), 1240.0, testutils::untilTestLimit);
    QTRY_VERIFY_WITH_TIMEOUT(
        shell->find("homeForm")->findChild<QObject*>("btnAdmin")->property("visible").toBool(),
        testutils::untilTestLimit);
    // The software renderer draws through the scene: grab the window's whole content.
    QSharedPointer<QQuickItemGrabResult> grab = shell->window->contentItem()->grabToImage();
    QVERIFY(grab);
    // The grab finishes later, during rendering, and its result object must stay alive until then.
    // The next check accepts a signal already recorded as well as one still to come.
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(ready.count() > 0 || ready.wait(testutils::untilTestLimit));
    const QImage image = grab->image();
    // The image matches the window size only at a device pixel ratio of 1; a scaled display would
    // give a larger one.
    QCOMPARE(image.size(), QSize(1280, 800));
    const QString folder = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/home.png"));
}

// This main creates an application with a GUI, which the real window needs.
QTEST_MAIN(TstHomeScreen)
#include "tst_homescreen.moc"
