// Projects and network plans loaded from shapefiles, against the test project server over real TLS:
// the folder checks, the notice about a project of the same description, the exact requests of whole
// project and network-plan loads with the bytes the server received, and a failure at each kind of
// step. The shapefiles are made by the test with shapelib.

#include "DizEvents.h"
#include "DizServices.h"
#include "LogCapture.h"
#include "ModelFixture.h"
#include "ShapefileParts.h"
#include "TestLimit.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

using testutils::TestServer;

using testutils::LogCapture;

namespace {

// Wraps a body in the form setReply takes for a JSON answer. The members of the body stay apart
// from the reply's own: json({"status": "KO"}) is a normal answer whose body says KO, while a bare
// {"status": 500} sets the status of the answer itself.
QJsonObject json(const QJsonObject& o)
{
    return QJsonObject{{"json", o}};
}

// One text for each step of a project job, in step order. There is one text fewer than there are
// requests in projectRequests, because the first step makes two of them, "ver" and "initNet",
// under a single text.
const QStringList projectTexts = {
    "Contatto il server",  "Send: ebw_location.dbf", "Send: ebw_location.shp", "Send: ebw_location.shx",
    "Send: ebw_route.dbf", "Send: ebw_route.shp",    "Send: ebw_route.shx",    "Finalizzazione caricamento",
    "Import nodi",         "Import tratte"};

// A project folder: the node set and the route set under the given names.
QStringList projectFolder(const QString& route = "ebw_route")
{
    // The node set has one possible name, the route set two: ebw_route or underground_route.
    // Whichever lies in the folder, the parts are sent as ebw_route, so projectRequests holds for
    // both.
    return testutils::shapefileSet("ebw_location") + testutils::shapefileSet(route);
}

// The requests of a whole project load, by endpoint and, for uploads, the file sent.
const QStringList projectRequests = {"ver",
                                     "initNet",
                                     "uploadNet ebw_location.dbf",
                                     "uploadNet ebw_location.shp",
                                     "uploadNet ebw_location.shx",
                                     "uploadNet ebw_route.dbf",
                                     "uploadNet ebw_route.shp",
                                     "uploadNet ebw_route.shx",
                                     "loadNet",
                                     "importNet",
                                     "importNet"};
// The plan job with supply type 0, which sends both sets. As in projectRequests, the order
// matters: failedStep compares the requests made with the first so many entries of this list.
const QStringList pniRequests = {"ver",
                                 "initPni",
                                 "uploadPni ebw_grafo.dbf",
                                 "uploadPni ebw_grafo.shp",
                                 "uploadPni ebw_grafo.shx",
                                 "uploadPni planimetria.dbf",
                                 "uploadPni planimetria.shp",
                                 "uploadPni planimetria.shx",
                                 "loadPni"};

} // namespace

// Each test puts shapefiles into folder(), lets the service check them, sets the load's parameters
// and runs the job with runJob; the outcome is then read from the texts shown, from the requests
// the test server recorded and from the project to manage in the model. The server runs for the
// whole class, while the database, the service and the folder are new for each test and each data
// row.
class TstShapefileLoad : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    TestServer server;
    // Each DizServices is given a pointer to this one object, so it has to outlive them all; as a
    // plain member declared before services it does.
    DizEvents events;
    // Holds a raw pointer to f.model, so it is created after f.setUp and released before
    // f.tearDown.
    std::unique_ptr<DizServices> services;
    // The parent of the shapefile folder. Link targets and parts moved away go here as
    // "elsewhere-<name>", beside the folder and not in it, so that the service does not find them
    // among the folder's entries.
    std::unique_ptr<QTemporaryDir> dir;

    // Gives the path without creating the folder; checkFormat creates it itself, since some of its
    // rows put nothing in it.
    QString folder(const QString& name = "shp") const { return dir->filePath(name); }

    // Something other than a part under a part's name in the folder: "pipe", "folder", "device" (a
    // link to one), or "link" (a link to a regular file elsewhere).
    bool makeEntry(const QString& kind, const QString& name)
    {
        const QString path = QDir(folder()).filePath(name);
        // Opening a pipe for reading waits until somebody opens it for writing, which no test
        // does. A service that opened the entry before looking at its type would hang here instead
        // of answering.
        if (kind == "pipe")
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (kind == "folder")
            return QDir().mkpath(path);
        // QFile::link takes the target first and the link's name second, so this puts a symbolic
        // link to /dev/null under the part's name.
        if (kind == "device")
            return QFile::link("/dev/null", path);
        QFile target(dir->filePath("elsewhere-" + name));
        // The kind is tested first, so an unknown kind returns false before any file is created.
        // The four bytes make the target a regular file with content: a refusal can then come only
        // from the entry being a link.
        return kind == "link" && target.open(QIODevice::WriteOnly) && target.write("part") == 4 &&
               QFile::link(target.fileName(), path);
    }

    // Runs a whole job as the load screens do; the texts it showed, or a failure.
    struct Run
    {
        QStringList texts;
        // Stays false when runJob gives up early, so a step that did not start or did not end
        // counts as a failed job.
        bool ok = false;
    };
    // Goes through all the steps even after one has failed, as failedStep relies on: the remaining
    // steps must still show their texts but send nothing. The supply type matters to the plan job
    // alone.
    Run runJob(bool pni, int supplyType = 0)
    {
        // Both spies exist before the first step starts, because a spy records only what is
        // emitted after its construction and the first text may come from within the starting
        // call.
        QSignalSpy next(services.get(), &DizServices::loadNext);
        QSignalSpy shown(services.get(), &DizServices::loadEvent);
        const int count = pni ? services->loadPNICount(supplyType) : services->loadCount();
        Run run;
        for (int step = 0; step < count; ++step) {
            // Starting a step returns before the step has ended, and loadNext reports the end. The
            // wait counts only signals that arrive during it, and it runs the event loop that
            // delivers them. A refused start ends the expression at once, with no wait for a
            // signal that would not come.
            if (!(pni ? services->loadPNIDo(step) : services->loadDo(step)) ||
                !next.wait(testutils::untilTestLimit)) {
                qWarning() << "step" << step << "did not run";
                return run;
            }
        }
        // A QSignalSpy is a list with one entry per emission, each holding the signal's arguments;
        // the text is the first. qAsConst keeps the range-for from detaching the shared list.
        for (const QList<QVariant>& s : qAsConst(shown))
            run.texts << s.at(0).toString();
        // Read after the last step: a failure at any step leaves the flag false through the later
        // ones, and the first step of the next job sets it again, as nextJobStartsAfresh shows.
        run.ok = services->getSyncCanGo();
        return run;
    }

    // The requests the server received: endpoint, and for uploads the file parameter.
    QStringList requestsMade()
    {
        QStringList out;
        for (const QJsonValue v : server.requests()) {
            const QJsonObject r = v.toObject();
            const QString endpoint = r.value("endpoint").toString();
            // An upload becomes, for example, "uploadNet ebw_route.shp", so a part that is missing
            // or out of order shows in the comparison; other endpoints stand alone, which is why
            // "importNet" occurs twice in projectRequests.
            out << (endpoint.startsWith("upload") ? endpoint + " " + param(r, "file") : endpoint);
        }
        return out;
    }
    // The server records parameters as an array of [name, value] pairs, not as an object. The
    // first pair of that name wins, and a parameter that was not sent gives an empty text.
    static QString param(const QJsonObject& request, const QString& name)
    {
        for (const QJsonValue p : request.value("params").toArray()) {
            if (p.toArray().at(0).toString() == name)
                return p.toArray().at(1).toString();
        }
        return QString();
    }

    // Every upload received: method, content type and exact bytes, and the file they must equal.
    void compareUploads(const QString& endpoint, const QMap<QString, QString>& sentFromDisk)
    {
        // The map goes from the name a part is sent under to its name on disk, which may differ in
        // case or, for the route set, altogether. A failed comparison returns from this helper and
        // not from the test calling it, but the test is still marked as failed.
        const QJsonArray uploads = server.requests(endpoint);
        QCOMPARE(uploads.size(), sentFromDisk.size());
        for (const QJsonValue v : uploads) {
            const QJsonObject r = v.toObject();
            const QString file = param(r, "file");
            QVERIFY2(sentFromDisk.contains(file), qPrintable(file));
            QCOMPARE(r.value("method").toString(), QString("POST"));
            QCOMPARE(r.value("headers").toObject().value("content-type").toString(),
                     QString("application/octet-stream"));
            const QByteArray expected =
                testutils::fileBytes(QDir(folder()).filePath(sentFromDisk.value(file)));
            // Without this, a disk file that gave no bytes would match an empty upload and the
            // comparison below would prove nothing.
            QVERIFY(!expected.isEmpty());
            QVERIFY2(TestServer::bodyOf(r) == expected, qPrintable(file));
        }
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test pairs each function with the one of the same name ending in _data and runs the test
    // once per row. init and cleanup run around each row, so no row sees the files, requests or
    // service state of another.
    void checkFormat_data();
    void checkFormat();
    void suggestDescription();
    void existingProjectNotice_data();
    void existingProjectNotice();
    void wholeProjectLoad();
    void partsSentAreThoseChecked();
    void loadCodeAndProject_data();
    void loadCodeAndProject();
    void wholeNetworkPlanLoad_data();
    void wholeNetworkPlanLoad();
    void failedStep_data();
    void failedStep();
    void nextJobStartsAfresh();
    void oneStepAtATime();
};

void TstShapefileLoad::initTestCase()
{
    QVERIFY(f.prepare());
    // Done once for the whole run and paired with globalCleanup in cleanupTestCase; the services
    // made for the single tests come and go in between.
    HttpClient::globalInit();
    QVERIFY(server.start("server.json"));
}

void TstShapefileLoad::init()
{
    // Besides forgetting requests and canned replies of the test before, this starts the numbering
    // of loads again: the tests expect their first load to be L1, or 1 for a plan.
    server.reset();
    QVERIFY(f.setUp(testutils::ModelFixture::Start::Seeded, server.address()));
    // The services speak TLS to the test server, so its certificate has to be accepted before any
    // of them makes a request.
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    // Sent as userid when projects are listed. The space in it makes existingProjectNotice check
    // the encoding too: it must arrive as mario%20rossi.
    QVERIFY(f.model->setMetadata("last_user", "mario rossi"));
    services = std::make_unique<DizServices>(f.model.get(), &events);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TstShapefileLoad::cleanup()
{
    // The service goes first because it points into the model that f.tearDown takes down.
    services.reset();
    dir.reset();
    f.tearDown();
}

void TstShapefileLoad::cleanupTestCase()
{
    // The reverse of initTestCase: the server stops first, and the HTTP library is released when
    // nothing uses it any more.
    server.stop();
    HttpClient::globalCleanup();
}

void TstShapefileLoad::checkFormat_data()
{
    QTest::addColumn<int>("supplyType");    // -1: the project check
    QTest::addColumn<QString>("typed");     // the folder as typed: %1 stands for the folder's path
    QTest::addColumn<QStringList>("files"); // "<kind>:<name>": see makeEntry
    QTest::addColumn<QString>("answer");

    const QString ok = "Ok";
    const QStringList graph = testutils::shapefileSet("ebw_grafo");
    const QStringList drawing = testutils::shapefileSet("planimetria");
    // The path is below an existing, filled folder, so the answer must concern the typed path and
    // not its parent.
    QTest::newRow("project: no such folder")
        << -1 << "%1/missing" << projectFolder() << "Cartella non esistente";
    QTest::newRow("project: nothing typed") << -1 << "" << QStringList() << "Cartella non esistente";
    QTest::newRow("project: a file, not a folder")
        << -1 << "%1/ebw_location.shp" << projectFolder() << "Cartella non esistente";
    QTest::newRow("project: empty folder") << -1 << "%1" << QStringList() << "Cartella vuota";
    QTest::newRow("project: ebw_route set") << -1 << "%1" << projectFolder() << ok;
    // Names are matched without regard to case, and each part on its own: a set may mix capitals
    // and small letters.
    QTest::newRow("project: upper-case names, underground_route set")
        << -1 << "%1"
        << QStringList{"EBW_LOCATION.SHP",      "ebw_location.DBF",      "ebw_location.shx",
                       "underground_route.shp", "underground_route.dbf", "underground_route.shx"}
        << ok;
    QTest::newRow("project: given as a file address") << -1 << "file://%1" << projectFolder() << ok;
    // Two parts are missing but one is named: the node set is looked at before the route set, and
    // within a set the order is shp, dbf, shx. That order differs from the one of sending, which
    // is dbf, shp, shx.
    QTest::newRow("project: node dbf and route shx missing")
        << -1 << "%1" << QStringList{"ebw_location.shp", "ebw_location.shx", "ebw_route.shp", "ebw_route.dbf"}
        << "File: ebw_location.dbf non trovato";
    // The one underground_route part present decides which route set is expected, so the missing
    // part is named after that set and not as ebw_route.dbf.
    QTest::newRow("project: only the shp of underground_route")
        << -1 << "%1" << testutils::shapefileSet("ebw_location") + QStringList{"underground_route.shp"}
        << "File: underground_route.dbf non trovato";
    QTest::newRow("project: a subfolder is an entry too")
        << -1 << "%1" << QStringList{"sub/readme.txt"} << "File: ebw_location.shp non trovato";
    // Only a regular file is a part: anything else under its name cannot be sent.
    QTest::newRow("project: a pipe under a part's name")
        << -1 << "%1"
        << QStringList{"ebw_location.shp", "pipe:ebw_location.dbf", "ebw_location.shx"} +
               testutils::shapefileSet("ebw_route")
        << "File: ebw_location.dbf non trovato";
    // The answer gives the expected name in small letters, whatever the case of the entry in the
    // folder.
    QTest::newRow("project: a folder under a part's name")
        << -1 << "%1"
        << testutils::shapefileSet("ebw_location") +
               QStringList{"ebw_route.shp", "ebw_route.dbf", "folder:EBW_ROUTE.SHX"}
        << "File: ebw_route.shx non trovato";
    QTest::newRow("project: a device under a part's name")
        << -1 << "%1"
        << QStringList{"device:ebw_location.shp", "ebw_location.dbf", "ebw_location.shx"} +
               testutils::shapefileSet("ebw_route")
        << "File: ebw_location.shp non trovato";
    // The name alone picks the route set, even when the entry is a pipe; its type is what then
    // makes the part count as missing.
    QTest::newRow("project: a pipe under underground_route.shp")
        << -1 << "%1"
        << testutils::shapefileSet("ebw_location") +
               QStringList{"pipe:underground_route.shp", "underground_route.dbf", "underground_route.shx"}
        << "File: underground_route.shp non trovato";
    // A link is not followed, even to a regular file.
    QTest::newRow("project: links to regular files under parts' names are missing")
        << -1 << "%1" << QStringList{"link:ebw_location.shp", "ebw_location.dbf",   "ebw_location.shx",
                                     "ebw_route.shp",         "link:ebw_route.dbf", "ebw_route.shx"}
        << "File: ebw_location.shp non trovato";

    QTest::newRow("plan: no such folder") << 0 << "%1/missing" << graph << "Cartella non esistente";
    QTest::newRow("plan: empty folder") << 0 << "%1" << QStringList() << "Cartella vuota";
    // Supply type 0 needs the graph set and the drawing set, 1 the graph alone and 2 the drawing
    // alone; the rows that follow take each in turn.
    QTest::newRow("plan 0: both sets") << 0 << "%1" << graph + drawing << ok;
    QTest::newRow("plan 0: planimetria.shx missing")
        << 0 << "%1" << graph + QStringList{"planimetria.shp", "planimetria.dbf"}
        << "File: planimetria.shx non trovato";
    QTest::newRow("plan 1: graph only") << 1 << "%1" << graph << ok;
    QTest::newRow("plan 1: only the drawing") << 1 << "%1" << drawing << "File: ebw_grafo.shp non trovato";
    QTest::newRow("plan 2: drawing only, upper-case names")
        << 2 << "%1" << QStringList{"PLANIMETRIA.SHP", "PLANIMETRIA.DBF", "Planimetria.shx"} << ok;
    // The readme.txt is there so that the folder is not empty, which would be answered before any
    // question of parts.
    QTest::newRow("plan 7: asks for no files") << 7 << "%1" << QStringList{"readme.txt"} << ok;
    QTest::newRow("plan 2: a pipe under a part's name in capitals")
        << 2 << "%1" << QStringList{"pipe:PLANIMETRIA.SHP", "planimetria.dbf", "planimetria.shx"}
        << "File: planimetria.shp non trovato";
}

void TstShapefileLoad::checkFormat()
{
    QFETCH(int, supplyType);
    QFETCH(QString, typed);
    QFETCH(QStringList, files);
    QFETCH(QString, answer);
    // Made even when the row lists no files; otherwise the empty-folder rows would get the answer
    // for a folder that does not exist.
    QVERIFY(QDir().mkpath(folder()));
    QStringList shapefiles;
    for (const QString& file : files) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        // Tested before the suffix, since "pipe:ebw_location.dbf" also ends in dbf and would be
        // made as a real shapefile part. The text before the colon is the kind, the rest the name.
        if (file.contains(':')) {
            QVERIFY2(makeEntry(file.section(':', 0, 0), file.section(':', 1)), qPrintable(file));
        } else if (file.contains('/')) {
            // Creates the directory alone: for "sub/readme.txt" the folder gets "sub" and no file,
            // enough for it not to be empty.
            QVERIFY(QDir(folder()).mkpath(QFileInfo(file).path()));
        } else if (suffix == "shp" || suffix == "shx" || suffix == "dbf") {
            shapefiles << file;
        } else {
            QFile plain(QDir(folder()).filePath(file));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
    }
    QVERIFY(testutils::makeShapefileParts(folder(), shapefiles));
    // Calling arg on a text without a placeholder makes Qt log a warning, so the row with nothing
    // typed is passed on as it is.
    const QString text = typed.contains("%1") ? typed.arg(folder()) : typed;
    QCOMPARE(supplyType < 0 ? services->loadProjectCheckFormat(text)
                            : services->loadPniCheckFormat(text, supplyType),
             answer);
    // A check asks nothing of the server.
    QVERIFY(server.requests().isEmpty());
}

void TstShapefileLoad::suggestDescription()
{
    const QString named = dir->filePath("Comune di Prova");
    QVERIFY(QDir().mkpath(named));
    QCOMPARE(services->loadProjectSuggestDescr(named), QString("Comune di Prova"));
    // The end of the path after the last slash would be empty here; the folder's name must come
    // out all the same.
    QCOMPARE(services->loadProjectSuggestDescr(named + "/"), QString("Comune di Prova"));
    QCOMPARE(services->loadProjectSuggestDescr(QUrl::fromLocalFile(named).toString()),
             QString("Comune di Prova"));
    // A folder that does not exist suggests nothing, even though its path ends in a usable name.
    // QCOMPARE takes a null and an empty text as equal, so either passes.
    QCOMPARE(services->loadProjectSuggestDescr(dir->filePath("Comune di Nessuno")), QString());
    QCOMPARE(services->loadProjectSuggestDescr(QString()), QString());
}

void TstShapefileLoad::existingProjectNotice_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("notice");

    const auto listed = [](const QJsonArray& projects) { return json(QJsonObject{{"projects", projects}}); };
    // Loaded in June 2024, after both matches of the first row. A service that took the latest
    // project without comparing descriptions would show this one.
    const QJsonObject other{{"descr", "Comune di Altrove"}, {"dt_load", "20240601120000"}, {"status", 0}};
    // Surrounding spaces and case do not count in the match, on either side: " comune di prova "
    // and "COMUNE DI PROVA" both match the typed text. Of 05/01/2024 and 02/03/2024 the second is
    // later, and its status 1 reads LAVORATO.
    QTest::newRow("the later of two matches")
        << listed({QJsonObject{{"descr", " comune di prova "}, {"dt_load", "20240105083000"}, {"status", 0}},
                   other,
                   QJsonObject{{"descr", "COMUNE DI PROVA"}, {"dt_load", "20240302101112"}, {"status", 1}}})
        << "COMUNE DI PROVA\nStato: LAVORATO\nCaricato il: 02/03/2024 10:11:12";
    // The same choice with the list the other way round, so that taking simply the last match
    // would fail here, as taking the first would in the row above.
    QTest::newRow("an earlier match after a later one")
        << listed({QJsonObject{{"descr", "Comune di prova"}, {"dt_load", "20240302101112"}, {"status", 2}},
                   QJsonObject{{"descr", "comune di prova"}, {"dt_load", "20230105083000"}, {"status", 0}}})
        << "COMUNE DI PROVA\nStato: CHIUSO\nCaricato il: 02/03/2024 10:11:12";
    // Status 5 has no text, and the whole "Stato" line is left out rather than shown empty.
    QTest::newRow("a status without a text")
        << listed({QJsonObject{{"descr", "Comune di Prova"}, {"dt_load", "20231231235959"}, {"status", 5}}})
        << "COMUNE DI PROVA\nCaricato il: 31/12/2023 23:59:59";
    QTest::newRow("no match") << listed({other}) << QString();
    QTest::newRow("projects not a list") << json(QJsonObject{{"projects", QJsonObject{}}}) << QString();
    QTest::newRow("status 500") << QJsonObject{{"status", 500},
                                               {"json", QJsonObject{{"projects", QJsonArray{}}}}}
                                << QString();
    QTest::newRow("not JSON") << QJsonObject{{"body", "<html>"}} << QString();
}

void TstShapefileLoad::existingProjectNotice()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, notice);
    server.setReply("listProjects", reply);
    LogCapture log;
    QCOMPARE(services->loadProjectCheckDescr("  Comune di prova", 7), notice);
    // The description is not among the parameters: the server lists the projects of province 7 and
    // the matching is done on the device.
    QCOMPARE(server.addresses(),
             (QStringList{"/tessa/services/vindo/ver?sw=VINDO",
                          "/tessa/services/vindo/listProjects?id_prov=7&userid=mario%20rossi"
                          "&work_app=VINDO"}));
    // Of all the rows, the one with a plain "body" is the one that must log a parsing error. A
    // status 500 or a "projects" of the wrong type gives no notice and no such message.
    QCOMPARE(log.all().contains("ERROR JSON parsing on DizServices::loadProjectCheckDescr"),
             reply.contains("body"));
}

void TstShapefileLoad::wholeProjectLoad()
{
    QVERIFY(testutils::makeShapefileParts(folder(), {"EBW_LOCATION.SHP", "ebw_location.DBF",
                                                     "ebw_location.shx", "underground_route.shp",
                                                     "underground_route.dbf", "underground_route.shx"}));
    QCOMPARE(services->loadProjectCheckFormat(folder()), QString("Ok"));
    // The description carries spaces, "&" and "/", which would split or change the address if sent
    // as they are; they must arrive as %20, %26 and %2F. The last value, 32632, is not sent at the
    // start but with loadNet, as epsg.
    services->loadProjectSetParameters(folder(), "Comune di Prova & Co/2", 7, "squadra nord", 32632);
    // A number the server will not give, so that the change to 1 checked at the end can come only
    // from the reply to initNet.
    f.model->setCurrentNetProjectToManage(44);
    LogCapture log;
    const Run run = runJob(false);
    QVERIFY(run.ok);
    QCOMPARE(run.texts, projectTexts);
    QCOMPARE(server.addresses(),
             (QStringList{"/tessa/services/vindo/ver?sw=VINDO",
                          "/tessa/API/initNet?code=ab&descr=Comune%20di%20Prova%20%26%20Co%2F2&id_prov=7"
                          "&groupid=squadra%20nord&work_app=VINDO",
                          "/tessa/API/uploadNet?code=L1&file=ebw_location.dbf",
                          "/tessa/API/uploadNet?code=L1&file=ebw_location.shp",
                          "/tessa/API/uploadNet?code=L1&file=ebw_location.shx",
                          "/tessa/API/uploadNet?code=L1&file=ebw_route.dbf",
                          "/tessa/API/uploadNet?code=L1&file=ebw_route.shp",
                          "/tessa/API/uploadNet?code=L1&file=ebw_route.shx",
                          "/tessa/API/loadNet?code=L1&epsg=32632", "/tessa/API/importNet?code=L1&what=nodes",
                          "/tessa/API/importNet?code=L1&what=routes"}));
    // The route set read from its underground_route files, sent under the ebw_route names.
    compareUploads("uploadNet", {{"ebw_location.dbf", "ebw_location.DBF"},
                                 {"ebw_location.shp", "EBW_LOCATION.SHP"},
                                 {"ebw_location.shx", "ebw_location.shx"},
                                 {"ebw_route.dbf", "underground_route.dbf"},
                                 {"ebw_route.shp", "underground_route.shp"},
                                 {"ebw_route.shx", "underground_route.shx"}});
    // The new project is the one to manage next; the local database holds no project.
    QCOMPARE(f.model->getCurrentNetProjectToManage(), 1);
    // The load changes the project to manage, not the current project of the local database, which
    // is a separate value.
    QCOMPARE(f.model->getCurrentNetProject(), 0);
    // The server's count of each kind, as logged.
    QVERIFY2(log.all().contains("Import nodes 2 Recrods"), qPrintable(log.all()));
    QVERIFY(log.all().contains("Import routes 1 Recrods"));
}

void TstShapefileLoad::partsSentAreThoseChecked()
{
    // The check took the underground_route set; a stray ebw_route part beside it is not sent in its
    // place. A large part goes as it is on disk.
    QVERIFY(testutils::makeShapefileParts(folder(),
                                          projectFolder("underground_route") + QStringList{"EBW_ROUTE.DBF"}));
    // Appending keeps what makeShapefileParts wrote and adds 48 blocks of 64 KiB, 3 MiB in all.
    QFile large(QDir(folder()).filePath("underground_route.shp"));
    QVERIFY(large.open(QIODevice::Append));
    QByteArray block(64 * 1024, '\0');
    for (int i = 0; i < 48; ++i) {
        // The value depends on the block and on the place in it: block 0 starts with 0, block 1
        // with 131, block 2 with 262 & 0xff = 6. No two of the 48 blocks are alike, so a block
        // lost, repeated or swapped on the way changes the digest.
        for (int j = 0; j < block.size(); ++j)
            block[j] = char((i * 131 + j * 7) & 0xff);
        QCOMPARE(large.write(block), qint64(block.size()));
    }
    // Closing writes out what is still buffered; the size and the bytes compared later are then
    // those the service reads.
    large.close();
    QCOMPARE(services->loadProjectCheckFormat(folder()), QString("Ok"));
    services->loadProjectSetParameters(folder(), "Prova", 7, "g1", 32632);
    QVERIFY(runJob(false).ok);
    QMap<QString, QByteArray> sent;
    QByteArray largeDigest;
    for (const QJsonValue v : server.requests("uploadNet")) {
        const QJsonObject r = v.toObject();
        sent.insert(param(r, "file"), TestServer::bodyOf(r));
        // The large part is compared by the size and SHA-256 the server recorded for it, the two
        // smaller route parts byte by byte below.
        if (param(r, "file") == "ebw_route.shp") {
            QCOMPARE(r.value("body_size").toInt(), int(large.size()));
            largeDigest = r.value("body_sha256").toString().toLatin1();
        }
    }
    // This is the part where the stray EBW_ROUTE.DBF could slip in, as its name matches the one
    // sent; the bytes must be those of underground_route.dbf.
    QCOMPARE(sent.value("ebw_route.dbf"),
             testutils::fileBytes(QDir(folder()).filePath("underground_route.dbf")));
    QCOMPARE(sent.value("ebw_route.shx"),
             testutils::fileBytes(QDir(folder()).filePath("underground_route.shx")));
    QCOMPARE(
        largeDigest,
        QCryptographicHash::hash(testutils::fileBytes(large.fileName()), QCryptographicHash::Sha256).toHex());
}

void TstShapefileLoad::loadCodeAndProject_data()
{
    QTest::addColumn<QJsonObject>("init");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("toManage");
    // The load code comes from the server and goes into every later address, so it is encoded as
    // well: "L 7/a" becomes L%207%2Fa.
    QTest::newRow("code to encode, new project")
        << QJsonObject{{"id", "L 7/a"}, {"pk", 31}} << "L%207%2Fa" << 31;
    // The remaining rows leave 44, the number set before the job: a "pk" that is absent, a text or
    // not a whole number is passed over, and the load itself still succeeds.
    QTest::newRow("no project id") << QJsonObject{{"id", "L7"}} << "L7" << 44;
    QTest::newRow("project id as text") << QJsonObject{{"id", "L7"}, {"pk", "31"}} << "L7" << 44;
    QTest::newRow("project id not whole") << QJsonObject{{"id", "L7"}, {"pk", 3.5}} << "L7" << 44;
}

void TstShapefileLoad::loadCodeAndProject()
{
    QFETCH(QJsonObject, init);
    QFETCH(QString, code);
    QFETCH(int, toManage);
    QVERIFY(testutils::makeShapefileParts(folder(), projectFolder()));
    services->loadProjectSetParameters(folder(), "Prova", 7, "g1", 3003);
    f.model->setCurrentNetProjectToManage(44);
    server.setReply("initNet", json(init));
    QVERIFY(runJob(false).ok);
    QCOMPARE(f.model->getCurrentNetProjectToManage(), toManage);
    const QStringList sent = server.addresses();
    // Has to come before the lookups by position: a shorter list ends the test here instead of
    // being read past its end. Position 2 is the first upload, after "ver" and "initNet"; six
    // uploads later, position 8 is loadNet.
    QCOMPARE(sent.size(), projectRequests.size());
    QCOMPARE(sent.at(2), "/tessa/API/uploadNet?code=" + code + "&file=ebw_location.dbf");
    QCOMPARE(sent.at(8), "/tessa/API/loadNet?code=" + code + "&epsg=3003");
}

void TstShapefileLoad::wholeNetworkPlanLoad_data()
{
    QTest::addColumn<int>("supplyType");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sent");

    // The 13 is the project to manage that the test sets before the job; a plan is attached to
    // that existing project, where a project load creates one.
    const QStringList start{"/tessa/services/vindo/ver?sw=VINDO",
                            "/tessa/services/vindo/initPni?pkid_reference=13"};
    const QStringList graph{"/tessa/services/vindo/uploadPni?pkid=1&file=ebw_grafo.dbf",
                            "/tessa/services/vindo/uploadPni?pkid=1&file=ebw_grafo.shp",
                            "/tessa/services/vindo/uploadPni?pkid=1&file=ebw_grafo.shx"};
    const QStringList drawing{"/tessa/services/vindo/uploadPni?pkid=1&file=planimetria.dbf",
                              "/tessa/services/vindo/uploadPni?pkid=1&file=planimetria.shp",
                              "/tessa/services/vindo/uploadPni?pkid=1&file=planimetria.shx"};
    // The placeholder takes the supply type, so the server is told which sets to expect.
    const QString commit = "/tessa/services/vindo/loadPni?pkid=1&type=%1&epsg=3004";
    // Steps 4 to 9 show nothing; a step skipped for the supply type still shows its text.
    const QStringList texts{"Contatto il server",    "Send: ebw_grafo.dbf",       "Send: ebw_grafo.shp",
                            "Send: ebw_grafo.shx",   "Send: planimetria.dbf",     "Send: planimetria.shp",
                            "Send: planimetria.shx", "Finalizzazione caricamento"};
    QTest::newRow("graph and drawing")
        << 0
        << testutils::shapefileSet("ebw_grafo") +
               QStringList{"PLANIMETRIA.DBF", "Planimetria.shp", "planimetria.SHX"}
        << texts << start + graph + drawing + QStringList{commit.arg(0)};
    // The three drawing steps send nothing, which leaves six requests, while the texts are the
    // same eight as with both sets.
    QTest::newRow("graph only") << 1 << testutils::shapefileSet("ebw_grafo") << texts
                                << start + graph + QStringList{commit.arg(1)};
    QTest::newRow("drawing only") << 2 << testutils::shapefileSet("planimetria") << texts
                                  << start + drawing + QStringList{commit.arg(2)};
}

void TstShapefileLoad::wholeNetworkPlanLoad()
{
    QFETCH(int, supplyType);
    QFETCH(QStringList, files);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sent);
    QVERIFY(testutils::makeShapefileParts(folder(), files));
    QCOMPARE(services->loadPniCheckFormat(folder(), supplyType), QString("Ok"));
    // The load screen passes no description, province or group.
    services->loadProjectSetParameters(QUrl::fromLocalFile(folder()).toString(), QString(), 0, QString(),
                                       3004);
    f.model->setCurrentNetProjectToManage(13);
    const Run run = runJob(true, supplyType);
    QVERIFY(run.ok);
    QCOMPARE(run.texts, texts);
    QCOMPARE(server.addresses(), sent);
    // Parts are sent under small-letter names, whatever their case on disk: planimetria.dbf has to
    // carry the bytes of PLANIMETRIA.DBF.
    QMap<QString, QString> fromDisk;
    for (const QString& file : files)
        fromDisk.insert(file.toLower(), file);
    compareUploads("uploadPni", fromDisk);
    // Unlike a project load, a plan load leaves the project to manage as it was, although initPni
    // also returns a number.
    QCOMPARE(f.model->getCurrentNetProjectToManage(), 13);
}

void TstShapefileLoad::failedStep_data()
{
    QTest::addColumn<bool>("pni");
    QTest::addColumn<QString>("endpoint"); // answered with reply where the request matches
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QJsonObject>("reply");
    // After the check: "-<part>" takes the part away, "/<part>" puts a folder in its place, "|<part>"
    // a pipe that nobody writes to, "@<part>" a link to the part itself, moved out of the folder.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<int>("made"); // requests made: the first of the whole job's
    QTest::addColumn<QString>("log");

    // The server answers normally and refuses in the body, so the service has to read the status
    // there and cannot go by the HTTP status alone.
    const QJsonObject ko = json(QJsonObject{{"status", "KO"}});
    const QJsonObject html{{"body", "<html>busy</html>"}};
    const QJsonObject none;
    // A version reply that is well formed but gives 0 also ends the job, after the single "ver"
    // request.
    QTest::newRow("project: discovery fails")
        << false << "ver" << QJsonObject() << json(QJsonObject{{"ver_win", 0}}) << "" << 1 << "";
    QTest::newRow("project: initNet status 500")
        << false << "initNet" << QJsonObject() << QJsonObject{{"status", 500}} << "" << 2 << "";
    // The status "ok" and a "pk" are not enough: without an "id" there is no load code for the
    // uploads.
    QTest::newRow("project: initNet without id")
        << false << "initNet" << QJsonObject() << json(QJsonObject{{"pk", 5}, {"status", "ok"}}) << "" << 2
        << "";
    QTest::newRow("project: initNet not JSON") << false << "initNet" << QJsonObject() << html << "" << 2
                                               << "ERROR JSON parsing on DizServices::loadProjectInit";
    // A part that fails on the device sends no request of its own. Six are made: ver, initNet, the
    // three node parts and ebw_route.dbf, which is sent before the shp.
    QTest::newRow("project: a part gone since the check")
        << false << "" << QJsonObject() << none << "-ebw_route.shp" << 6
        << "DizServices::loadProjectSendFile file not found: ebw_route.shp";
    QTest::newRow("project: a part that cannot be read")
        << false << "" << QJsonObject() << none << "/ebw_location.shx" << 4
        << "DizServices::loadProjectSendFile cannot read ebw_location.shx";
    QTest::newRow("project: a pipe put in place of a part since the check")
        << false << "" << QJsonObject() << none << "|ebw_location.shp" << 3
        << "DizServices::loadProjectSendFile cannot read ebw_location.shp - not a regular file";
    // The link leads to the very same bytes that were checked, yet the part is refused, for being
    // a link and not for its content.
    QTest::newRow("project: a link put in place of a part since the check")
        << false << "" << QJsonObject() << none << "@ebw_route.dbf" << 5
        << "DizServices::loadProjectSendFile cannot read ebw_route.dbf - not a regular file";
    // A refused upload does reach the server and so counts itself: ver, initNet, ebw_location.dbf
    // and ebw_location.shp make four.
    QTest::newRow("project: upload refused")
        << false << "uploadNet" << QJsonObject{{"file", "ebw_location.shp"}} << ko << "" << 4 << "";
    QTest::newRow("project: upload reply not JSON")
        << false << "uploadNet" << QJsonObject{{"file", "ebw_route.shx"}} << html << "" << 8
        << "ERROR JSON parsing on DizServices::loadProjectSendFile";
    // The status is compared with its case: "OK" is not the "ok" that lets the job go on, so no
    // import follows.
    QTest::newRow("project: loadNet status in capitals")
        << false << "loadNet" << QJsonObject() << json(QJsonObject{{"status", "OK"}}) << "" << 9 << "";
    QTest::newRow("project: loadNet not JSON") << false << "loadNet" << QJsonObject() << html << "" << 9
                                               << "ERROR JSON parsing on DizServices::loadProjectDo";
    QTest::newRow("project: node import refused")
        << false << "importNet" << QJsonObject{{"what", "nodes"}} << ko << "" << 10 << "";
    // All eleven requests are made and the job has still failed: the reply to the last one counts
    // like the others.
    QTest::newRow("project: route import not JSON")
        << false << "importNet" << QJsonObject{{"what", "routes"}} << html << "" << 11
        << "ERROR JSON parsing on DizServices::importProject";

    QTest::newRow("plan: discovery fails")
        << true << "ver" << QJsonObject() << QJsonObject{{"status", 503}} << "" << 1 << "";
    // A plan load is identified by "pk", where a project load uses "id"; a status "ok" without it
    // stops the job before any upload.
    QTest::newRow("plan: initPni without pk")
        << true << "initPni" << QJsonObject() << json(QJsonObject{{"status", "ok"}}) << "" << 2 << "";
    QTest::newRow("plan: initPni not JSON") << true << "initPni" << QJsonObject() << html << "" << 2
                                            << "ERROR JSON parsing on DizServices::loadProjectPniInit";
    QTest::newRow("plan: a part gone since the check")
        << true << "" << QJsonObject() << none << "-ebw_grafo.shx" << 4
        << "DizServices::loadProjectPniSendFile file not found: ebw_grafo.shx";
    QTest::newRow("plan: a pipe put in place of a part since the check")
        << true << "" << QJsonObject() << none << "|planimetria.dbf" << 5
        << "DizServices::loadProjectPniSendFile cannot read planimetria.dbf - not a regular file";
    QTest::newRow("plan: upload refused")
        << true << "uploadPni" << QJsonObject{{"file", "planimetria.dbf"}} << ko << "" << 6 << "";
    QTest::newRow("plan: upload reply not JSON")
        << true << "uploadPni" << QJsonObject{{"file", "ebw_grafo.dbf"}} << html << "" << 3
        << "ERROR JSON parsing on DizServices::loadProjectPniSendFile";
    QTest::newRow("plan: loadPni refused") << true << "loadPni" << QJsonObject() << ko << "" << 9 << "";
    QTest::newRow("plan: loadPni not JSON") << true << "loadPni" << QJsonObject() << html << "" << 9
                                            << "ERROR JSON parsing on DizServices::loadProjectPniCommit";
}

void TstShapefileLoad::failedStep()
{
    QFETCH(bool, pni);
    QFETCH(QString, endpoint);
    QFETCH(QJsonObject, match);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, spoil);
    QFETCH(int, made);
    QFETCH(QString, log);
    QVERIFY(testutils::makeShapefileParts(folder(), pni ? testutils::shapefileSet("ebw_grafo") +
                                                              testutils::shapefileSet("planimetria")
                                                        : projectFolder()));
    // The check must pass on the complete folder first; the part is spoiled afterwards, so the
    // failure comes from the sending step and not from the check.
    QCOMPARE(pni ? services->loadPniCheckFormat(folder(), 0) : services->loadProjectCheckFormat(folder()),
             QString("Ok"));
    if (!spoil.isEmpty()) {
        const QString part = QDir(folder()).filePath(spoil.mid(1));
        if (spoil.startsWith('@')) {
            // The part moves out of the folder with its content intact, and the link takes its old
            // path.
            const QString moved = dir->filePath("elsewhere-" + spoil.mid(1));
            QVERIFY(QFile::rename(part, moved));
            QVERIFY(QFile::link(moved, part));
        } else {
            // Removed for the other marks too, because neither a folder nor a pipe can be made
            // under a name still in use. With "-" nothing takes its place.
            QVERIFY(QFile::remove(part));
        }
        if (spoil.startsWith('/'))
            QVERIFY(QDir().mkpath(part));
        else if (spoil.startsWith('|'))
            QCOMPARE(::mkfifo(QFile::encodeName(part).constData(), 0600), 0);
    }
    // The match limits the canned reply to requests with those parameters: with
    // file=ebw_location.shp the dbf sent before it is still accepted. Rows with no endpoint spoil
    // a part instead and leave the server's answers alone.
    if (!endpoint.isEmpty())
        server.setReply(endpoint, reply, match);
    services->loadProjectSetParameters(folder(), "Prova", 7, "g1", 32632);
    f.model->setCurrentNetProjectToManage(13);
    LogCapture capture;
    const Run run = runJob(pni);
    QVERIFY(!run.ok);
    // Every step still showed its text; after the failed one nothing more was asked.
    QCOMPARE(run.texts.size(), pni ? 8 : 10);
    // With made = 4 a project job must have sent ver, initNet and the uploads of ebw_location.dbf
    // and ebw_location.shp, in that order and nothing else.
    QCOMPARE(requestsMade(), (pni ? pniRequests : projectRequests).mid(0, made));
    if (!log.isEmpty())
        QVERIFY2(capture.all().contains(log), qPrintable(capture.all()));
}

void TstShapefileLoad::nextJobStartsAfresh()
{
    QVERIFY(testutils::makeShapefileParts(folder(), projectFolder()));
    services->loadProjectSetParameters(folder(), "Prova", 7, "g1", 32632);
    // The last argument limits the refusal to one request, the first upload; the uploads of the
    // second job are accepted.
    server.setReply("uploadNet", json(QJsonObject{{"status", "KO"}}), {}, 1);
    QVERIFY(!runJob(false).ok);
    QCOMPARE(requestsMade(), projectRequests.mid(0, 3));
    // A new job opens a new load, whose code every later step uses.
    server.clear();
    QVERIFY(runJob(false).ok);
    const QStringList sent = server.addresses();
    // One request fewer than a first job: the service object keeps what it learned from "ver" and
    // does not ask again.
    QCOMPARE(sent.size(), projectRequests.size() - 1);
    QCOMPARE(sent.first(),
             QString("/tessa/API/initNet?code=ab&descr=Prova&id_prov=7&groupid=g1&work_app=VINDO"));
    // The first address is skipped because initNet is what asks for the new code. L2 in all the
    // others shows that nothing of the failed load L1 was kept.
    for (const QString& address : sent.mid(1))
        QVERIFY2(address.contains("?code=L2&"), qPrintable(address));
}

void TstShapefileLoad::oneStepAtATime()
{
    QVERIFY(testutils::makeShapefileParts(folder(), projectFolder()));
    services->loadProjectSetParameters(folder(), "Prova", 7, "g1", 32632);
    // The delay keeps step 0 running while the calls below are made; with an immediate answer they
    // might find it already finished.
    server.setReply("initNet", QJsonObject{{"delay", 1}, {"json", QJsonObject{{"id", "L9"}}}});
    QSignalSpy next(services.get(), &DizServices::loadNext);
    QSignalSpy shown(services.get(), &DizServices::loadEvent);
    QVERIFY(services->loadDo(0));
    // While step 0 runs: no second start of either job, and the parameters stay as they were.
    QVERIFY(!services->loadDo(1));
    // The two jobs share one lock: a running project step also keeps a plan step from starting.
    QVERIFY(!services->loadPNIDo(0));
    // This folder does not exist, so had the parameters been taken, the upload of step 1 further
    // down would find no file and fail.
    services->loadProjectSetParameters(dir->filePath("elsewhere"), "Altro", 1, "g2", 4326);
    // The refused starts showed no text; the one recorded is that of step 0.
    QCOMPARE(shown.size(), 1);
    QVERIFY(next.wait(testutils::untilTestLimit));
    QVERIFY(services->getSyncCanGo());
    QVERIFY(services->loadDo(1));
    QVERIFY(next.wait(testutils::untilTestLimit));
    QVERIFY(services->getSyncCanGo());
    QCOMPARE(server.addresses().last(), QString("/tessa/API/uploadNet?code=L9&file=ebw_location.dbf"));
    QCOMPARE(server.requests("initNet").size(), 1);

    // Steps outside either job show nothing, ask nothing and leave the flag as it is.
    server.clear();
    // Step numbers before and after the project job's ten, and one past the plan job's. Each is
    // accepted and still reports its end with loadNext, so a caller waiting for the signal is not
    // left hanging.
    for (int step : {-1, 10, 14}) {
        QVERIFY(step == 14 ? services->loadPNIDo(step) : services->loadDo(step));
        QVERIFY(next.wait(testutils::untilTestLimit));
    }
    // Still the two texts of steps 0 and 1.
    QCOMPARE(shown.size(), 2);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(services->getSyncCanGo());
}

// Runs the tests with a QCoreApplication: the waits on signals need an event loop, but no display.
QTEST_GUILESS_MAIN(TstShapefileLoad)
#include "tst_shapefileload.moc"
