// The project screens of the administrator (choose a project, edit it, close or delete it) and the
// surveyor's project state screen, inside the real root window, with the data model and the service
// talking to the test project server over TLS, which keeps what the screens change.

#include "HttpClient.h"
#include "ScreenDriver.h"
#include "ShellFixture.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

using testutils::paramsOf;
using testutils::ScreenDriver;
using testutils::Shell;

// Each test starts a shell, moves to a page as a user would, acts on it, and then compares up to
// three places: the page, the requests the server recorded and the project row in the local
// database. init() prepares the server and the data folder but does not start the shell, because
// tests differ in whether project 12 is also on the device and in what must be set beforehand.
// Pages read from the server as they open, so replies and metadata that should affect a page are
// set before it is opened.
class TstProjectScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    testutils::TestServer server;
    std::unique_ptr<Shell> shell;
    // Made from *shell and therefore reset before it in cleanup().
    std::unique_ptr<ScreenDriver> ui;

    // The shell on a database with a seed, talking to the test server; currentProject: the server's
    // project 12 is also the one on this device.
    bool start(bool currentProject = false)
    {
        shell = std::make_unique<Shell>(server.address());
        ui = std::make_unique<ScreenDriver>(*shell);
        if (!shell->openDb() || !shell->model->setSeed("AB12"))
            return false;
        // The project row is added before the root window is loaded, so the shell finds it there
        // from the beginning.
        if (currentProject && !shell->addProject(0, 4, 0, "Via Po"))
            return false;
        return shell->load();
    }

    // Reads one column of the first row, which suits tests that have at most one project on the
    // device. No row and a failed query both give an invalid QVariant, and the tests for projects
    // of the server only rely on that.
    QVariant local(const QString& column)
    {
        QSqlQuery q(shell->model->handle());
        if (!q.exec("select " + column + " from net_reference") || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The projects the server lists for a region, in the choice page's terms.
    bool openChoice()
    {
        QMetaObject::invokeMethod(shell->events.get(), "fireOpenManageProjectChoose");
        return ui->waitForScreen("projectManageChooseForm");
    }
    // The entries are compared as shown: description, load time and state in one text, as in "Via
    // Po (05/01/24 08:30) - IN LAV".
    QStringList projectTexts() const { return ui->choices("boxProject"); }

    QJsonArray authorised(const QString& endpoint)
    {
        QJsonArray out;
        for (const QJsonValue r : server.requests(endpoint)) {
            // Requests recorded without this header are left out, so the counts and the "nothing
            // was sent" checks in the tests are about authorised requests.
            if (r.toObject().value("headers").toObject().contains("authorization"))
                out.append(r);
        }
        return out;
    }
    QJsonObject lastRequest(const QString& endpoint)
    {
        const QJsonArray all = authorised(endpoint);
        // An empty object means that no authorised request reached the endpoint; failedSaveStays()
        // uses this to tell a refused save from one that was not sent.
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

    // The editor of a project, reached from the choice page.
    bool openEditor(const QString& province, int row)
    {
        if (!openChoice())
            return false;
        // The region comes first because choosing it refills the provinces.
        ui->choose("boxRegion", "Piemonte");
        ui->choose("boxProvince", province);
        // The project is picked by its position in the filtered list. For Torino, row 0 is "Via
        // Po", number 12, and row 1 is "Corso Francia", number 13.
        ScreenDriver::findNamed(shell->current(), "boxProject")->setProperty("currentIndex", row);
        ui->click("rowManageButton");
        return ui->waitForScreen("projectManageForm");
    }

    // The project state page as the synchronisation screen opens it.
    bool openState()
    {
        shell->call("pushStackView", {"ProjectEditForm.qml"});
        return ui->waitForScreen("projectEditForm");
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void choiceListsByPlaceAndState();
    // Supplies the rows for closeFromTheChoice(); Qt Test finds it by the suffix of its name.
    void closeFromTheChoice_data();
    void closeFromTheChoice();
    void editorShowsTheProject();
    void saveFromTheEditor_data();
    void saveFromTheEditor();
    void failedSaveStays();
    void unreadProjectIsNotSaved();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void statePage_data();
    void statePage();
    void stateButtons_data();
    void stateButtons();
    void stateNotStoredKeepsTheSynchronisationShut();
};

void TstProjectScreens::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
    // The zone is in force: the spring hour does not exist on the local clock.
    QVERIFY(!QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::LocalTime).isValid());
    QVERIFY(server.start("admin.json"));
    server.trustForQt();
}

void TstProjectScreens::init()
{
    server.reset();
    // Clears what the previous test left in the application's data folder, while no shell has it
    // open.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
}

void TstProjectScreens::cleanup()
{
    // The driver works on the shell, so it goes first.
    ui.reset();
    shell.reset();
}

void TstProjectScreens::cleanupTestCase()
{
    server.stop();
    HttpClient::globalCleanup();
}

void TstProjectScreens::choiceListsByPlaceAndState()
{
    QVERIFY(start());
    // Stored before the page opens, because the first list request already carries the user as
    // userid.
    QVERIFY(shell->model->setMetadata("last_user", "anna"));
    QVERIFY(openChoice());
    QCOMPARE(shell->current()->property("title").toString(), QString("Progetto - seleziona"));
    // The lookup tables came with the page; only the places in use, "QUALSIASI" first.
    QCOMPARE(ui->choices("boxRegion"), (QStringList{"Liguria", "Piemonte"}));
    QCOMPARE(ui->choices("boxProvince"), (QStringList{"QUALSIASI", "Genova"}));
    QCOMPARE(ui->choices("boxStatus"), (QStringList{"<Opzionale, stato progetti>", "Progetti in lavorazione",
                                                    "Progetti lavorati", "Progetti chiusi"}));
    QCOMPARE(projectTexts(), QStringList{"Genova Centro (01/03/24 10:10) - IN LAV"});
    QMap<QString, QString> asked = paramsOf(lastRequest("listProjects"));
    QCOMPARE(asked.value("id_regi"), QString("2"));
    // 0 stands for "QUALSIASI" and, below, -1 for the optional state left open: both filters are
    // always sent, with these values when unset.
    QCOMPARE(asked.value("id_prov"), QString("0"));
    QCOMPARE(asked.value("status"), QString("-1"));
    QCOMPARE(asked.value("userid"), QString("anna"));

    ui->choose("boxRegion", "Piemonte");
    // The new region puts the province back to "QUALSIASI", so the list below mixes projects of
    // Torino and Cuneo.
    QCOMPARE(ui->choices("boxProvince"), (QStringList{"QUALSIASI", "Cuneo", "Torino"}));
    QCOMPARE(projectTexts(),
             (QStringList{"Via Po (05/01/24 08:30) - IN LAV", "Corso Francia (10/02/24 14:05) - LAVORATO",
                          "Borgo San Dalmazzo (20/11/23 09:00) - CHIUSO"}));
    ui->choose("boxStatus", "Progetti chiusi");
    // The box has one entry more than there are states: the first is sent as -1, so the fourth,
    // "Progetti chiusi", goes out as 2.
    QCOMPARE(paramsOf(lastRequest("listProjects")).value("status"), QString("2"));
    QCOMPARE(projectTexts(), QStringList{"Borgo San Dalmazzo (20/11/23 09:00) - CHIUSO"});
    // The state filter is opened again so that the next result depends on the province alone.
    ui->choose("boxStatus", "<Opzionale, stato progetti>");
    ui->choose("boxProvince", "Cuneo");
    QCOMPARE(paramsOf(lastRequest("listProjects")).value("id_prov"), QString("4"));
    QCOMPARE(projectTexts(), QStringList{"Borgo San Dalmazzo (20/11/23 09:00) - CHIUSO"});
    // A province without projects: nothing to manage or close.
    ui->choose("boxRegion", "Liguria");
    ui->choose("boxProvince", "Genova");
    // Loaded in the hour the local clock skips that night: shown with the server's digits.
    server.setReply(
        "listProjects",
        QJsonObject{{"json", QJsonObject{{"projects", QJsonArray{QJsonObject{{"pkid", 21},
                                                                             {"descr", "Genova Nervi"},
                                                                             {"dt_load", "20240331023000"},
                                                                             {"status", 0}}}}}}});
    // A reply set on the server shows up at the next read, hence the reload.
    ui->click("btnReload");
    // The digits of 20240331023000 are rearranged into 31/03/24 02:30. A conversion through local
    // time would fail or move the hour.
    QCOMPARE(projectTexts(), QStringList{"Genova Nervi (31/03/24 02:30) - IN LAV"});
    server.setReply("listProjects", QJsonObject{{"json", QJsonObject{{"projects", QJsonArray()}}}});
    ui->click("btnReload");
    QCOMPARE(projectTexts(), QStringList());
    QVERIFY(!ui->enabled("rowManageButton"));
    QVERIFY(!ui->enabled("rowCloseButton"));
    // With no project selected the label leaves out the part that names the current state.
    QCOMPARE(ui->text("rowCloseLabel"), QString("Marca il progetto come <b>CHIUSO</b>"));
}

void TstProjectScreens::closeFromTheChoice_data()
{
    QTest::addColumn<bool>("currentProject");
    QTest::newRow("a project of the server only") << false;
    QTest::newRow("the project on this device") << true;
}

void TstProjectScreens::closeFromTheChoice()
{
    QFETCH(bool, currentProject);
    QVERIFY(start(currentProject));
    QVERIFY(openChoice());
    ui->choose("boxRegion", "Piemonte");
    ui->choose("boxProvince", "Torino");
    QCOMPARE(projectTexts().size(), 2);
    // Row 0 is "Via Po", number 12, the one start(true) also puts on the device.
    QCOMPARE(ui->property("boxProject", "currentIndex").toInt(), 0);
    QCOMPARE(ui->text("rowCloseLabel"), QString("Marca il progetto come <b>CHIUSO</b> ora è <b>IN LAV</b>"));

    ui->click("rowCloseButton");
    // There is no wait after the click, so closing the project and reading the list again must be
    // finished by the time click() returns.
    QCOMPARE(paramsOf(lastRequest("closeProject")).value("pkid"), QString("12"));
    // The list was read again and the same project stays chosen, now closed.
    QCOMPARE(projectTexts().first(), QString("Via Po (05/01/24 08:30) - CHIUSO"));
    QCOMPARE(ui->property("boxProject", "currentIndex").toInt(), 0);
    QCOMPARE(ui->text("rowCloseLabel"), QString("Marca il progetto come <b>CHIUSO</b> ora è <b>CHIUSO</b>"));
    // The local record follows only for the project on this device.
    QCOMPARE(local("status"), currentProject ? QVariant(2) : QVariant());
    QCOMPARE(local("editmode"), currentProject ? QVariant(1) : QVariant());

    // A closed project is not closed again.
    server.clear();
    ui->click("rowCloseButton");
    QVERIFY(authorised("closeProject").isEmpty());

    // Another project of the list keeps its own choice after a reload.
    ui->choose("boxProject", "Corso Francia (10/02/24 14:05) - LAVORATO");
    ui->click("btnReload");
    // Both selections in this test survive a reload; this one is not the first row, so a box that
    // simply fell back to the start would be noticed.
    QCOMPARE(ui->property("boxProject", "currentIndex").toInt(), 1);
}

void TstProjectScreens::editorShowsTheProject()
{
    QVERIFY(start());
    QVERIFY(openEditor("Torino", 1));
    QCOMPARE(shell->current()->property("title").toString(), QString("Progetto - modifica"));
    // The choice page hands the project over through this number in the model, and the editor asks
    // the server for it.
    QCOMPARE(shell->model->getCurrentNetProjectToManage(), 13);
    QCOMPARE(paramsOf(lastRequest("descrProject")).value("pkid"), QString("13"));
    QCOMPARE(ui->text("fieldDescr"), QString("Corso Francia"));
    QCOMPARE(ui->choices("boxStatus"), (QStringList{"In lavorazione", "Rilievo completato", "Chiuso"}));
    // The server's state 1 selects the second entry, counting from 0.
    QCOMPARE(ui->property("boxStatus", "currentText").toString(), QString("Rilievo completato"));
    // Every region and province here, not only those in use, and no "QUALSIASI".
    QCOMPARE(ui->choices("boxRegion"), (QStringList{"Liguria", "Piemonte", "Valle d'Aosta"}));
    QCOMPARE(ui->property("boxRegion", "currentText").toString(), QString("Piemonte"));
    QCOMPARE(ui->choices("boxProvince"), (QStringList{"Asti", "Cuneo", "Torino"}));
    QCOMPARE(ui->property("boxProvince", "currentText").toString(), QString("Torino"));
    QCOMPARE(ui->property("boxGroup", "currentText").toString(), QString("Squadra sud"));
    QVERIFY(!ui->visible("btnPni"));
    ui->choose("boxRegion", "Liguria");
    QCOMPARE(ui->choices("boxProvince"), QStringList{"Genova"});

    // "Annulla" leaves the server as it is.
    ui->click("btnCancel");
    // Cancelling leads back to the same page as a save does, so the missing editProject request is
    // what tells the two apart.
    QVERIFY(ui->waitForScreen("projectManageChooseForm"));
    QVERIFY(authorised("editProject").isEmpty());
}

void TstProjectScreens::saveFromTheEditor_data()
{
    QTest::addColumn<bool>("currentProject");
    QTest::newRow("a project of the server only") << false;
    QTest::newRow("the project on this device") << true;
}

void TstProjectScreens::saveFromTheEditor()
{
    QFETCH(bool, currentProject);
    QVERIFY(start(currentProject));
    // Plays a state change still waiting to be sent, so that the 0 expected at the end proves that
    // the save cleared the mark.
    if (currentProject)
        QVERIFY(shell->exec("update net_reference set has_updates=1"));
    QVERIFY(openEditor("Torino", 0));
    QCOMPARE(ui->text("fieldDescr"), QString("Via Po"));
    // The quotes have to be escaped in the request. If they were not, the body would not parse and
    // the comparison below would meet an empty object.
    ui->type("fieldDescr", "Via Po \"nord\"");
    ui->choose("boxStatus", "Rilievo completato");
    ui->choose("boxProvince", "Cuneo");
    ui->choose("boxGroup", "Squadra sud");
    ui->click("btnSave");
    QVERIFY(ui->waitForScreen("projectManageChooseForm"));
    const QJsonObject sent =
        QJsonDocument::fromJson(testutils::TestServer::bodyOf(lastRequest("editProject"))).object();
    // The whole object is compared, so a missing field, an extra one or a number sent as text
    // makes the test fail. Cuneo goes out as 4, "Rilievo completato" as 1 and "Squadra sud" as g2.
    QCOMPARE(sent, (QJsonObject{{"project", QJsonObject{{"pkid", 12},
                                                        {"descr", "Via Po \"nord\""},
                                                        {"id_prov", 4},
                                                        {"status", 1},
                                                        {"groupid", "g2"}}}}));
    // The choice page shows the project as the server has it now.
    ui->choose("boxProvince", "Cuneo");
    // Cuneo also has "Borgo San Dalmazzo", so the test looks for the entry and does not compare
    // the whole list.
    QVERIFY(projectTexts().contains("Via Po \"nord\" (05/01/24 08:30) - LAVORATO"));

    if (currentProject) {
        QCOMPARE(local("descr").toString(), QString("Via Po \"nord\""));
        QCOMPARE(local("status").toInt(), 1);
        // The state came from the server: nothing left to send.
        QCOMPARE(local("has_updates").toInt(), 0);
    } else {
        // Saving a project of the server only must not create a local record.
        QVERIFY(!local("descr").isValid());
    }
}

void TstProjectScreens::failedSaveStays()
{
    // Started with the project on the device, so that there is a local record a failed save could
    // wrongly change.
    QVERIFY(start(true));
    QVERIFY(openEditor("Torino", 0));
    server.setReply("editProject", QJsonObject{{"json", QJsonObject{{"status", "KO"}}}});
    ui->type("fieldDescr", "Via Po sud");
    ui->click("btnSave");
    // Shows that the save did reach the server, so the page stays because of the refusal and not
    // because nothing was sent.
    QVERIFY(!lastRequest("editProject").isEmpty());
    // Nothing is shown; the page stays and the local record is as it was.
    QCOMPARE(ui->currentName(), QString("projectManageForm"));
    QCOMPARE(ui->text("fieldDescr"), QString("Via Po sud"));
    QCOMPARE(local("descr").toString(), QString("Via Po"));
}

void TstProjectScreens::unreadProjectIsNotSaved()
{
    QVERIFY(start());
    // Set before the editor opens, because it reads the project on opening. The choice page uses
    // listProjects and still works, so the editor can be reached.
    server.setReply("descrProject", QJsonObject{{"status", 500}, {"body", "down"}});
    QVERIFY(openEditor("Torino", 0));
    QCOMPARE(ui->text("fieldDescr"), QString());
    QCOMPARE(ui->choices("boxRegion"), QStringList());
    QCOMPARE(ui->choices("boxGroup"), QStringList());
    // Saving the empty fields would blank the project on the server.
    QVERIFY(!ui->enabled("btnSave"));
    QVERIFY(ui->enabled("btnCancel"));
}

void TstProjectScreens::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    // The rows hold the object names of the dialog's buttons, which are passed to answer() as they
    // are.
    QTest::newRow("no") << "dlgNo";
    QTest::newRow("yes") << "dlgYes";
}

void TstProjectScreens::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QVERIFY(start());
    QVERIFY(openEditor("Torino", 1));
    ui->click("btnDelete");
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageTitle(), QString("Cancellazione"));
    QCOMPARE(ui->messageText(), QString("Continuando perderai tutti i dati del progetto\nVuoi procedere?"));
    // Opening the question must send nothing; the request belongs to the answer.
    QVERIFY(authorised("deleteProject").isEmpty());
    ui->answer(answer);
    if (answer == "dlgNo") {
        QCOMPARE(ui->currentName(), QString("projectManageForm"));
        QVERIFY(authorised("deleteProject").isEmpty());
        return;
    }
    QVERIFY(ui->waitForScreen("projectManageChooseForm"));
    QCOMPARE(paramsOf(lastRequest("deleteProject")).value("pkid"), QString("13"));
    // The page comes back with Torino still chosen, so of its two projects the one not deleted is
    // left.
    QCOMPARE(projectTexts(), QStringList{"Via Po (05/01/24 08:30) - IN LAV"});
}

void TstProjectScreens::statePage_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("serverStatus"); // -1: the server cannot be read
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("visible");

    // Shown to both roles while the project is not closed. An administrator gets "rowClosed" in
    // addition, and a closed project shows none of the three.
    const QStringList open{"rowInProgress", "rowCompleted", "notePhotos"};
    QTest::newRow("surveyor, project in progress") << "EDIT" << 0 << "In lavorazione" << open;
    QTest::newRow("administrator, survey completed")
        << "ADMIN" << 1 << "Rilievo completato" << open + QStringList{"rowClosed"};
    QTest::newRow("administrator, project closed")
        << "ADMIN" << 2 << "Chiuso" << QStringList{"noteClosed", "noteAskAdmin"};
    QTest::newRow("server cannot be read")
        << "ADMIN" << -1 << "<stato del progetto>" << QStringList{"noteServerError"};
}

void TstProjectScreens::statePage()
{
    QFETCH(QString, role);
    QFETCH(int, serverStatus);
    QFETCH(QString, shown);
    QFETCH(QStringList, visible);
    // The reply is in place before the shell starts, since the page reads the state as it opens.
    // The negative value is a mark for the failing server and is not sent.
    if (serverStatus < 0)
        server.setReply("descrProject", QJsonObject{{"status", 500}, {"body", "down"}});
    else
        server.setReply(
            "descrProject",
            QJsonObject{{"json", QJsonObject{{"project",
                                              QJsonObject{{"descr", "Via Po"}, {"status", serverStatus}}}}}});
    QVERIFY(start(true));
    // The role decides whether the row for closing is shown, so it is stored before the page is
    // built.
    QVERIFY(shell->model->setMetadata("last_role", role));
    QVERIFY(openState());
    QCOMPARE(shell->current()->property("title").toString(), QString("Modifica progetto"));
    QCOMPARE(paramsOf(lastRequest("descrProject")).value("pkid"), QString("12"));
    QCOMPARE(ui->text("statusLabel"), shown);
    // Goes through all seven items and not just the expected ones, so an item that should be
    // hidden is caught too; its name is printed on failure.
    for (const char* name : {"rowInProgress", "rowCompleted", "rowClosed", "notePhotos", "noteClosed",
                             "noteAskAdmin", "noteServerError"})
        QVERIFY2(ui->visible(name) == visible.contains(name), name);
}

void TstProjectScreens::stateButtons_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("status");
    QTest::newRow("in progress") << "rowInProgress" << 0;
    QTest::newRow("survey completed") << "rowCompleted" << 1;
    QTest::newRow("closed, by an administrator") << "rowClosed" << 2;
}

void TstProjectScreens::stateButtons()
{
    QFETCH(QString, row);
    QFETCH(int, status);
    QVERIFY(start(true));
    QVERIFY(shell->model->setMetadata("last_role", "ADMIN"));
    // Starting from 1, the rows for 0 and 2 must change the state. For "survey completed" the
    // state is the same before and after, and there has_updates shows that the button stored it.
    QVERIFY(shell->exec("update net_reference set status=1"));
    // Set to false first, so that the true expected below can come from the button alone.
    shell->services->setSyncProjectStatusUpdated(false);
    QVERIFY(openState());
    // Opening the page has already asked for descrProject. Forgetting that request lets the count
    // of 1 below stand for the second reading.
    server.clear();
    // The button's name is the row's name with "Button" added, as in "rowClosedButton".
    ui->click(row + "Button");
    QVERIFY(ui->waitForScreen("homeForm"));
    // Stored here, marked for the next synchronisation, which may now start.
    QCOMPARE(local("status").toInt(), status);
    QCOMPARE(local("has_updates").toInt(), 1);
    QCOMPARE(local("descr").toString(), QString("Via Po"));
    QVERIFY(shell->services->getSyncProjectStatusUpdated());
    // The server's state was read again before leaving.
    QCOMPARE(authorised("descrProject").size(), 1);
    // The button stores the state and leaves sending it to the synchronisation.
    QVERIFY(authorised("editProject").isEmpty());
}

void TstProjectScreens::stateNotStoredKeepsTheSynchronisationShut()
{
    QVERIFY(start(true));
    QVERIFY(shell->model->setMetadata("last_role", "EDIT"));
    // The trigger aborts every update of the table while reading still works, so the page opens
    // normally and only storing fails. It is created after start(true), when the project row
    // already exists.
    QVERIFY(shell->exec("create trigger refuse_state before update on net_reference "
                        "begin select raise(abort, 'read-only medium'); end"));
    // Set to true first, so that the false at the end shows that the failed attempt took it back.
    shell->services->setSyncProjectStatusUpdated(true);
    QVERIFY(openState());
    ui->click("rowCompletedButton");
    // The page goes to the home screen even though nothing was stored.
    QVERIFY(ui->waitForScreen("homeForm"));
    QCOMPARE(local("status").toInt(), 0);
    QCOMPARE(local("has_updates").toInt(), 0);
    // Nothing was stored, so there is no state for the synchronisation to send.
    QVERIFY(!shell->services->getSyncProjectStatusUpdated());
}

// Written out in place of QTEST_MAIN, which would leave no room for a statement before the
// application object is made.
int main(int argc, char* argv[])
{
    // Italian time, whose clock skips 02:00 to 03:00 on 31 March 2024; in force before anything reads it.
    qputenv("TZ", "Europe/Rome");
    // Expands to the rest of main(), including the return of the test result.
    QTEST_MAIN_IMPL(TstProjectScreens)
}
#include "tst_projectscreens.moc"
