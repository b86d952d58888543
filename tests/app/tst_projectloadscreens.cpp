// The administrator's two load pages inside the real root window: a project made on the server from a
// folder of shapefiles, and a network plan attached to the managed project, each checked, then driven
// through its whole job against the test project server over TLS; the texts shown at the end, a
// failure at each kind of step, and the buttons while a job runs.

#include "HttpClient.h"
#include "ScreenDriver.h"
#include "ShapefileParts.h"
#include "ShellFixture.h"
#include "TestLimit.h"
#include "TestServer.h"

#include <QtTest>
#include <memory>

using testutils::paramsOf;
using testutils::ScreenDriver;
using testutils::Shell;

// The tests drive the real pages through ScreenDriver and compare what a page shows with what the
// test server recorded. The server runs for the whole test program, while init() builds a new
// shell, driver and temporary folder for every test, and cleanup() takes them down. The helpers
// form a chain: make a folder, open a page, fill in and check, ready to load; a test joins the
// chain at the stage it needs. A job goes on after the click that starts it, so ended() has to
// come between the click on the load button and the checks of its result.
class TstProjectLoadScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Started once in initTestCase() and shared by the tests, so what one test sets on it has to
    // be undone by the reset in init().
    testutils::TestServer server;
    std::unique_ptr<Shell> shell;
    // Built from *shell, so it must go first: cleanup() resets it before the shell, and the order
    // of declaration gives the same order on destruction.
    std::unique_ptr<ScreenDriver> ui;
    // New for every test, so a folder left by one test cannot satisfy the exists() check in
    // folderWith() for the next.
    std::unique_ptr<QTemporaryDir> files;

    bool start()
    {
        // The && chain below keeps the order: the database is opened, the seed is stored in it,
        // and the root window is loaded last. The first step that fails stops the rest and makes
        // init() fail. The seed "AB12" is the value projectLoadedToTheEnd() expects back as the
        // code of initNet.
        shell = std::make_unique<Shell>(server.address());
        ui = std::make_unique<ScreenDriver>(*shell);
        return shell->openDb() && shell->model->setSeed("AB12") && shell->load();
    }

    // A folder of shapefile parts, made at its first use.
    QString folderWith(const QString& name, const QStringList& parts)
    {
        // A folder that exists is returned without a look at its parts, so within a test one name
        // must stand for one set of parts. An empty string means that the parts could not be made.
        const QString path = files->filePath(name);
        return QDir(path).exists() || testutils::makeShapefileParts(path, parts) ? path : QString();
    }
    QString projectFolder()
    {
        // Two sets of three parts, hence the six uploads the tests count. The folder's name
        // matters, because the page takes it as the description when that field is empty. Upper
        // and lower case are mixed, and the check still has to answer "Ok".
        return folderWith("Comune di Prova",
                          {"EBW_LOCATION.SHP", "ebw_location.dbf", "ebw_location.shx",
                           "underground_route.shp", "underground_route.dbf", "underground_route.shx"});
    }
    QString planFolder()
    {
        // Holds both sets a plan can have, so it passes for the full supply and for "Solo grafo"
        // alike. The mixed case shows that names are matched without regard to case and sent in
        // lower case.
        return folderWith("grafo", {"ebw_grafo.shp", "EBW_GRAFO.DBF", "ebw_grafo.shx", "planimetria.shp",
                                    "planimetria.dbf", "PLANIMETRIA.SHX"});
    }

    // The project load page as the administration screen opens it.
    bool openProjectLoad()
    {
        // The load page is reached through its button on the administration page, so waiting for
        // "domainForm" comes first: the button is looked for on the page then on top.
        shell->call("pushStackView", {"DomainForm.qml"});
        if (!ui->waitForScreen("domainForm"))
            return false;
        ui->click("rowProjectLoadButton");
        return ui->waitForScreen("projectLoadForm");
    }
    bool openPlanLoad(int project)
    {
        // The event carries no project, so the number has to be in the model before it is fired:
        // the page asks the server for that project's description as it opens.
        shell->model->setCurrentNetProjectToManage(project);
        QMetaObject::invokeMethod(shell->events.get(), "fireOpenLoadPNI");
        return ui->waitForScreen("projectLoadPniForm");
    }
    void setText(const QString& name, const QString& text)
    {
        // Writes the property directly instead of typing, which is enough to set off the page's
        // reaction to a changed text. The named item must exist on the current page.
        ScreenDriver::findNamed(shell->current(), name)->setProperty("text", text);
    }

    // A project folder checked and a group chosen, ready to load.
    bool readyProjectLoad()
    {
        // The result is the state of the load button, so a check that did not pass comes back as
        // false just like a page that did not open.
        const QString folder = projectFolder();
        if (folder.isEmpty() || !openProjectLoad())
            return false;
        setText("fieldFolder", folder);
        ui->click("rowCheckButton");
        // Without a group the page refuses to start the job, as groupMustBeChosen() shows, so the
        // tests that want a running job need this choice.
        ui->choose("boxGroup", "Squadra nord");
        return ui->enabled("rowLoadButton");
    }
    bool readyPlanLoad()
    {
        // Uses project 12 and leaves the supply type and reference system as the page opens them.
        // A plan has no group to choose, so a passed check is enough to open the load.
        const QString folder = planFolder();
        if (folder.isEmpty() || !openPlanLoad(12))
            return false;
        setText("fieldFolder", folder);
        ui->click("rowCheckButton");
        return ui->enabled("rowLoadButton");
    }

    // Waits for the end of a job started from the page.
    bool ended() const
    {
        // Processes events while it waits, which lets the replies of the job come in. It also
        // returns true at once when no job is running, so callers check the load label as well to
        // know that a job really ran.
        return QTest::qWaitFor([&] { return !ui->property("busyIndicator", "running").toBool(); },
                               testutils::untilTestLimit);
    }

    QJsonObject lastRequest(const QString& endpoint)
    {
        // An endpoint that was not called gives an empty object; QJsonArray::last() must not be
        // called on an empty array.
        const QJsonArray all = server.requests(endpoint);
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void projectPageAsOpened();
    void projectLoadedToTheEnd();
    void groupMustBeChosen();
    void newCheckForAnotherFolder();
    void planPageAsOpened();
    void planLoadedToTheEnd();
    void planPageWithoutProject();
    // Qt Test pairs this with failureShown() by its name and runs the test once for every row made
    // here.
    void failureShown_data();
    void failureShown();
    void buttonsWhileRunning();
    void startRefusedWhileAStepRuns();
};

void TstProjectLoadScreens::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
    QVERIFY(server.start("admin.json"));
    server.trustForQt();
}

void TstProjectLoadScreens::init()
{
    // The reset comes before a new shell exists, so no page of this test can meet replies set by
    // the one before.
    server.reset();
    // Removes what the previous test left in the application's data folder. It has to happen while
    // no shell is open, which cleanup() ensures.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(files->isValid());
    // Comes last because loading the root window needs the server, the certificates and the empty
    // data folder in place. If init() fails, Qt Test skips the test function.
    QVERIFY(start());
}

void TstProjectLoadScreens::cleanup()
{
    ui.reset();
    shell.reset();
    files.reset();
}

void TstProjectLoadScreens::cleanupTestCase()
{
    // By now cleanup() has destroyed the last shell, so nothing is still using the server or the
    // HTTP library.
    server.stop();
    HttpClient::globalCleanup();
}

void TstProjectLoadScreens::projectPageAsOpened()
{
    QVERIFY(openProjectLoad());
    QCOMPARE(shell->current()->property("title").toString(), QString("Progetto - carica"));
    QVERIFY(!shell->current()->property("hasOption").toBool());
    // The lookup tables came with the page: every region and province, no "QUALSIASI".
    QVERIFY(!server.requests("decoUpdates").isEmpty());
    QCOMPARE(ui->choices("boxRegion"), (QStringList{"Liguria", "Piemonte", "Valle d'Aosta"}));
    QCOMPARE(ui->choices("boxProvince"), QStringList{"Genova"});
    // The provinces depend on the region: the page opens on Liguria with Genova alone, and a new
    // region must refill the second box.
    ui->choose("boxRegion", "Piemonte");
    QCOMPARE(ui->choices("boxProvince"), (QStringList{"Asti", "Cuneo", "Torino"}));
    // This first entry stands for no choice, and the load is refused as long as it is selected.
    QCOMPARE(ui->property("boxGroup", "currentText").toString(), QString("Nessun gruppo"));
    QCOMPARE(ui->choices("boxSR"), (QStringList{"WGS 84 / Pseudo-Mercator", "WGS 84", "WGS 84 / UTM zone 32N",
                                                "WGS 84 / UTM zone 33N", "Mente Mario / Italy zone 1",
                                                "Mente Mario / Italy zone 2"}));
    // The preselected system is the third entry of the list, not the first, so it must be set by
    // the page.
    QCOMPARE(ui->property("boxSR", "currentText").toString(), QString("WGS 84 / UTM zone 32N"));
    QCOMPARE(ui->property("fieldFolder", "placeholderText").toString(), QString("<immetti percorso>"));
    QCOMPARE(ui->property("fieldDescr", "placeholderText").toString(), QString("<immetti descrizione>"));
    QCOMPARE(ui->text("rowCheckLabel"), QString("Controllo formato"));
    QCOMPARE(ui->text("rowLoadLabel"), QString("Carica dati"));
    QVERIFY(ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));
    QVERIFY(!ui->visible("btnPni"));

    // A folder that does not pass keeps the load shut.
    ui->type("fieldFolder", files->filePath("nothing"));
    ui->click("rowCheckButton");
    QCOMPARE(ui->text("checkLabel"), QString("Cartella non esistente"));
    QVERIFY(!ui->enabled("rowLoadButton"));
    // A check that fails stops at the folder: the server is not asked for projects with the same
    // description.
    QVERIFY(server.requests("listProjects").isEmpty());
}

void TstProjectLoadScreens::projectLoadedToTheEnd()
{
    const QString folder = projectFolder();
    // The listed project differs from the folder's name in case alone, so the message expected
    // below proves that the comparison ignores case. Its load time 20240302101112 is shown as
    // 02/03/2024 10:11:12 and its status 0 as "IN LAV".
    server.setReply(
        "listProjects",
        QJsonObject{{"json", QJsonObject{{"projects", QJsonArray{QJsonObject{{"descr", "comune di prova"},
                                                                             {"dt_load", "20240302101112"},
                                                                             {"status", 0}}}}}}});
    QVERIFY(openProjectLoad());
    ui->choose("boxRegion", "Piemonte");
    ui->choose("boxProvince", "Torino");
    ui->type("fieldFolder", folder);
    ui->click("rowCheckButton");
    QCOMPARE(ui->text("checkLabel"), QString("Ok"));
    // The empty description took the folder's name before the listed projects were asked.
    QCOMPARE(ui->text("fieldDescr"), QString("Comune di Prova"));
    // 7 is the server's number for Torino, so the list was asked for the province chosen on the
    // page.
    QCOMPARE(paramsOf(lastRequest("listProjects")).value("id_prov"), QString("7"));
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageTitle(), QString("Progetto esistente"));
    QCOMPARE(ui->messageText(), QString("COMUNE DI PROVA\nStato: IN LAV\nCaricato il: 02/03/2024 10:11:12"));
    ui->closeMessage();
    // An existing project with the same description is a warning and does not keep the load shut.
    QVERIFY(ui->enabled("rowLoadButton"));

    ui->choose("boxGroup", "Squadra sud");
    ui->choose("boxSR", "WGS 84");
    ui->click("rowLoadButton");
    QVERIFY(ended());
    QCOMPARE(ui->text("loadLabel"), QString("Fine"));
    // Ten steps: one initNet, six uploads, one loadNet and two importNet.
    QCOMPARE(ui->property("progressBar", "value").toInt(), 10);
    QCOMPARE(ui->property("progressBar", "to").toInt(), 10);
    // Checked again before a new load.
    QVERIFY(ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));

    const QMap<QString, QString> init = paramsOf(lastRequest("initNet"));
    QCOMPARE(init.value("code"), QString("AB12"));
    QCOMPARE(init.value("descr"), QString("Comune di Prova"));
    QCOMPARE(init.value("id_prov"), QString("7"));
    QCOMPARE(init.value("groupid"), QString("g2"));
    QCOMPARE(init.value("work_app"), QString("VINDO"));
    QCOMPARE(paramsOf(lastRequest("loadNet")).value("epsg"), QString("4326"));
    const QJsonArray uploads = server.requests("uploadNet");
    QCOMPARE(uploads.size(), 6);
    // The fourth upload opens the second set, after the three location parts. The file
    // underground_route.dbf goes out under the name ebw_route.dbf, and the next check shows that
    // its bytes are those of the source file.
    QCOMPARE(paramsOf(uploads.at(3).toObject()).value("file"), QString("ebw_route.dbf"));
    QVERIFY(testutils::TestServer::bodyOf(uploads.at(3).toObject()) ==
            testutils::fileBytes(folder + "/underground_route.dbf"));
    QCOMPARE(server.requests("importNet").size(), 2);
    // The new project is the one to manage next.
    QCOMPARE(shell->model->getCurrentNetProjectToManage(), 1);
}

void TstProjectLoadScreens::groupMustBeChosen()
{
    const QString folder = projectFolder();
    QVERIFY(openProjectLoad());
    // readyProjectLoad() is not used here because it chooses a group, and this test needs the box
    // left on "Nessun gruppo".
    setText("fieldFolder", folder);
    setText("fieldDescr", "Altro nome");
    ui->click("rowCheckButton");
    // A description typed by the user stays; no listed project has it.
    QCOMPARE(ui->text("fieldDescr"), QString("Altro nome"));
    QVERIFY(!ui->message()->property("opened").toBool());
    ui->click("rowLoadButton");
    QVERIFY(ui->messageShown());
    QCOMPARE(ui->messageTitle(), QString("Campo [Assegna a:]"));
    QCOMPARE(ui->messageText(), QString("Devi assegnare il progetto ad un gruppo"));
    // The refusal comes before the first request, so no half-opened load stays on the server.
    QVERIFY(server.requests("initNet").isEmpty());
    QVERIFY(!ui->property("busyIndicator", "running").toBool());
}

void TstProjectLoadScreens::newCheckForAnotherFolder()
{
    QVERIFY(readyProjectLoad());
    // The check was for the folder as it stood: another folder needs its own.
    setText("fieldFolder", files->filePath("altrove"));
    // Changing the text is enough: the earlier "Ok" is cleared and the load shut without a new
    // click on the check.
    QVERIFY(!ui->enabled("rowLoadButton"));
    QCOMPARE(ui->text("checkLabel"), QString());
}

void TstProjectLoadScreens::planPageAsOpened()
{
    QVERIFY(openPlanLoad(13));
    QCOMPARE(shell->current()->property("title").toString(), QString("Progetto - carica PNI"));
    QVERIFY(!shell->current()->property("hasOption").toBool());
    QCOMPARE(paramsOf(lastRequest("descrProject")).value("pkid"), QString("13"));
    QCOMPARE(ui->text("fieldProject"), QString("Corso Francia"));
    QVERIFY(ui->property("fieldProject", "readOnly").toBool());
    QCOMPARE(ui->choices("boxSupply"),
             (QStringList{"Fornitura grafo+planimetria", "Solo grafo", "Solo planimetria"}));
    QCOMPARE(ui->property("boxSR", "currentText").toString(), QString("WGS 84 / UTM zone 32N"));
    QVERIFY(ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));

    // The drawing set alone passes for "Solo planimetria" only; a new supply type needs a new check.
    setText("fieldFolder", folderWith("disegno", testutils::shapefileSet("planimetria")));
    ui->click("rowCheckButton");
    QCOMPARE(ui->text("checkLabel"), QString("File: ebw_grafo.shp non trovato"));
    QVERIFY(!ui->enabled("rowLoadButton"));
    ui->choose("boxSupply", "Solo planimetria");
    ui->click("rowCheckButton");
    QCOMPARE(ui->text("checkLabel"), QString("Ok"));
    QVERIFY(ui->enabled("rowLoadButton"));
    // The folder is the same and had just passed, but the result belonged to the other supply
    // type.
    ui->choose("boxSupply", "Solo grafo");
    QVERIFY(!ui->enabled("rowLoadButton"));
}

void TstProjectLoadScreens::planLoadedToTheEnd()
{
    const QString folder = planFolder();
    QVERIFY(openPlanLoad(13));
    ui->type("fieldFolder", folder);
    // The supply type is chosen before the check, because a change after it would shut the load
    // again.
    ui->choose("boxSupply", "Solo grafo");
    ui->choose("boxSR", "Mente Mario / Italy zone 1");
    ui->click("rowCheckButton");
    QCOMPARE(ui->text("checkLabel"), QString("Ok"));
    ui->click("rowLoadButton");
    QVERIFY(ended());
    QCOMPARE(ui->text("loadLabel"), QString("Fine"));
    // The end value is 14 with the three files sent here and also in failureShown() with the full
    // supply, so it does not follow the number of uploads.
    QCOMPARE(ui->property("progressBar", "value").toInt(), 14);
    QVERIFY(ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));
    // Two numbers are in play: 13 is the managed project the plan is attached to, while the 1 sent
    // with loadPni further down is the load itself.
    QCOMPARE(paramsOf(lastRequest("initPni")).value("pkid_reference"), QString("13"));
    QStringList sent;
    for (const QJsonValue v : server.requests("uploadPni"))
        sent << paramsOf(v.toObject()).value("file");
    // The folder also holds the planimetria set, so this shows that "Solo grafo" leaves it out.
    // The names are sent in lower case although one source file is EBW_GRAFO.DBF.
    QCOMPARE(sent, (QStringList{"ebw_grafo.dbf", "ebw_grafo.shp", "ebw_grafo.shx"}));
    QVERIFY(testutils::TestServer::bodyOf(server.requests("uploadPni").at(0).toObject()) ==
            testutils::fileBytes(folder + "/EBW_GRAFO.DBF"));
    const QMap<QString, QString> commit = paramsOf(lastRequest("loadPni"));
    QCOMPARE(commit.value("pkid"), QString("1"));
    // "Solo grafo" is the second entry of the box and goes out as type 1; the chosen reference
    // system goes out as its EPSG code.
    QCOMPARE(commit.value("type"), QString("1"));
    QCOMPARE(commit.value("epsg"), QString("3003"));
}

void TstProjectLoadScreens::planPageWithoutProject()
{
    // A project the server does not describe: nothing can be checked or loaded.
    QVERIFY(openPlanLoad(99));
    QCOMPARE(ui->text("fieldProject"), QString());
    QVERIFY(!ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));
}

void TstProjectLoadScreens::failureShown_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<QString>("endpoint");
    // Narrows the reply to requests with these parameters, so that one upload of six can be
    // refused while the others get the usual answer. An empty object covers the whole endpoint.
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("shown");

    // The refusal is in the body, unlike the row with status 500: the page has to treat both as a
    // failed step.
    const QJsonObject ko{{"json", QJsonObject{{"status", "KO"}}}};
    QTest::newRow("project: load not opened")
        << false << "initNet" << QJsonObject() << QJsonObject{{"status", 500}}
        << "Errore, riprovare\nContatto il server";
    QTest::newRow("project: a file refused") << false << "uploadNet" << QJsonObject{{"file", "ebw_route.shp"}}
                                             << ko << "Errore, riprovare\nSend: ebw_route.shp";
    QTest::newRow("project: files not loaded")
        << false << "loadNet" << QJsonObject() << ko << "Errore, riprovare\nFinalizzazione caricamento";
    QTest::newRow("project: routes not imported") << false << "importNet" << QJsonObject{{"what", "routes"}}
                                                  << ko << "Errore, riprovare\nImport tratte";
    // The answer says "ok" but gives no id for the load, and without one the later steps have
    // nothing to refer to, so it counts as a failure.
    QTest::newRow("plan: load not opened")
        << true << "initPni" << QJsonObject() << QJsonObject{{"json", QJsonObject{{"status", "ok"}}}}
        << "Errore, riprovare\nContatto il server";
    QTest::newRow("plan: a file refused") << true << "uploadPni" << QJsonObject{{"file", "planimetria.shx"}}
                                          << ko << "Errore, riprovare\nSend: planimetria.shx";
    QTest::newRow("plan: files not loaded")
        << true << "loadPni" << QJsonObject() << ko << "Errore, riprovare\nFinalizzazione caricamento";
}

void TstProjectLoadScreens::failureShown()
{
    QFETCH(bool, plan);
    QFETCH(QString, endpoint);
    QFETCH(QJsonObject, match);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, shown);
    QVERIFY(plan ? readyPlanLoad() : readyProjectLoad());
    // Set after the page is ready, so that opening and checking run on the usual replies and the
    // failure falls within the job.
    server.setReply(endpoint, reply, match);
    ui->click("rowLoadButton");
    QVERIFY(ended());
    QCOMPARE(ui->text("loadLabel"), shown);
    // Every step was called; the check is open again for another try.
    QCOMPARE(ui->property("progressBar", "value").toInt(), plan ? 14 : 10);
    QVERIFY(ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));
}

void TstProjectLoadScreens::buttonsWhileRunning()
{
    QVERIFY(readyProjectLoad());
    // The delayed first reply keeps the job running while the buttons are looked at.
    server.setReply("initNet", QJsonObject{{"delay", 1}, {"json", QJsonObject{{"id", "L5"}}}});
    ui->click("rowLoadButton");
    QVERIFY(ui->property("busyIndicator", "running").toBool());
    QVERIFY(!ui->enabled("rowCheckButton"));
    QVERIFY(!ui->enabled("rowLoadButton"));
    // A second start from the page is refused while the job runs.
    Shell::invoke(shell->current(), "startLoad");
    QVERIFY(ended());
    QCOMPARE(ui->text("loadLabel"), QString("Fine"));
    // A second job would have doubled these counts: one opening and six files belong to a single
    // load.
    QCOMPARE(server.requests("initNet").size(), 1);
    QCOMPARE(server.requests("uploadNet").size(), 6);
}

void TstProjectLoadScreens::startRefusedWhileAStepRuns()
{
    // A step of another load still runs (its page was left): this page's load is refused, and the
    // other step's end leaves this page as it is.
    QVERIFY(readyPlanLoad());
    server.setReply("initNet", QJsonObject{{"delay", 3}, {"json", QJsonObject{{"id", "L8"}}}});
    // The spy is in place before the step starts, so its signal cannot be missed.
    QSignalSpy next(shell->services.get(), &DizServices::loadNext);
    // Starts the step through the service, not through a page, so the page on top has no part in
    // it.
    QVERIFY(shell->services->loadDo(0));
    ui->click("rowLoadButton");
    // Checked without waiting, since the refusal is immediate. The text names no step, unlike
    // those in failureShown(), because no step of this page was started.
    QCOMPARE(ui->text("loadLabel"), QString("Errore, riprovare"));
    QVERIFY(!ui->property("busyIndicator", "running").toBool());
    QVERIFY(ui->enabled("rowCheckButton"));
    // wait() counts signals that arrive from now on, so the delay on initNet must outlast the
    // checks above.
    QVERIFY(next.wait(testutils::untilTestLimit));
    QCOMPARE(ui->text("loadLabel"), QString("Errore, riprovare"));
    QVERIFY(server.requests("initPni").isEmpty());

    // Once that step has ended, a load goes through.
    ui->click("rowCheckButton");
    ui->click("rowLoadButton");
    QVERIFY(ended());
    QCOMPARE(ui->text("loadLabel"), QString("Fine"));
    // One opening and six files in total: the refused attempt sent nothing.
    QCOMPARE(server.requests("initPni").size(), 1);
    QCOMPARE(server.requests("uploadPni").size(), 6);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TstProjectLoadScreens)
#include "tst_projectloadscreens.moc"
