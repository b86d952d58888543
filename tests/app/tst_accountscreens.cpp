// The login, the administration screen and the user and group administration inside the real root
// window, with the data model and the service talking to the test project server over TLS, which
// checks the passwords and keeps the accounts the screens save.

#include "HttpClient.h"
#include "ScreenDriver.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QPointer>
#include <QQmlProperty>
#include <QtTest>
#include <memory>

using testutils::paramsOf;
using testutils::ScreenDriver;
using testutils::Shell;

namespace {

// Message texts caught while captureLog() is installed. It is global because a Qt message handler
// is a plain function with no object to carry state. rememberedPassword() empties it just before
// it installs the handler.
QStringList logLines;
// Keeps the text alone, without its type or place in the source. Nothing is passed on to the
// previous handler, so messages stay out of the test's output for as long as this one is
// installed.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines.append(text);
}

// The last text of a QML control's "text" property, followed until the control goes away.
class TextTracker : public QObject
{
    Q_OBJECT
public:
    // The control must exist: it is read at once, so that last holds a value even if the text
    // never changes afterwards.
    explicit TextTracker(QObject* control) : control(control)
    {
        last = control->property("text").toString();
        // The notify signal is looked up through the QML property system, which works for a "text"
        // property whatever the control's C++ class is. The slot is named by string, so this class
        // needs its Q_OBJECT.
        QQmlProperty(control, "text").connectNotifySignal(this, SLOT(changed()));
    }
    // A copy, still readable once the screen and its field are destroyed; it then holds the value
    // of the last change notified.
    QString last;

private slots:
    void changed() { last = control->property("text").toString(); }

private:
    // Not owned. After the constructor it is read only in changed(), which the control's own
    // signal calls, so it is not touched once the control is gone.
    QObject* control;
};

} // namespace

// One server serves the whole run, while each test, and each data row of a test, gets a new shell.
// Qt Test calls init() before a row and cleanup() after it; the row itself calls start(), drives
// the screens through ui, and then compares three things: what the screen shows, what the model
// stored and what the server recorded. The helpers returning bool are meant to be wrapped in
// QVERIFY, because a QVERIFY inside a helper ends only that helper and not the test that called
// it.
class TstAccountScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    testutils::TestServer server;
    std::unique_ptr<Shell> shell;
    // Holds a reference to *shell, so it must go first. Being declared after shell gives that
    // order on destruction, and cleanup() keeps the same order by hand.
    std::unique_ptr<ScreenDriver> ui;

    // The shell on a database with a seed, talking to the test server (or to another address).
    bool start(const QString& address = QString())
    {
        // An empty address stands for the test server. This must run before any helper that uses
        // shell or ui, since both are null until then.
        shell = std::make_unique<Shell>(address.isEmpty() ? server.address() : address);
        ui = std::make_unique<ScreenDriver>(*shell);
        // The order matters and the chain stops at the first failure: the tables must exist before
        // the seed is stored, and the root window is loaded last, on a model that is ready.
        return shell->openDb() && shell->model->setSeed("AB12") && shell->load();
    }

    // Reads the stored value from the model itself, so a test can tell what was saved from what a
    // screen merely displays.
    QString setting(const QString& key) const { return shell->model->getMetadata(key); }

    // The login screen as a screen asks for it, with the two fields filled as the user types them.
    bool openLogin(const QString& route, const QString& role)
    {
        // The result of the call is not looked at; a call that fails only logs a warning, and then
        // the wait below does not find the login screen.
        shell->call("makeLogin", {route, role});
        return ui->waitForScreen("loginForm");
    }
    // type() selects the old text before typing, so remembered values already in the fields are
    // replaced and not added to.
    void typeLogin(const QString& user, const QString& password)
    {
        ui->type("fieldUser", user);
        ui->type("fieldPassword", password);
    }

    // The user list, as the administration screen opens it.
    bool openUsers()
    {
        // The screen is on top before its list is filled, because the users come from the server.
        // The tile of anna, an active user of the fixture, shows that the reply has been drawn.
        shell->call("pushStackView", {"/kelto/usermgm/UserList.qml"});
        return ui->waitForScreen("userList") &&
               QTest::qWaitFor([&] { return tile("user_anna"); }, testutils::untilTestLimit);
    }
    // Looks the tile up afresh at each call, since the list draws its tiles anew after a reread
    // and a kept pointer could be stale. Unlike ui->control() it gives null without a warning,
    // which suits polling and checks that a tile is absent.
    QObject* tile(const QString& name) const { return ScreenDriver::findNamed(shell->current(), name); }
    QString tileIcon(const QString& id) const
    {
        // Only the file name is compared, so the icon folder does not matter. A missing tile gives
        // an empty string, which lets a retrying comparison go on while the list is being redrawn.
        QObject* icon = tile("icon_" + id);
        return icon ? icon->property("source").toUrl().fileName() : QString();
    }
    void openTile(const QString& id) { ui->click("open_" + id); }

    // The header's options button, then an entry of the screen's drawer.
    void chooseOption(const QString& entry)
    {
        // The options button is looked up from the root window, while the entry is looked up
        // inside the current screen.
        shell->click(shell->item("optionsButton"));
        QQuickItem* item = ui->control(entry);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(item->isVisible(), testutils::untilTestLimit);
        ui->click(entry);
        // The menu hands the focus back to the window when it has slid out: a field clicked
        // before then would lose it.
        const QPointer<QQuickItem> entryItem(item);
        // Choosing an entry may replace the screen and destroy the entry with it. The QPointer
        // then turns null, and a destroyed entry counts as hidden; a plain pointer would be read
        // after its object had gone.
        QTRY_VERIFY_WITH_TIMEOUT(!entryItem || !entryItem->isVisible(), testutils::untilTestLimit);
    }

    // The last request of an endpoint with this verb that the server answered (the first try of
    // each request is only challenged for the account).
    QJsonObject lastRequest(const QString& endpoint, const QString& method)
    {
        // Each match overwrites the one before, so the last in the server's list wins. Without a
        // match the object stays empty, and tests use isEmpty() on it to show that nothing was
        // sent.
        QJsonObject last;
        for (const QJsonValue r : server.requests(endpoint)) {
            const QJsonObject o = r.toObject();
            if (o.value("method").toString() == method &&
                o.value("headers").toObject().contains("authorization"))
                last = o;
        }
        return last;
    }

    // The server's current account of a user, read back by a fresh request of the store.
    QVariantMap serverUser(const QString& id)
    {
        // The spy is connected before the request is made, so the answer cannot slip by unseen.
        // The signal's first argument tells whether the read succeeded.
        QSignalSpy ready(shell->model.get(), &DBase::usersReady);
        shell->model->askUsers(id);
        if (!ready.wait(testutils::untilTestLimit) || !ready.at(0).at(0).toBool())
            return {};
        // The rows are fetched from the model only after a good answer. A failed read and an
        // unknown user both give an empty map, so the values compared afterwards come out empty.
        const QVariantList rows = shell->model->getServerVarList();
        return rows.isEmpty() ? QVariantMap() : rows.first().toMap();
    }

private slots:
    // Qt Test finds these four by name: the first and last run once, the middle two around every
    // row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A slot with the suffix _data fills the table of rows for the test of the same name, which
    // then runs once per row.
    void login_data();
    void login();
    void administrationThroughTheLogin();
    void rememberedPassword_data();
    void rememberedPassword();
    void passwordClearedWhenLeft_data();
    void passwordClearedWhenLeft();
    void loginDisabledWhilePending();
    void administrationEntries_data();
    void administrationEntries();
    void userTilesByRole();
    void editUser();
    void newUser_data();
    void newUser();
    void failedSaveKeepsTheEditor();
    void editGroup();
    void newGroup_data();
    void newGroup();
};

void TstAccountScreens::initTestCase()
{
    QVERIFY(home.isValid());
    // Must come before anything that asks for a standard path or uses HttpClient: it sets the
    // private home and starts libcurl for the process. cleanupTestCase() ends the latter.
    testutils::prepareShellProcess(home.path());
    QVERIFY(server.start("admin.json"));
    server.trustForQt();
}

void TstAccountScreens::init()
{
    server.reset();
    // The data folder of the previous row goes, so that no stored user, password or setting
    // carries over. The path depends on the private home set in initTestCase(); without that step
    // this would delete the data folder of whoever runs the test.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    // Done after the removal, so that the removal cannot undo it. If it fails, Qt Test skips the
    // test function for this row.
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
}

void TstAccountScreens::cleanup()
{
    // The driver refers to the shell, so it is dropped first. Dropping the shell here also ends
    // its use of the data folder before the next init() removes it.
    ui.reset();
    shell.reset();
}

void TstAccountScreens::cleanupTestCase()
{
    server.stop();
    // The counterpart of the start made in prepareShellProcess(). By now cleanup() has destroyed
    // the last shell, so no model is left that could still use HttpClient.
    HttpClient::globalCleanup();
}

void TstAccountScreens::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("address"); // "bad": a server that refuses connections
    QTest::addColumn<bool>("malformed");  // the second login step answers with a page, not JSON
    QTest::addColumn<bool>("obsolete");
    QTest::addColumn<QString>("error"); // empty with granted set: the login succeeds
    QTest::addColumn<QString>("granted");

    QTest::newRow("administrator, right password")
        << "anna"
        << "Segreta.1"
        << "ADMIN" << QString() << false << false << QString() << "ADMIN";
    // No role is asked for, so the one granted is the account's own, EDIT.
    QTest::newRow("any role asked, right password")
        << "mario"
        << "mario 123" << QString() << QString() << false << false << QString() << "EDIT";
    QTest::newRow("obsolete application: told, and still let in")
        << "vera"
        << "vera" << QString() << QString() << false << true << QString() << "VIEW";
    // Differs from the right password only in the case of its first letter, so a comparison that
    // ignored case would fail this row.
    QTest::newRow("wrong password") << "anna"
                                    << "segreta.1"
                                    << "ADMIN" << QString() << false << false
                                    << "Nome utente o password errati" << QString();
    // The text is the same as for a wrong password: the user is not told which of the two was
    // wrong.
    QTest::newRow("unknown user") << "nessuno"
                                  << "x" << QString() << QString() << false << false
                                  << "Nome utente o password errati" << QString();
    // Same account and password as in the successful row above; only the role asked for makes it
    // fail.
    QTest::newRow("role not granted")
        << "mario"
        << "mario 123"
        << "ADMIN" << QString() << false << false << "L'utente non ha il ruolo richiesto" << QString();
    QTest::newRow("user no longer active") << "luca"
                                           << "luca" << QString() << QString() << false << false
                                           << QString::fromUtf8("L'utente non è più attivo") << QString();
    QTest::newRow("server unreachable") << "anna"
                                        << "Segreta.1"
                                        << "ADMIN"
                                        << "bad" << false << false << "Unknown error" << QString();
    // The store has no text for a reply it cannot read: the line stays empty.
    QTest::newRow("malformed reply") << "anna"
                                     << "Segreta.1"
                                     << "ADMIN" << QString() << true << false << QString() << QString();
}

void TstAccountScreens::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, role);
    QFETCH(QString, address);
    QFETCH(bool, malformed);
    QFETCH(bool, obsolete);
    QFETCH(QString, error);
    QFETCH(QString, granted);
    // Success is read from granted and not from an empty error: the malformed reply has both
    // columns empty and is still a failure.
    const bool ok = !granted.isEmpty();
    if (malformed)
        server.setReply("doLogin", QJsonObject{{"body", "<html><body>Service unavailable</body></html>"}});
    QVERIFY(start(address == "bad" ? QString("https://127.0.0.1:1") : QString()));
    // What an earlier login left; a failed login must not touch it.
    QVERIFY(shell->model->setMetadata("last_user", "prima"));
    // These values match no row's user or password, so a failed login that stored anything would
    // show up below.
    QVERIFY(shell->model->setMetadata("last_pass", "vecchia"));
    // The key is used with this spelling wherever it is read or written; the login screen ticks
    // its box from it, as checked below. Respelling it in one place alone would leave the setting
    // unread.
    QVERIFY(shell->model->setMetadata("remebers_pass", "Y"));
    QVERIFY(shell->model->setMetadata("last_role", "VIEW"));
    shell->model->setIsObsolete(obsolete);

    // The screen asked for comes after the login; the login screen itself leaves the stack.
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), role));
    QCOMPARE(shell->current()->property("title").toString(), QString("Login"));
    QCOMPARE(ui->text("fieldUser"), QString("prima"));
    QCOMPARE(ui->text("fieldPassword"), QString("vecchia"));
    QVERIFY(ui->checked("checkSave"));
    typeLogin(user, password);
    // Connected before the click, because the login may finish inside it. QSignalSpy::wait() sees
    // only signals that arrive after it is called, so it could wait for a second one that never
    // comes; testing the list for being non-empty covers both cases.
    QSignalSpy done(shell->model.get(), &DBase::loginCompleted);
    // A refused connection can end the login while the click's own events are handled.
    ui->click("btnLogin");
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), testutils::untilTestLimit);
    QCOMPARE(done.at(0).at(0).toBool(), ok);

    if (ok) {
        QVERIFY(ui->waitForTitle("Semplice"));
        // Home and the requested screen. Had the login screen stayed in between, the depth would
        // be 3.
        QCOMPARE(shell->depth(), 2);
        QCOMPARE(setting("last_user"), user);
        // The password is stored because the box was ticked from the earlier setting and the test
        // leaves it so.
        QCOMPARE(setting("last_pass"), password);
        QCOMPARE(setting("remebers_pass"), QString("Y"));
        // What is stored is the role granted, not the one asked for: the row for mario asks for
        // none and stores EDIT.
        QCOMPARE(setting("last_role"), granted);
        QCOMPARE(shell->model->getLastUserRole(), granted);
        if (obsolete) {
            QVERIFY(ui->messageShown());
            QCOMPARE(ui->messageTitle(), QString("Lavorazione"));
            QCOMPARE(ui->messageText(), QString("Stai usando una versione obsoleta\nContatta il supporto"));
        } else {
            QVERIFY(!ui->message()->property("visible").toBool());
        }
    } else {
        QCOMPARE(ui->currentName(), QString("loginForm"));
        QCOMPARE(ui->text("errorLine"), error);
        QVERIFY(ui->enabled("btnLogin"));
        // All four settings still hold what was written before the login, so a refusal stores
        // neither the new user nor part of the attempt.
        QCOMPARE(setting("last_user"), QString("prima"));
        QCOMPARE(setting("last_pass"), QString("vecchia"));
        QCOMPARE(setting("remebers_pass"), QString("Y"));
        QCOMPARE(setting("last_role"), QString("VIEW"));
    }
}

void TstAccountScreens::administrationThroughTheLogin()
{
    QVERIFY(start());
    QQuickItem* admin = shell->item("btnAdmin");
    QVERIFY(admin && admin->isVisible());
    // The click goes to the middle of the item's first visual child, not of the item itself, so a
    // change in the order of its children would move it.
    shell->click(admin->childItems().first());
    QVERIFY(ui->waitForScreen("loginForm"));
    // "Annulla" goes back home.
    ui->click("btnCancel");
    QVERIFY(ui->waitForScreen("homeForm"));

    // The home screen stays on the stack beneath the login, so the item found earlier still exists
    // and is used again.
    shell->click(admin->childItems().first());
    QVERIFY(ui->waitForScreen("loginForm"));
    typeLogin("anna", "Segreta.1");
    ui->click("btnLogin");
    QVERIFY(ui->waitForScreen("domainForm"));
    QCOMPARE(shell->current()->property("title").toString(), QString("Admin"));
    QCOMPARE(paramsOf(lastRequest("doLogin", "GET")).value("role"), QString("ADMIN"));
    // The login screen left the stack: back leads home.
    QCOMPARE(shell->depth(), 2);
    shell->click(shell->item("backButton"));
    QVERIFY(ui->waitForScreen("homeForm"));
}

void TstAccountScreens::rememberedPassword_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

void TstAccountScreens::rememberedPassword()
{
    QFETCH(bool, remember);
    const QString password = "mario 123";
    QVERIFY(start());
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), QString()));
    // The data folder was emptied in init(), so there is no earlier user to offer and the box
    // starts unticked. That is why a single click below is enough to tick it.
    QCOMPARE(ui->text("fieldUser"), QString());
    QCOMPARE(ui->text("fieldPassword"), QString());
    QVERIFY(!ui->checked("checkSave"));
    typeLogin("mario", password);
    if (remember)
        ui->click("checkSave");
    QCOMPARE(ui->checked("checkSave"), remember);
    // Follows the password field to its end: the screen clears it when it leaves the stack.
    TextTracker shown(ui->control("fieldPassword"));
    // Shows that the tracker follows the right field before its later emptiness is taken as a
    // result.
    QCOMPARE(shown.last, password);

    logLines.clear();
    // The handler is swapped only around the login itself, after the password has been typed.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    ui->click("btnLogin");
    // The result is kept and checked only after the old handler is back. A QVERIFY here would
    // leave the function on failure with captureLog() still installed, and later messages would
    // vanish from the output.
    const bool opened = ui->waitForTitle("Semplice");
    qInstallMessageHandler(previous);
    QVERIFY(opened);
    // qAsConst keeps the range loop from detaching, and so copying, the shared list.
    for (const QString& line : qAsConst(logLines))
        QVERIFY2(!line.contains(password), qPrintable(line));
    QCOMPARE(setting("last_user"), QString("mario"));
    QCOMPARE(setting("remebers_pass"), QString(remember ? "Y" : "N"));
    // Without the box an empty password is stored, while the user name is kept in both cases.
    QCOMPARE(setting("last_pass"), remember ? password : QString());
    // Retried, because the field is cleared as the login screen leaves, which may come after the
    // new screen has its title.
    QTRY_COMPARE_WITH_TIMEOUT(shown.last, QString(), testutils::untilTestLimit);

    // The next visit: the user, and the password only when remembered.
    shell->call("popStackView");
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), QString()));
    QCOMPARE(ui->text("fieldUser"), QString("mario"));
    QCOMPARE(ui->text("fieldPassword"), remember ? password : QString());
    QCOMPARE(ui->checked("checkSave"), remember);
}

void TstAccountScreens::passwordClearedWhenLeft_data()
{
    QTest::addColumn<QString>("way");
    // The value is the object name to click, and also what the test branches on.
    QTest::newRow("Annulla") << "btnCancel";
    QTest::newRow("main menu") << "drawerMainMenu";
}

void TstAccountScreens::passwordClearedWhenLeft()
{
    QFETCH(QString, way);
    QVERIFY(start());
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), QString()));
    typeLogin("mario", "segreto");
    TextTracker shown(ui->control("fieldPassword"));
    QCOMPARE(shown.last, QString("segreto"));
    if (way == "drawerMainMenu") {
        QObject* drawer = shell->find("drawer");
        Shell::invoke(drawer, "open");
        // The entry is clicked only once the drawer is fully open; while it slides, the entry is
        // still moving.
        QTRY_VERIFY_WITH_TIMEOUT(drawer->property("opened").toBool(), testutils::untilTestLimit);
        shell->click(shell->item(way));
    } else {
        ui->click(way);
    }
    QVERIFY(ui->waitForScreen("homeForm"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.last, QString(), testutils::untilTestLimit);
    // The raw list is used here and not lastRequest(), so even a first, unauthenticated try would
    // be noticed.
    QVERIFY(server.requests("initLogin").isEmpty());
}

void TstAccountScreens::loginDisabledWhilePending()
{
    // The first step of the login answers late.
    server.setReply("initLogin", QJsonObject{{"json", QJsonObject{{"seed", 42}}}, {"delay", 1.5}});
    QVERIFY(start());
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), QString()));
    typeLogin("mario", "mario 123");
    QSignalSpy done(shell->model.get(), &DBase::loginCompleted);
    ui->click("btnLogin");
    // Checked at once, without a wait: the late answer leaves 1.5 seconds in which the login is
    // known to be pending.
    QVERIFY(!ui->enabled("btnLogin"));
    // A second start, even past the disabled button, sends nothing: one login is on its way.
    Shell::call(shell->current(), "login");
    QVERIFY(done.wait(testutils::untilTestLimit));
    QCOMPARE(done.count(), 1);
    // One login leaves two entries for this step, a first try that is challenged and a second with
    // the account. Counting those that carry the authorization header makes one login count as 1,
    // so a second login would give 2.
    int asked = 0;
    for (const QJsonValue r : server.requests("initLogin"))
        asked += r.toObject().value("headers").toObject().contains("authorization") ? 1 : 0;
    QCOMPARE(asked, 1);
    // The seed of this late answer was not the server's own: the login is refused, and can be tried again.
    QCOMPARE(ui->text("errorLine"), QString("Nome utente o password errati"));
    QVERIFY(ui->enabled("btnLogin"));
}

void TstAccountScreens::administrationEntries_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("screen"); // empty: the event only
    QTest::addColumn<QString>("signal");
    QTest::newRow("project load") << "rowProjectLoad"
                                  << "projectLoadForm"
                                  << "openProjectLoad()";
    QTest::newRow("project administration") << "rowManageProject"
                                            << "projectManageChooseForm"
                                            << "openManageProjectChoose()";
    QTest::newRow("users") << "rowUsers"
                           << "userList" << QString();
}

void TstAccountScreens::administrationEntries()
{
    QFETCH(QString, row);
    QFETCH(QString, screen);
    QFETCH(QString, signal);
    QVERIFY(start());
    // The administration screen is opened directly, without a login, since only its entries are
    // tested here.
    shell->call("pushStackView", {"DomainForm.qml"});
    QVERIFY(ui->waitForScreen("domainForm"));
    std::unique_ptr<QSignalSpy> spy;
    // The leading "2" is what Qt's SIGNAL() macro puts before a signature, and the spy needs it
    // for a signal given as text: "openProjectLoad()" becomes "2openProjectLoad()".
    if (!signal.isEmpty())
        spy = std::make_unique<QSignalSpy>(shell->events.get(), ("2" + signal).toLatin1().constData());
    ui->click(row + "Button");
    // No wait: the event is expected to be raised while the click is handled, and once only.
    if (spy)
        QCOMPARE(spy->count(), 1);
    if (!screen.isEmpty())
        QVERIFY(ui->waitForScreen(screen));
}

void TstAccountScreens::userTilesByRole()
{
    QVERIFY(start());
    QVERIFY(openUsers());
    QCOMPARE(shell->current()->property("title").toString(), QString("Utenti"));
    QVERIFY(ui->checked("checkHideInactive"));
    // The list asks without a "user" parameter, which is how a request for all users differs from
    // the editor's request for one.
    QVERIFY(paramsOf(lastRequest("users", "GET")).isEmpty());
    const QMap<QString, QString> icons{{"anna", "user-shield-solid.svg"},
                                       {"mario", "user-edit-solid.svg"},
                                       {"rita", "user-check-solid.svg"},
                                       {"vera", "user-solid.svg"}};
    for (auto it = icons.cbegin(); it != icons.cend(); ++it)
        QCOMPARE(tileIcon(it.key()), it.value());
    // A plain viewer is drawn narrower.
    QCOMPARE(tile("icon_vera")->property("width").toInt(), 44);
    QCOMPARE(tile("icon_anna")->property("width").toInt(), 64);
    // With the box ticked the inactive user has no tile at all, not merely a hidden one.
    QVERIFY(!tile("user_luca"));

    ui->click("checkHideInactive");
    QTRY_VERIFY_WITH_TIMEOUT(tile("user_luca"), testutils::untilTestLimit);
    // Being inactive decides the icon, and anna's remains the one of her role.
    QCOMPARE(tileIcon("luca"), QString("user-slash-solid.svg"));
    QCOMPARE(tileIcon("anna"), QString("user-shield-solid.svg"));
}

void TstAccountScreens::editUser()
{
    QVERIFY(start());
    QVERIFY(openUsers());
    openTile("mario");
    QVERIFY(ui->waitForScreen("userEdit"));
    QCOMPARE(shell->current()->property("title").toString(), QString("Edit Utente"));
    // The editor asks the server for the account after it opens; its fields are compared only when
    // that has been read.
    QTRY_COMPARE_WITH_TIMEOUT(shell->current()->property("phase").toString(), QString("ready"),
                              testutils::untilTestLimit);
    QCOMPARE(paramsOf(lastRequest("users", "GET")).value("user"), QString("mario"));
    QCOMPARE(ui->text("fieldUserId"), QString("mario"));
    QVERIFY(ui->property("fieldUserId", "readOnly").toBool());
    QCOMPARE(ui->text("fieldPassword"), QString());
    QVERIFY(ui->checked("radioEdit"));
    QVERIFY(!ui->checked("radioView"));
    QVERIFY(ui->checked("checkActive"));
    QVERIFY(ui->checked("group_g1"));
    QVERIFY(ui->checked("group_g2"));
    QVERIFY(!ui->checked("group_g3"));
    // Nothing changed yet: nothing to save.
    QVERIFY(!ui->enabled("btnSave"));

    ui->click("radioAdmin");
    QVERIFY(ui->enabled("btnSave"));
    ui->click("group_g2");
    ui->click("btnSave");
    QVERIFY(ui->waitForScreen("userList"));
    const QMap<QString, QString> sent = paramsOf(lastRequest("users", "POST"));
    QCOMPARE(sent.value("user"), QString("mario"));
    QCOMPARE(sent.value("role"), QString("ADMIN"));
    // Mario starts in g1 and g2. Unticking g2 leaves g1, and each group is followed by a
    // semicolon, hence "g1;".
    QCOMPARE(sent.value("groups"), QString("g1;"));
    QCOMPARE(sent.value("is_enabled"), QString("1"));
    // An empty password field sends no password.
    QVERIFY(!sent.contains("pass"));
    // The list read the users again.
    QTRY_COMPARE_WITH_TIMEOUT(tileIcon("mario"), QString("user-shield-solid.svg"), testutils::untilTestLimit);
    QVERIFY(tile("user_anna"));

    // Read back by a separate request, so this shows what the server keeps and not what the editor
    // believes it sent.
    const QVariantMap stored = serverUser("mario");
    QCOMPARE(stored.value("role").toString(), QString("ADMIN"));
    QCOMPARE(stored.value("groups").toList().size(), 1);
}

void TstAccountScreens::newUser_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("refusal"); // empty: saved
    // Shared by the refusals, which are compared as a whole text, line breaks included.
    const QString head = "Impossibile continuare\n";
    const QString rule =
        head + QString::fromUtf8("[User ID] può contenere solo:\nLettere + numeri\nCaratteri '.' e '_'");
    QTest::newRow("no id") << QString() << head + "Devi compilare [User ID]";
    QTest::newRow("blank in the id") << "nuovo utente" << rule;
    QTest::newRow("hyphen in the id") << "nuovo-utente" << rule;
    QTest::newRow("letters, digits, dot and underscore") << "nuovo.Utente_2" << QString();
}

void TstAccountScreens::newUser()
{
    QFETCH(QString, id);
    QFETCH(QString, refusal);
    QVERIFY(start());
    QVERIFY(openUsers());
    chooseOption("optionAddUser");
    QVERIFY(ui->waitForScreen("userEdit"));
    QTRY_COMPARE_WITH_TIMEOUT(shell->current()->property("phase").toString(), QString("ready"),
                              testutils::untilTestLimit);
    QVERIFY(!ui->property("fieldUserId", "readOnly").toBool());
    QVERIFY(ui->checked("radioView"));
    QVERIFY(ui->checked("checkActive"));
    QVERIFY(!ui->checked("group_g1"));
    // An empty id is typed too: the field is clicked, selected and deleted, so it ends up empty
    // like one never filled in.
    ui->type("fieldUserId", id);
    ui->type("fieldPassword", "primo accesso");
    server.clear();
    ui->click("btnSave");
    if (!refusal.isEmpty()) {
        QVERIFY(ui->messageShown());
        QCOMPARE(ui->messageTitle(), QString("Lavorazione"));
        QCOMPARE(ui->messageText(), refusal);
        QCOMPARE(ui->currentName(), QString("userEdit"));
        // The refusal comes from the screen itself: no save has reached the server.
        QVERIFY(lastRequest("users", "POST").isEmpty());
        return;
    }
    QVERIFY(ui->waitForScreen("userList"));
    const QMap<QString, QString> sent = paramsOf(lastRequest("users", "POST"));
    QCOMPARE(sent.value("user"), id);
    QCOMPARE(sent.value("role"), QString("VIEW"));
    QCOMPARE(sent.value("pass"), QString("primo accesso"));
    // No group ticked.
    QCOMPARE(sent.value("groups"), QString("CLEAR"));
    // The list still hides inactive users, so the tile also shows that the new account is active.
    QTRY_VERIFY_WITH_TIMEOUT(tile("user_" + id), testutils::untilTestLimit);

    // The new user can log in with the password given.
    QVERIFY(openLogin(Shell::screen("PlainScreen.qml"), QString()));
    typeLogin(id, "primo accesso");
    ui->click("btnLogin");
    QVERIFY(ui->waitForTitle("Semplice"));
}

void TstAccountScreens::failedSaveKeepsTheEditor()
{
    QVERIFY(start());
    QVERIFY(openUsers());
    openTile("vera");
    QVERIFY(ui->waitForScreen("userEdit"));
    // The editor must have finished reading before the reply below is replaced: the same endpoint
    // serves reads and saves, so an earlier change would break the loading as well.
    QTRY_COMPARE_WITH_TIMEOUT(shell->current()->property("phase").toString(), QString("ready"),
                              testutils::untilTestLimit);
    // Answered late enough that the editor is seen waiting.
    server.setReply("users", QJsonObject{{"status", 500}, {"body", "down"}, {"delay", 1.0}});
    // Vera is active, so this unticks the box and gives the editor something to save.
    ui->click("checkActive");
    QSignalSpy saved(shell->model.get(), &DBase::userSaved);
    ui->click("btnSave");
    QVERIFY(!ui->enabled("btnSave"));
    QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), testutils::untilTestLimit);
    QCOMPARE(saved.at(0).at(0).toBool(), false);
    // Nothing is shown; the editor stays with the change, ready to be saved again.
    QCOMPARE(ui->currentName(), QString("userEdit"));
    // Still unticked, so the user's change was neither undone nor read over from the server.
    QVERIFY(!ui->checked("checkActive"));
    QVERIFY(ui->enabled("btnSave"));
    QVERIFY(!ui->message()->property("visible").toBool());
}

void TstAccountScreens::editGroup()
{
    QVERIFY(start());
    QVERIFY(openUsers());
    chooseOption("optionGroups");
    QVERIFY(ui->waitForScreen("groupList"));
    QCOMPARE(shell->current()->property("title").toString(), QString("Gruppi"));
    QTRY_VERIFY_WITH_TIMEOUT(tile("group_g1"), testutils::untilTestLimit);
    QCOMPARE(tileIcon("g1"), QString("users-solid.svg"));
    QVERIFY(!tile("group_g3"));
    // The box asks the server again and then draws the tiles anew.
    QSignalSpy reread(shell->model.get(), &DBase::groupsReady);
    ui->click("checkHideInactive");
    QTRY_VERIFY_WITH_TIMEOUT(!reread.isEmpty(), testutils::untilTestLimit);
    // The answer alone is not enough, as the tiles are drawn after it. Opening a tile earlier
    // could hit one that is about to be replaced.
    QTRY_VERIFY_WITH_TIMEOUT(tile("group_g3"), testutils::untilTestLimit);
    QCOMPARE(tileIcon("g3"), QString("user-slash-solid.svg"));

    openTile("g2");
    QVERIFY(ui->waitForScreen("groupEdit"));
    QCOMPARE(shell->current()->property("title").toString(), QString("Edit Gruppo"));
    // The description arrives with the server's reply, so waiting for it also makes the checks
    // below run on a filled editor.
    QTRY_COMPARE_WITH_TIMEOUT(ui->text("fieldDescr"), QString("Squadra sud"), testutils::untilTestLimit);
    QCOMPARE(paramsOf(lastRequest("groups", "GET")).value("group"), QString("g2"));
    QCOMPARE(ui->text("fieldGroupId"), QString("g2"));
    QVERIFY(ui->property("fieldGroupId", "readOnly").toBool());
    QVERIFY(ui->checked("checkActive"));
    QVERIFY(!ui->enabled("btnSave"));
    ui->type("fieldDescr", "Squadra centro");
    ui->click("checkActive");
    ui->click("btnSave");
    QVERIFY(ui->waitForScreen("groupList"));
    const QMap<QString, QString> sent = paramsOf(lastRequest("groups", "POST"));
    // The whole map is compared, so a parameter too many fails as well as one missing.
    QCOMPARE(sent,
             (QMap<QString, QString>{{"group", "g2"}, {"desc", "Squadra centro"}, {"is_enabled", "0"}}));
    // Read again: g2 is now inactive (the inactive groups are shown).
    QTRY_COMPARE_WITH_TIMEOUT(tileIcon("g2"), QString("user-slash-solid.svg"), testutils::untilTestLimit);
    QCOMPARE(tileIcon("g1"), QString("users-solid.svg"));
}

void TstAccountScreens::newGroup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("descr");
    QTest::addColumn<QString>("refusal"); // empty: saved
    const QString head = "Impossibile continuare\n";
    QTest::newRow("no id") << QString() << "Squadra est" << head + "Devi compilare [Group ID]";
    QTest::newRow("blank in the id")
        << "squadra est"
        << "Squadra est"
        << head + QString::fromUtf8("[Group ID] può contenere solo:\nLettere + numeri\nCaratteri '.' e '_'");
    // The id is valid here, so only the missing description can cause the refusal.
    QTest::newRow("no description") << "g4" << QString() << head + "Devi compilare [Descrizione]";
    QTest::newRow("complete") << "g4"
                              << "Squadra est" << QString();
}

void TstAccountScreens::newGroup()
{
    QFETCH(QString, id);
    QFETCH(QString, descr);
    QFETCH(QString, refusal);
    QVERIFY(start());
    shell->call("pushStackView", {"/kelto/usermgm/GroupList.qml"});
    QVERIFY(ui->waitForScreen("groupList"));
    QTRY_VERIFY_WITH_TIMEOUT(tile("group_g1"), testutils::untilTestLimit);
    chooseOption("optionAddGroup");
    QVERIFY(ui->waitForScreen("groupEdit"));
    QVERIFY(!ui->property("fieldGroupId", "readOnly").toBool());
    ui->type("fieldGroupId", id);
    // For the row without a description this leaves the field empty; the id typed before is then
    // the only text on the screen.
    ui->type("fieldDescr", descr);
    // The active box, ticked off and on again, marks a change even with both fields empty.
    ui->click("checkActive");
    ui->click("checkActive");
    server.clear();
    ui->click("btnSave");
    if (!refusal.isEmpty()) {
        QVERIFY(ui->messageShown());
        QCOMPARE(ui->messageTitle(), QString("Lavorazione"));
        QCOMPARE(ui->messageText(), refusal);
        QCOMPARE(ui->currentName(), QString("groupEdit"));
        QVERIFY(lastRequest("groups", "POST").isEmpty());
        return;
    }
    QVERIFY(ui->waitForScreen("groupList"));
    // The active box was clicked twice and is ticked again, hence "1".
    QCOMPARE(paramsOf(lastRequest("groups", "POST")),
             (QMap<QString, QString>{{"group", id}, {"desc", descr}, {"is_enabled", "1"}}));
    QTRY_VERIFY_WITH_TIMEOUT(tile("group_" + id), testutils::untilTestLimit);
}

// Supplies main(): it creates the application object and runs the private slots as tests. Both
// Q_OBJECT classes are declared in a .cpp, so moc's code for them has to be included below, or
// they would not link.
QTEST_MAIN(TstAccountScreens)
#include "tst_accountscreens.moc"
