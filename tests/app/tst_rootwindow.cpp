// The root window "qrc:/main.qml" with the real data model, event hub and service: the stack of screens,
// the back button, the drawer and its server switch, and the event hub's reactions.

#include "HttpClient.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QtTest>
#include <memory>

using testutils::Shell;

// Drives the real root window and checks its stack depth, top screen, drawer, dialogs and quit
// signal. One temporary home serves the whole run; before each test the application data and the
// downloads folder are emptied, and afterwards the shell is destroyed. A test calls start()
// itself, so that it can first lay out files which the window reads while starting, as
// serverSwitch does. It then acts through window functions, clicks or the event hub, and reads the
// outcome back as QML properties, largely from probe screens that count the calls they get. Clicks
// and transitions finish later, so their results are awaited, while direct calls are checked at
// once.
class TstRootWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Null until start() has run and again after cleanup(); the helpers below dereference it
    // unchecked, so they need a successful start() first.
    std::unique_ptr<Shell> shell;

    // The marker in this folder decides the mode of the next start: with a file or even a
    // directory of that name present, getTestMode() is expected to be true.
    QString downloads() const { return home.path() + "/Downloads"; }
    QString marker() const { return downloads() + "/CorvanVINDO.test"; }

    // Starts the shell the way a run starts, with the database prepared and a seed stored.
    bool start()
    {
        // Refused at once: no request of these tests leaves the machine.
        shell = std::make_unique<Shell>("https://127.0.0.1:1");
        // The order matters: the database is opened before the seed is stored in it, and the
        // window loads last, so that it finds both. The first failing step skips the rest, and the
        // false result ends the test in its QVERIFY.
        return shell->openDb() && shell->model->setSeed("AB12") && shell->load();
    }

    // Gives the new top screen, or null when the stack did not grow by exactly one, so callers
    // verify the pointer before using it.
    QQuickItem* push(const QString& file)
    {
        // Measured relative to the present depth, so the helper works from any level, for example
        // from 1 to 2 or from 2 to 3.
        const int before = shell->depth();
        shell->call("pushStackView", {Shell::screen(file)});
        return shell->depth() == before + 1 ? shell->current() : nullptr;
    }

    // Only clicks. The effect, a pop or the opening drawer, may come later, so callers wait for it
    // with a QTRY macro.
    void back() { shell->click(shell->item("backButton")); }

    // Must return void, because the QTRY macros leave by a bare return. On a timeout that return
    // ends only this helper: the test is recorded as failed, yet its caller goes on.
    void openDrawer()
    {
        // "opened" turns true only when the enter transition is over, whereas "visible" is true
        // from its beginning. Waiting for "opened" keeps a following click from aiming at an entry
        // that is still sliding in.
        QObject* drawer = shell->find("drawer");
        Shell::invoke(drawer, "open");
        QTRY_VERIFY_WITH_TIMEOUT(drawer->property("opened").toBool(), testutils::untilTestLimit);
    }

    // Also waits for the drawer to vanish: "visible" stays true during the exit transition, and a
    // drawer still on screen could catch the caller's next click.
    void clickDrawerEntry(const QString& name)
    {
        openDrawer();
        shell->click(shell->item(name));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->find("drawer")->property("visible").toBool(),
                                 testutils::untilTestLimit);
    }

    // Lets the deferred calls of the window run; a quit asked for is then recorded.
    static void settle()
    {
        // Several rounds, because a deferred call may itself post another one. This serves checks
        // that something did not happen: there is no condition to wait for, so the queue is
        // drained before the count is compared with 0.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private slots:
    // Qt Test goes by these names: initTestCase() runs once, init() and cleanup() run around each
    // test and each data row, and a slot ending in _data supplies the rows for the slot named
    // before the suffix. Renaming one without the other breaks the pair.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheHomeScreen();
    void backOnHomeOpensTheDrawer();
    void popConsultsSaveData_data();
    void popConsultsSaveData();
    void exposedScreenLoadsAfterPop();
    void settingsScreensSaveTheirRecord_data();
    void settingsScreensSaveTheirRecord();
    void pushHandsOverTheMapAndLoads();
    void pushWithIdPrefersLoadDataId();
    void screensShareTheWindowsShell();
    void makeLoginRemembersTheRoute();
    void mainMenuReturnsHomeWithoutSaving();
    void headerFollowsTheScreen();
    void serverSwitch_data();
    void serverSwitch();
    void quitEntry();
    void eventReactions();
    void eventScreensArePushed_data();
    void eventScreensArePushed();
};

void TstRootWindow::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so none of them runs without its
    // temporary home.
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
}

void TstRootWindow::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    // Downloads may be a plain file, left by the "blocked" row of serverSwitch, or a folder.
    // QFile::remove() deals with the first and has no effect on a folder, which the next line
    // removes with its content. A leftover file would make mkpath() fail.
    QFile::remove(downloads());
    QDir(downloads()).removeRecursively();
    QVERIFY(QDir().mkpath(downloads()));
}

// Runs after a failed test too, so the old window and its model are gone before the next init()
// deletes the files beneath them.
void TstRootWindow::cleanup()
{
    shell.reset();
}

void TstRootWindow::startsOnTheHomeScreen()
{
    QVERIFY(start());
    QCOMPARE(shell->window->title(), QString("Stack"));
    QCOMPARE(shell->window->size(), QSize(800, 800));
    QCOMPARE(shell->depth(), 1);
    QCOMPARE(shell->current()->objectName(), QString("homeForm"));
    // A usable database: open, with a seed.
    QCOMPARE(shell->home()->property("dbIsOpened").toBool(), true);
    // The names have to match the QML properties letter for letter, "diasableFormChecks" included:
    // property() gives an invalid value for an unknown name, and the comparison then fails.
    const QVariantMap defaults{{"prjIsReadOnly", false}, {"legendType", 0},     {"loginRouteTo", ""},
                               {"loginRoleNeeded", ""},  {"photoDialogNum", 0}, {"diasableFormChecks", true}};
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        QCOMPARE(shell->window->property(it.key().toLatin1()), it.value());
    QObject* drawer = shell->find("drawer");
    // Two thirds of the window width, about 533.33. The 800.0 keeps the division in floating
    // point; with integers the result would be cut to 533.
    QCOMPARE(drawer->property("width").toReal(), 800.0 * 2 / 3);
    QVERIFY(shell->find("msgDlg") && shell->find("questionDlg"));
}

// With only the home screen on the stack there is nothing to pop, so the same button opens the
// drawer and the depth stays 1. Its text differs from the one headerFollowsTheScreen() expects
// above home.
void TstRootWindow::backOnHomeOpensTheDrawer()
{
    QVERIFY(start());
    QCOMPARE(shell->item("backButton")->property("text").toString(), QString(QChar(0xf0c9)));
    back();
    QTRY_VERIFY_WITH_TIMEOUT(shell->find("drawer")->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(shell->depth(), 1);
}

void TstRootWindow::popConsultsSaveData_data()
{
    QTest::addColumn<QString>("file");
    // The value the probe screen is to answer from saveData; false vetoes the pop.
    QTest::addColumn<bool>("leave");
    QTest::addColumn<int>("depth");
    QTest::newRow("without saveData") << "PlainScreen.qml" << true << 1;
    QTest::newRow("saveData true") << "ProbeScreen.qml" << true << 1;
    QTest::newRow("saveData false stays") << "ProbeScreen.qml" << false << 2;
}

void TstRootWindow::popConsultsSaveData()
{
    QFETCH(QString, file);
    QFETCH(bool, leave);
    QFETCH(int, depth);
    QVERIFY(start());
    QQuickItem* screen = push(file);
    QVERIFY(screen);
    screen->setProperty("leave", leave);
    back();
    // In the row that stays, the depth is 2 before the click as well, so this wait passes at once
    // and proves little. The count of saves below shows that the click did reach the pop and that
    // the screen refused it.
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), depth, testutils::untilTestLimit);
    if (file == "ProbeScreen.qml" && !leave) {
        QCOMPARE(screen->property("saves").toInt(), 1);
        QCOMPARE(shell->current(), screen);
        QVERIFY(!shell->find("drawer")->property("opened").toBool());
    }
}

// A screen loads once when pushed and once more when the screen above it goes, hence 1 and then 2.
// The pointer comparison shows that it is the same instance, not a new one.
void TstRootWindow::exposedScreenLoadsAfterPop()
{
    QVERIFY(start());
    QQuickItem* below = push("ProbeScreen.qml");
    QVERIFY(below);
    QCOMPARE(below->property("loads").toInt(), 1);
    QVERIFY(push("PlainScreen.qml"));
    back();
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 2, testutils::untilTestLimit);
    QCOMPARE(shell->current(), below);
    QCOMPARE(below->property("loads").toInt(), 2);
}

void TstRootWindow::settingsScreensSaveTheirRecord_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("records");
    // The two titles show that the word must come first: "Impostazioni mappa" stores a record,
    // while "Sonda Impostazioni" contains the same word later on and stores none.
    QTest::newRow("settings screen") << "Impostazioni mappa" << 1;
    QTest::newRow("other screen") << "Sonda Impostazioni" << 0;
}

void TstRootWindow::settingsScreensSaveTheirRecord()
{
    QFETCH(QString, title);
    QFETCH(int, records);
    QVERIFY(start());
    QQuickItem* screen = push("ProbeScreen.qml");
    QVERIFY(screen);
    // Changed after the push, so the expected record depends on the title being read at the time
    // of the pop.
    screen->setProperty("title", title);
    // The stack destroys a popped screen only once its transition has ended: read it right away.
    QPointer<QQuickItem> popped(screen);
    // Called directly instead of through back(), so that no event loop turns between the pop and
    // the reads below. Should the screen be gone all the same, the QPointer is null and the check
    // fails instead of reading a dangling pointer.
    shell->call("popStackView");
    QCOMPARE(shell->depth(), 1);
    QVERIFY(popped);
    QCOMPARE(popped->property("records").toInt(), records);
    QCOMPARE(popped->property("saves").toInt(), 1);
}

void TstRootWindow::pushHandsOverTheMapAndLoads()
{
    QVERIFY(start());
    QQuickItem* first = push("ProbeScreen.qml");
    QVERIFY(first);
    // Any object stands for the map item here.
    QObject map;
    // The map to hand over is taken from the screen on top at the time of the push, so it has to
    // be set before the second screen is pushed.
    first->setProperty("ownMap", QVariant::fromValue(&map));
    QQuickItem* second = push("ProbeScreen.qml");
    QVERIFY(second);
    QCOMPARE(second->property("receivedMap").value<QObject*>(), &map);
    QCOMPARE(second->property("loads").toInt(), 1);
    // A screen with no map to give hands nothing over.
    QQuickItem* third = push("ProbeScreen.qml");
    // The second screen received a map but has no ownMap set, so the third gets none: a received
    // map is not passed further down the line.
    QVERIFY(third);
    // A missing object can show up as a null variant or as a variant holding a null pointer; both
    // count as nothing received.
    QVERIFY(third->property("receivedMap").isNull() || !third->property("receivedMap").value<QObject*>());
    QVERIFY(!shell->find("drawer")->property("opened").toBool());
}

void TstRootWindow::pushWithIdPrefersLoadDataId()
{
    QVERIFY(start());
    shell->call("pushStackViewId", {Shell::screen("IdScreen.qml"), 7});
    QCOMPARE(shell->depth(), 2);
    // A screen offering both ways of loading gets the id through one of them only: byId holds 7
    // and byLoad stays empty. The probe screen below gets its id, 5, as the argument of its
    // ordinary load.
    QCOMPARE(shell->current()->property("byId").toList(), QVariantList{7});
    QCOMPARE(shell->current()->property("byLoad").toList(), QVariantList{});
    shell->call("pushStackViewId", {Shell::screen("ProbeScreen.qml"), 5});
    QCOMPARE(shell->depth(), 3);
    QCOMPARE(shell->current()->property("loadArgs").toList(), QVariantList{5});
    // No map item travels with an id push.
    QVERIFY(!shell->current()->property("receivedMap").value<QObject*>());
}

// Every screen the window opens gets the same shell: the window's flags, message dialog and page
// functions, so that what a screen uses is what the window has.
void TstRootWindow::screensShareTheWindowsShell()
{
    QVERIFY(start());
    QObject* screenShell = shell->home()->property("shell").value<QObject*>();
    QVERIFY(screenShell);
    shell->call("pushStackViewId", {Shell::screen("ProbeScreen.qml"), 5});
    QCOMPARE(shell->current()->property("shell").value<QObject*>(), screenShell);
    QCOMPARE(screenShell->property("msgDlg").value<QObject*>(), shell->find("msgDlg"));
    // Checked in both directions: a value set on the window is read through the shell, and one set
    // through the shell below arrives at the window. A mere copy would fail one of the two.
    shell->window->setProperty("prjIsReadOnly", true);
    QCOMPARE(screenShell->property("prjIsReadOnly").toBool(), true);
    screenShell->setProperty("diasableFormChecks", false);
    QCOMPARE(shell->window->property("diasableFormChecks").toBool(), false);
    // The shell holds its page functions as JavaScript values in properties, so they are fetched
    // and called as QJSValue. The depth going from 2 to 3 and back to 2 shows that they work on
    // the window's own stack.
    screenShell->property("pushStackView").value<QJSValue>().call({Shell::screen("ProbeScreen.qml")});
    QCOMPARE(shell->depth(), 3);
    QCOMPARE(shell->current()->property("shell").value<QObject*>(), screenShell);
    QCOMPARE(shell->current()->property("loads").toInt(), 1);
    screenShell->property("popStackView").value<QJSValue>().call();
    QCOMPARE(shell->depth(), 2);
}

void TstRootWindow::makeLoginRemembersTheRoute()
{
    QVERIFY(start());
    shell->call("makeLogin", {"DomainForm.qml", "ADMIN"});
    QCOMPARE(shell->window->property("loginRouteTo").toString(), QString("DomainForm.qml"));
    QCOMPARE(shell->window->property("loginRoleNeeded").toString(), QString("ADMIN"));
    // The login screen comes first.
    QCOMPARE(shell->depth(), 2);
    // The base URL of a screen's context names the QML file it came from, which identifies the
    // screen without relying on an object name.
    QCOMPARE(qmlContext(shell->current())->baseUrl(), QUrl("qrc:/kelto/LoginForm.qml"));
}

void TstRootWindow::mainMenuReturnsHomeWithoutSaving()
{
    QVERIFY(start());
    QCOMPARE(shell->item("projectEdit")->property("text").toString(), QString("Modificabile"));
    QQuickItem* first = push("ProbeScreen.qml");
    QQuickItem* second = push("ProbeScreen.qml");
    QVERIFY(first && second);
    // An ordinary pop would be refused by both screens; reaching home regardless shows that the
    // main menu does not ask them.
    first->setProperty("leave", false);
    second->setProperty("leave", false);
    // Spies keep their counts after the screens are destroyed, when the "saves" property can no
    // longer be read. The saving signal is declared in QML and has no C++ member pointer, hence
    // the string form.
    QSignalSpy firstGone(first, &QObject::destroyed);
    QSignalSpy secondGone(second, &QObject::destroyed);
    QSignalSpy firstSaves(first, SIGNAL(saving()));
    QSignalSpy secondSaves(second, SIGNAL(saving()));
    // A project appears meanwhile: the home screen is not reloaded by this way back.
    QVERIFY(shell->addProject(1));
    clickDrawerEntry("drawerMainMenu");
    QCOMPARE(shell->depth(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(firstGone.count() + secondGone.count(), 2, testutils::untilTestLimit);
    QCOMPARE(firstSaves.count() + secondSaves.count(), 0);
    QCOMPARE(shell->item("projectEdit")->property("text").toString(), QString("Modificabile"));
}

void TstRootWindow::headerFollowsTheScreen()
{
    QVERIFY(start());
    QObject* title = shell->find("headerTitle");
    QCOMPARE(title->property("text").toString(), QString("Principale"));
    QVERIFY(!shell->item("cfgButton")->isVisible());
    QVERIFY(!shell->item("optionsButton")->isVisible());
    QQuickItem* screen = push("ProbeScreen.qml");
    QVERIFY(screen);
    QCOMPARE(title->property("text").toString(), QString("Sonda"));
    QCOMPARE(shell->item("backButton")->property("text").toString(), QString(QChar(0xf053)));

    QQuickItem* cfg = shell->item("cfgButton");
    QQuickItem* options = shell->item("optionsButton");
    // Set while the screen is already on top: the buttons have to follow its properties as they
    // change, not just at the push.
    screen->setProperty("hasCfg", true);
    screen->setProperty("hasOption", true);
    QVERIFY(cfg->isVisible() && options->isVisible());
    shell->click(cfg);
    shell->click(options);
    QCOMPARE(screen->property("configs").toInt(), 1);
    QCOMPARE(screen->property("options").toInt(), 1);
    // The options button shows the screen's own icon only when the screen asks for it.
    const auto iconSource = [&] { return QQmlProperty::read(options, "icon.source").toUrl().toString(); };
    // "icon.source" is a grouped property, which QObject::property() cannot look up by a dotted
    // name; QQmlProperty can. The lambda reads it anew each time, so the second comparison sees
    // the changed icon.
    QCOMPARE(iconSource(), QString("qrc:/assets/svg/bars-solid.svg"));
    screen->setProperty("hasOptionIcon", true);
    QCOMPARE(iconSource(), QString("qrc:/assets/svg/camera-solid.svg"));
    // A screen without these members is left alone.
    QVERIFY(push("PlainScreen.qml"));
    QVERIFY(!cfg->isVisible() && !options->isVisible());
    // Both buttons are hidden now and cannot be clicked, so their functions are called directly.
    shell->call("openConfig");
    shell->call("openOptions");
}

void TstRootWindow::serverSwitch_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>(
        "before"); // the marker: "none", "file", "directory"; "blocked": downloads is a file
    // The application quits only if the answer is yes and the marker could be brought to the
    // wanted state. Having nothing to remove counts as success; failing to write or remove keeps
    // the application running and leaves the marker as it was.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("markerAfter");

    QTest::newRow("to test, written") << "drawerTest"
                                      << "none" << true << true << true;
    QTest::newRow("to test, answer NO") << "drawerTest"
                                        << "none" << false << false << false;
    QTest::newRow("to test, cannot write") << "drawerTest"
                                           << "blocked" << true << false << false;
    QTest::newRow("to production, removed") << "drawerProd"
                                            << "file" << true << true << false;
    QTest::newRow("to production, nothing to remove") << "drawerProd"
                                                      << "none" << true << true << false;
    QTest::newRow("to production, cannot remove") << "drawerProd"
                                                  << "directory" << true << false << true;
}

void TstRootWindow::serverSwitch()
{
    QFETCH(QString, entry);
    QFETCH(QString, before);
    QFETCH(bool, yes);
    QFETCH(bool, quits);
    QFETCH(bool, markerAfter);

    if (before == "file") {
        QFile f(marker());
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (before == "directory") {
        // A marker that cannot be removed as a file.
        QVERIFY(QDir().mkpath(marker() + "/x"));
    } else if (before == "blocked") {
        // Swaps the folder made by init() for an empty file of the same name, so that no marker
        // can be created beneath it.
        QVERIFY(QDir(downloads()).removeRecursively());
        QFile f(downloads());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Comes after the marker is laid out, because the mode is settled during the start.
    QVERIFY(start());
    QObject* dialog = shell->find("msgDlg");
    if (dialog->property("opened").toBool()) {
        // Test mode greets with a message first.
        Shell::invoke(dialog, "close");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), testutils::untilTestLimit);
    }

    clickDrawerEntry(entry);
    QObject* question = shell->find("questionDlg");
    QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), testutils::untilTestLimit);
    QCOMPARE(question->property("title").toString(), QString("Cambio server"));
    QCOMPARE(question->findChild<QObject*>("dlgMessage")->property("text").toString(),
             QString::fromUtf8("Corvan verrà chiusa\ndevi riaprirla\nOk?"));
    // The dialog carries the name of the action to run on yes, so this tells apart two entries
    // that show the same title and text.
    QCOMPARE(question->property("operation").toString(),
             QString(entry == "drawerTest" ? "switchSrvTest" : "switchSrvProd"));
    shell->click(question->findChild<QQuickItem*>(yes ? "dlgYes" : "dlgNo"));
    QTRY_VERIFY_WITH_TIMEOUT(!question->property("visible").toBool(), testutils::untilTestLimit);
    // A quit can be awaited, its absence cannot: the second branch lets pending calls run first,
    // so that a late quit would still be counted.
    if (quits) {
        QTRY_COMPARE_WITH_TIMEOUT(shell->quitSpy->count(), 1, testutils::untilTestLimit);
    } else {
        settle();
        QCOMPARE(shell->quitSpy->count(), 0);
    }
    // Holds for a directory too, which is why the row that cannot remove it expects true. In the
    // first row the marker now exists, yet the running model still reports production.
    QCOMPARE(QFileInfo::exists(marker()), markerAfter);
    // The server in use changes only at the next start.
    QCOMPARE(shell->model->getTestMode(), before == "file" || before == "directory");
}

void TstRootWindow::quitEntry()
{
    QVERIFY(start());
    // Unlike the server switch, this entry leads to the quit without a question being answered.
    clickDrawerEntry("drawerQuit");
    QTRY_COMPARE_WITH_TIMEOUT(shell->quitSpy->count(), 1, testutils::untilTestLimit);
}

void TstRootWindow::eventReactions()
{
    QVERIFY(start());
    QQuickItem* screen = push("ProbeScreen.qml");
    QVERIFY(screen);
    // No reaction: the map screen refreshes itself when shown again.
    shell->events->fireGisReload();
    emit shell->events->openPreviewByCode("P_1");
    QCOMPARE(shell->depth(), 2);
    // Closing the current form is a pop, which still asks the screen.
    screen->setProperty("leave", false);
    // The screen vetoes this first close, so the depth stays 2 and one save is counted; once it
    // agrees, the same event takes the stack back to 1.
    shell->events->fireCloseCurrentForm();
    QCOMPARE(shell->depth(), 2);
    QCOMPARE(screen->property("saves").toInt(), 1);
    screen->setProperty("leave", true);
    shell->events->fireCloseCurrentForm();
    QTRY_COMPARE_WITH_TIMEOUT(shell->depth(), 1, testutils::untilTestLimit);
}

void TstRootWindow::eventScreensArePushed_data()
{
    // The name of the event hub's method, looked up at run time, so its spelling must match
    // exactly, as in "fireOpenStatisticsDownalod". The second column is the path of the expected
    // screen below "qrc:/".
    QTest::addColumn<QString>("fire");
    QTest::addColumn<QString>("file");
    QTest::newRow("stats") << "fireOpenStats"
                           << "StatisticsForm.qml";
    QTest::newRow("photo") << "fireOpenPhoto"
                           << "kelto/PhotoForm.qml";
    QTest::newRow("preview") << "fireOpenPreview"
                             << "kelto/PhotoPreviewForm.qml";
    QTest::newRow("map config") << "fireOpenMapConfig"
                                << "GisConfigForm.qml";
    QTest::newRow("project load") << "fireOpenProjectLoad"
                                  << "ProjectLoadForm.qml";
    QTest::newRow("project download") << "fireOpenProjectDownload"
                                      << "ProjectDownloadForm.qml";
    QTest::newRow("legend") << "fireOpenLegend"
                            << "GisLegendMainForm.qml";
    QTest::newRow("manage choose") << "fireOpenManageProjectChoose"
                                   << "ProjectManageChooseForm.qml";
    QTest::newRow("manage") << "fireOpenManageProject"
                            << "ProjectManageForm.qml";
    QTest::newRow("backup") << "fireOpenBackup"
                            << "kelto/SyncBackup.qml";
    QTest::newRow("stats download") << "fireOpenStatisticsDownalod"
                                    << "StatisticsDownloadForm.qml";
    QTest::newRow("gis find") << "fireOpenGisFind"
                              << "GisFindNttForm.qml";
    QTest::newRow("load pni") << "fireOpenLoadPNI"
                              << "ProjectLoadPNIForm.qml";
    QTest::newRow("stats ziv") << "fireOpenStatisticsZiv"
                               << "StatisticsZivForm.qml";
    QTest::newRow("stats pubblica") << "fireOpenStatisticsPubblica"
                                    << "StatisticsPubblicaForm.qml";
}

void TstRootWindow::eventScreensArePushed()
{
    QFETCH(QString, fire);
    QFETCH(QString, file);
    QVERIFY(start());
    // invokeMethod() matches the name together with the argument types, so the two events that
    // carry arguments need branches of their own. When nothing matches it returns false, and
    // QVERIFY reports a misspelt row here instead of as a wrong depth.
    if (fire == "fireOpenPhoto")
        QVERIFY(QMetaObject::invokeMethod(shell->events.get(), "fireOpenPhoto", Q_ARG(QString, "S_1"),
                                          Q_ARG(QString, ""), Q_ARG(QString, "N_1")));
    else if (fire == "fireOpenPreview")
        QVERIFY(QMetaObject::invokeMethod(shell->events.get(), "fireOpenPreview", Q_ARG(QString, "/x.jpg")));
    else
        QVERIFY(QMetaObject::invokeMethod(shell->events.get(), fire.toLatin1()));
    // Checked without waiting: the event has to push its screen within the call itself.
    QCOMPARE(shell->depth(), 2);
    QCOMPARE(qmlContext(shell->current())->baseUrl(), QUrl("qrc:/" + file));
}

// Supplies main() with the application object the window needs. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstRootWindow)
#include "tst_rootwindow.moc"
