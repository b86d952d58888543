// The application against the sample server, as scripts/run.sh starts it on a fresh home: the real root
// window, data model and service, the printed user logging in, the sample project downloaded and shown
// on the map, a node edited there and the synchronisation that takes the edit to the server; then the
// sample's figures on the other screens: a segment form with its pipes, both statistics pages, the
// passability certificate and the projects report. Also writes the screens of that run as the
// documentation shows them.

#include "GeneralMap.h"
#include "HttpClient.h"
#include "Layer.h"
#include "SampleServer.h"
#include "SampleServerRun.h"
#include "ScreenDriver.h"
#include "ShellFixture.h"
#include "Source.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "export/ExportReaders.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QQuickItemGrabResult>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using testutils::SampleServerRun;
using testutils::ScreenDriver;
using testutils::Shell;

class TstSampleRun : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // One run through the screens: each step goes on from where the one before left the application.
    std::unique_ptr<SampleServerRun> runServer;
    std::unique_ptr<Shell> runShell;

    // The window's whole content, into the build's screenshot folder.
    static bool grab(Shell& shell, const QString& file)
    {
        QSharedPointer<QQuickItemGrabResult> result = shell.window->contentItem()->grabToImage();
        if (!result)
            return false;
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (ready.count() == 0 && !ready.wait(testutils::untilTestLimit))
            return false;
        const QString folder = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
        return QDir().mkpath(folder) && result->image().save(folder + "/" + file);
    }

    // A busy indicator that has stopped fades out: the picture waits for it to be gone.
    static void waitStill(ScreenDriver& ui, const QString& name)
    {
        QQuickItem* busy = ui.control(name);
        QVERIFY(busy);
        QVERIFY(!busy->property("running").toBool());
        auto* content = busy->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QTRY_COMPARE_WITH_TIMEOUT(content->opacity(), 0.0, testutils::untilTestLimit);
    }

    static QVariant value(Shell& shell, const QString& sql)
    {
        QSqlQuery q(shell.model->handle());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // Back to the home screen, each page left as the back button leaves it.
    static bool backHome(Shell& shell, ScreenDriver& ui)
    {
        for (int back = 0; back < 6 && shell.depth() > 1; ++back) {
            shell.call("popStackView");
            if (!ui.settled())
                return false;
        }
        return ui.currentName() == "homeForm";
    }

    // The one file under the folder whose name ends so.
    static QString fileEndingIn(const QString& folder, const QString& end)
    {
        QStringList found;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            if (file.endsWith(end))
                found << file;
        }
        return found.size() == 1 ? found.first() : QString();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void downloadEditAndSynchronise();
    void segmentFormShowsTheSamplePipes();
    void statisticsShowTheSampleFigures();
    void certificateAndProjectsReport();
};

void TstSampleRun::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
#ifndef KPX_SAMPLE_AUTHORITY
    QSKIP("this build has a production server and no sample server");
#else
    runServer = std::make_unique<SampleServerRun>();
    QVERIFY(runServer->start(KPX_SAMPLE_AUTHORITY));

    // As the entry point builds it: nothing trusted but the build's own bundle.
    runShell = std::make_unique<Shell>(runServer->address());
    testutils::allowSlowConnections(runShell->services->httpClient());
    QVERIFY(sampleserver::trustBundleForQt(HttpClient::caBundleFile()));
    QVERIFY(runShell->openDb());
    QVERIFY(runShell->load());
    runShell->window->resize(1280, 800);
#endif
}

void TstSampleRun::cleanupTestCase()
{
    runShell.reset();
    runServer.reset();
    HttpClient::globalCleanup();
}

void TstSampleRun::downloadEditAndSynchronise()
{
    Shell& shell = *runShell;
    SampleServerRun& server = *runServer;
    ScreenDriver ui(shell);
    // The first screen asks the server for the installation seed and the lookup tables.
    QTRY_VERIFY_WITH_TIMEOUT(shell.services->isSeedOk(), testutils::untilTestLimit);

    // The printed user logs in on the way to the synchronisation.
    ui.click("btnSync");
    QVERIFY(ui.waitForScreen("loginForm"));
    ui.type("fieldUser", server.user);
    ui.type("fieldPassword", server.password);
    QVERIFY(ui.settled());
    QVERIFY(grab(shell, "sample-login.png"));
    ui.click("btnLogin");
    QVERIFY(ui.waitForScreen("syncForm"));

    // The sample project downloads, to be edited.
    ui.click("rowDownloadButton");
    QVERIFY(ui.waitForScreen("projectDownloadForm"));
    QTRY_COMPARE_WITH_TIMEOUT(ui.property("boxProject", "count").toInt(), 1, testutils::untilTestLimit);
    ui.click("btnDownload");
    QTRY_VERIFY_WITH_TIMEOUT(shell.current()->property("jobRunning").toBool(), testutils::untilTestLimit);
    QTRY_VERIFY_WITH_TIMEOUT(!shell.current()->property("jobRunning").toBool(), testutils::untilTestLimit);
    QCOMPARE(ui.text("statusLabel"), QString("Completato con successo"));
    waitStill(ui, "busy");
    QVERIFY(grab(shell, "sample-download.png"));
    QCOMPARE(shell.model->getCurrentNetProject(), 101);
    QVERIFY(value(shell, "select count(*) from nodes").toInt() >= 200);
    QVERIFY(value(shell, "select count(*) from parcels").toInt() > 0);

    // The map shows it; a node is edited there.
    for (int back = 0; back < 4 && shell.depth() > 1; ++back) {
        shell.call("popStackView");
        QVERIFY(ui.settled());
    }
    QCOMPARE(shell.depth(), 1);
    // No base map from the network here: the map draws over the tiles kept on the machine (none).
    ui.click("offlineCheck");
    QTRY_COMPARE_WITH_TIMEOUT(shell.model->getMetadata("mapsOffline"), QString("Y"),
                              testutils::untilTestLimit);
    ui.click("btnMap");
    QVERIFY(ui.waitForScreen("formMap"));
    QQuickItem* map = shell.current();
    QTRY_VERIFY_WITH_TIMEOUT(map->property("mapStarted").toBool(), testutils::untilTestLimit);
    // The surveyor moves to the middle of the town and zooms in on its streets.
    QObject* theMap = map->findChild<QObject*>("theMap");
    QVERIFY(theMap);
    const double x = value(shell, "select (xmin+xmax)/2.0 from nodes where code='al_N56'").toDouble();
    const double y = value(shell, "select (ymin+ymax)/2.0 from nodes where code='al_N56'").toDouble();
    QMetaObject::invokeMethod(theMap, "setCenter", Q_ARG(double, x), Q_ARG(double, y));
    ui.click("btnZoomIn");
    ui.click("btnZoomIn");
    const int node = value(shell, "select pkid from nodes where code='al_N45'").toInt();
    QVERIFY(node > 0);
    shell.model->setSelNode(node);
    Shell::call(map, "runCommand", {1, 0});
    QVERIFY(ui.waitForScreen("nodeForm"));
    // The notes are a copy-and-paste field: its text field inside takes the keys.
    QQuickItem* notes = ui.control("fieldNotes")->findChild<QQuickItem*>("cpField");
    QVERIFY(notes);
    shell.click(notes);
    QTRY_VERIFY_WITH_TIMEOUT(notes->hasActiveFocus(), testutils::untilTestLimit);
    for (const QChar c : QString("chiusino sostituito"))
        QTest::keyClick(shell.window, c.toLatin1());
    shell.click(shell.item("backButton"));
    QVERIFY(ui.waitForScreen("formMap"));
    QCOMPARE(value(shell, "select notes from nodes where code='al_N45'").toString(),
             QString("chiusino sostituito"));
    QVERIFY(shell.model->hasUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(!shell.model->nodesNeedReload, testutils::untilTestLimit);
    QVERIFY(ui.settled());
    // The survey network is drawn once its sources have loaded the view.
    auto* general = qobject_cast<kpx::GeneralMap*>(theMap);
    QVERIFY(general);
    for (kpx::Source* source : {general->nodesSource(), general->routesSource(), general->pniRoutesSource()})
        QTRY_VERIFY_WITH_TIMEOUT(source->isLoaded() && source->countFeatures() > 0,
                                 testutils::untilTestLimit);
    // A paint that found a source busy leaves its layer to the next one: the picture waits for them all.
    for (kpx::Layer* layer : general->layerBag().orderedLayers()) {
        if (layer->isVisible() && !layer->source()->isRaster())
            QTRY_COMPARE_WITH_TIMEOUT(layer->drawnRevision(), layer->source()->revision(),
                                      testutils::untilTestLimit);
    }
    QVERIFY(grab(shell, "sample-map.png"));

    // The synchronisation takes the edit to the server, once the project's state is given.
    shell.call("popStackView");
    QVERIFY(ui.waitForScreen("homeForm"));
    ui.click("btnSync");
    QVERIFY(ui.waitForScreen("loginForm"));
    if (ui.text("fieldPassword").isEmpty())
        ui.type("fieldPassword", server.password);
    ui.click("btnLogin");
    QVERIFY(ui.waitForScreen("syncForm"));
    ui.click("rowStateButton");
    QVERIFY(ui.waitForScreen("projectEditForm"));
    ui.click("rowInProgressButton");
    QVERIFY(ui.waitForScreen("syncForm"));
    ui.click("rowSyncButton");
    QTRY_VERIFY_WITH_TIMEOUT(shell.current()->property("jobRunning").toBool(), testutils::untilTestLimit);
    QTRY_VERIFY_WITH_TIMEOUT(!shell.current()->property("jobRunning").toBool(), testutils::untilTestLimit);
    QCOMPARE(ui.text("statusLabel"), QString("Completato con successo"));
    waitStill(ui, "busy");
    QVERIFY(grab(shell, "sample-sync.png"));
    QVERIFY(!shell.model->hasUpdates());

    bool sent = false;
    for (const QJsonValue r : server.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value("endpoint").toString() == "uploadEdit" &&
            o.value("body").toString().contains("chiusino sostituito"))
            sent = true;
    }
    QVERIFY(sent);
}

void TstSampleRun::segmentFormShowsTheSamplePipes()
{
    Shell& shell = *runShell;
    ScreenDriver ui(shell);
    QVERIFY(backHome(shell, ui));
    ui.click("btnMap");
    QVERIFY(ui.waitForScreen("formMap"));
    QQuickItem* map = shell.current();
    QTRY_VERIFY_WITH_TIMEOUT(map->property("mapStarted").toBool(), testutils::untilTestLimit);

    // The segment that holds the project's widest pipe, opened from the map.
    const QString code =
        value(shell, "select code from segment_pipes order by diameter_cm desc, code limit 1").toString();
    const int pipes =
        value(shell, "select numero_cav from segment_details where code='" + code + "'").toInt();
    QVERIFY(pipes > 0);
    shell.model->setSelRoute(value(shell, "select pkid from segments where code='" + code + "'").toInt());
    Shell::call(map, "runCommand", {2, 0});
    QVERIFY(ui.waitForScreen("routeDetailForm"));

    // Every pipe shows its own diameter, from the form's list.
    for (int pipe = 1; pipe <= pipes; ++pipe) {
        QQuickItem* row = ui.control(QString("pipe%1").arg(pipe));
        QVERIFY(row && row->isVisible());
        QObject* diameter = ScreenDriver::findNamed(row, "pipeDiameter");
        QVERIFY(diameter);
        const int stored =
            value(shell, QString("select diameter_cm from segment_pipes where code='%1' and pipe=%2")
                             .arg(code)
                             .arg(pipe - 1))
                .toInt();
        QCOMPARE(diameter->property("currentText").toString(), QString("%1mm").arg(stored));
    }
    QVERIFY(!ui.visible(QString("pipe%1").arg(pipes + 1)));

    // Looked at, not changed: leaving saves nothing and is not refused.
    shell.click(shell.item("backButton"));
    QVERIFY(ui.waitForScreen("formMap"));
    QVERIFY(!shell.model->hasUpdates());
}

void TstSampleRun::statisticsShowTheSampleFigures()
{
    Shell& shell = *runShell;
    ScreenDriver ui(shell);
    QVERIFY(backHome(shell, ui));
    ui.click("btnStats");
    QVERIFY(ui.waitForScreen("statisticsForm"));
    const QRegularExpression length("^[0-9]+(\\.[0-9]+)? (m|Km)$");

    // The operator's ducts, manholes and chambers.
    ui.click("zivEntryButton");
    QVERIFY(ui.waitForScreen("statisticsZivForm"));
    QVERIFY2(length.match(ui.text("zivLength")).hasMatch(), qPrintable(ui.text("zivLength")));
    QVERIFY(!ui.text("zivLength").startsWith("0 "));
    QCOMPARE(ui.text("zivManholes").toInt(),
             value(shell, "select count(*) from nodes where ziv_type=1").toInt());
    QCOMPARE(ui.text("zivChambers").toInt(),
             value(shell, "select count(*) from nodes where ziv_type=2").toInt());
    QVERIFY(ui.text("zivManholes").toInt() > 0 && ui.text("zivChambers").toInt() > 0);
    QVERIFY(grab(shell, "sample-statistics-ziv.png"));

    // The public underground ducts, in every state of passability.
    shell.call("popStackView");
    QVERIFY(ui.waitForScreen("statisticsForm"));
    ui.click("pubblicaEntryButton");
    QVERIFY(ui.waitForScreen("statisticsPubblicaForm"));
    for (const char* suffix : {"", "0", "1", "2", "12", "3", "4", "34"}) {
        const QString text = ui.text(QString("len") + suffix);
        QVERIFY2(length.match(text).hasMatch() && !text.startsWith("0 "),
                 qPrintable(QString("len%1: %2").arg(suffix, text)));
    }
    QVERIFY(grab(shell, "sample-statistics.png"));
}

void TstSampleRun::certificateAndProjectsReport()
{
    Shell& shell = *runShell;
    ScreenDriver ui(shell);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder the surveyor chose before.
    QVERIFY(shell.model->setMetadata("dwn_folder", QUrl::fromLocalFile(folder.path()).toString()));
    QVERIFY(backHome(shell, ui));
    ui.click("btnStats");
    QVERIFY(ui.waitForScreen("statisticsForm"));
    ui.click("exportEntryButton");
    QVERIFY(ui.waitForScreen("statisticsDownloadForm"));

    // The passability certificate: a row for every public underground segment.
    ui.choose("formatBox",
              QString::fromUtf8("Certificato di pervietà illuminazione pubblica (progetto scaricato)"));
    ui.click("startButton");
    QTRY_COMPARE_WITH_TIMEOUT(ui.text("outcomeLabel"), QString("Export eseguito con successo"),
                              testutils::untilTestLimit);
    const QString certificate = fileEndingIn(folder.path(), "_certperv.xlsx");
    QVERIFY(!certificate.isEmpty());
    QString errors;
    QJsonObject cells = exporttest::readXlsx(certificate, &errors).value("cells").toObject();
    QVERIFY2(!cells.isEmpty(), qPrintable(errors));
    const int segments = value(shell, "select count(*) from segment_details where proprietario=1 and "
                                      "segment_type=11 and source!=3")
                             .toInt();
    QVERIFY(segments > 0);
    QStringList codes;
    for (int row = 5; cells.contains(QString("B%1").arg(row)); ++row)
        codes << cells.value(QString("B%1").arg(row)).toObject().value("value").toString();
    QCOMPARE(codes.size(), segments);
    QCOMPARE(cells.value("A5").toObject().value("value").toString(), QString("PUBBLICA"));

    // The projects report: the server's figures of the sample project.
    ui.choose("formatBox", "Report totale progetti");
    ui.click("startButton");
    QTRY_COMPARE_WITH_TIMEOUT(ui.text("outcomeLabel"), QString("Export eseguito con successo"),
                              testutils::untilTestLimit);
    const QString report = fileEndingIn(folder.path(), "_projects.xlsx");
    QVERIFY(!report.isEmpty());
    cells = exporttest::readXlsx(report, &errors).value("cells").toObject();
    QVERIFY2(!cells.isEmpty(), qPrintable(errors));
    const auto cell = [&cells](const char* name) { return cells.value(name).toObject().value("value"); };
    QCOMPARE(cell("C3").toString(), shell.model->describeCurrentProject().value("descr").toString());
    QCOMPARE(cell("E3").toString(), QString("IN LAV"));
    QCOMPARE(cell("F3").toInt(), value(shell, "select count(*) from nodes").toInt());
    QCOMPARE(cell("I3").toInt(), value(shell, "select count(*) from segments").toInt());
    QVERIFY(cell("H3").toInt() > 0 && cell("K3").toInt() > 0);
    QVERIFY(!cells.contains("A4"));
    QVERIFY(grab(shell, "sample-export.png"));
}

QTEST_MAIN(TstSampleRun)
#include "tst_samplerun.moc"
