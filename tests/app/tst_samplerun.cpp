// The application against the sample server, as scripts/run.sh starts it on a fresh home: the real root
// window, data model and service, the printed user logging in, the sample project downloaded and shown
// on the map, a node edited there and the synchronisation that takes the edit to the server. Also
// writes the screens of that run as the documentation shows them.

#include "GeneralMap.h"
#include "HttpClient.h"
#include "SampleServer.h"
#include "SampleServerRun.h"
#include "ScreenDriver.h"
#include "ShellFixture.h"
#include "Source.h"
#include "TestUtils.h"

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

    // The window's whole content, into the build's screenshot folder.
    static bool grab(Shell& shell, const QString& file)
    {
        QSharedPointer<QQuickItemGrabResult> result = shell.window->contentItem()->grabToImage();
        if (!result)
            return false;
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (ready.count() == 0 && !ready.wait(30000))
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
        QTRY_COMPARE(content->opacity(), 0.0);
    }

    static QVariant value(Shell& shell, const QString& sql)
    {
        QSqlQuery q(shell.model->handle());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void downloadEditAndSynchronise();
};

void TstSampleRun::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::prepareShellProcess(home.path());
}

void TstSampleRun::cleanupTestCase()
{
    HttpClient::globalCleanup();
}

void TstSampleRun::downloadEditAndSynchronise()
{
#ifndef KPX_SAMPLE_AUTHORITY
    QSKIP("this build has a production server and no sample server");
#else
    SampleServerRun server;
    QVERIFY(server.start(KPX_SAMPLE_AUTHORITY));

    // As the entry point builds it: nothing trusted but the build's own bundle.
    Shell shell(server.address());
    QVERIFY(sampleserver::trustBundleForQt(HttpClient::caBundleFile()));
    QVERIFY(shell.openDb());
    QVERIFY(shell.load());
    shell.window->resize(1280, 800);
    ScreenDriver ui(shell);
    // The first screen asks the server for the installation seed and the lookup tables.
    QTRY_VERIFY_WITH_TIMEOUT(shell.services->isSeedOk(), 30000);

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
    QTRY_COMPARE(ui.property("boxProject", "count").toInt(), 1);
    ui.click("btnDownload");
    QTRY_VERIFY(shell.current()->property("jobRunning").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!shell.current()->property("jobRunning").toBool(), 180000);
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
    QTRY_COMPARE(shell.model->getMetadata("mapsOffline"), QString("Y"));
    ui.click("btnMap");
    QVERIFY(ui.waitForScreen("formMap"));
    QQuickItem* map = shell.current();
    QTRY_VERIFY_WITH_TIMEOUT(map->property("mapStarted").toBool(), 20000);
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
    QTRY_VERIFY(notes->hasActiveFocus());
    for (const QChar c : QString("chiusino sostituito"))
        QTest::keyClick(shell.window, c.toLatin1());
    shell.click(shell.item("backButton"));
    QVERIFY(ui.waitForScreen("formMap"));
    QCOMPARE(value(shell, "select notes from nodes where code='al_N45'").toString(),
             QString("chiusino sostituito"));
    QVERIFY(shell.model->hasUpdates());
    QTRY_VERIFY(!shell.model->nodesNeedReload);
    QVERIFY(ui.settled());
    // The survey network is drawn once its sources have loaded the view.
    auto* general = qobject_cast<kpx::GeneralMap*>(theMap);
    QVERIFY(general);
    for (kpx::Source* source : {general->nodesSource(), general->routesSource(), general->pniRoutesSource()})
        QTRY_VERIFY_WITH_TIMEOUT(source->isLoaded() && source->countFeatures() > 0, 20000);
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
    QTRY_VERIFY(shell.current()->property("jobRunning").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!shell.current()->property("jobRunning").toBool(), 180000);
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
#endif
}

QTEST_MAIN(TstSampleRun)
#include "tst_samplerun.moc"
