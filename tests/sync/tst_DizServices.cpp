// DizServices against the test project server over real TLS: discovery, seed, lookup tables, server time
// and rescue list addresses and their reply judging; huge, dripping, silent and downgrading replies
// at start-up; the job step machine with its flag rule, the jobs' runners, long requests on its
// thread, a refused second start and destruction while a step runs; the small operations of the
// screens.
#include "DesktopOpener.h"
#include "DizEvents.h"
#include "DizServices.h"
#include "LogCapture.h"
#include "ModelFixture.h"
#include "TestLimit.h"
#include "TestServer.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using testutils::TestServer;

using testutils::LogCapture;

namespace {

// Builds the scripted reply whose content is the object sent as a JSON document. Replies that need
// raw text, a status or a delay are written out by the tests with their own keys, such as "body"
// and "status".
QJsonObject json(const QJsonObject& o)
{
    return QJsonObject{{"json", o}};
}

// A service whose JobSync runner is a scripted job: each step records itself and answers as told;
// a step can be held until the test lets it go.
class ScriptedServices : public DizServices
{
public:
    using DizServices::DizServices;
    using DizServices::startJobStep;

    // The outcome of each step by its number. A step beyond the end of the list succeeds, so a
    // test that leaves it empty gets a job without failures.
    QVector<bool> results;
    // Belongs to the test and must be set before the first start, because runStep appends to it
    // without a check. The step's thread writes it, so the test reads it after the step's next
    // signal.
    QVector<int>* ran = nullptr;
    // Steps count from 0, so -1 holds none. When a step is to be held, entered and release must
    // both be set too.
    int holdStep = -1;
    QSemaphore* entered = nullptr;
    QSemaphore* release = nullptr;
    // Set only by the test that destroys the service during a step. When it is null, a held step
    // goes on to store its result once released.
    std::atomic<bool>* leftRunner = nullptr;
    // A request made by every step, and the status it got.
    QString stepRequest;
    int stepStatus = -1;
    // Whether a step's discovery and request have had their answers.
    std::atomic<bool> stepAnswered{false};
    // Every step first discovers the server's addresses.
    bool stepDiscovers = false;

    // Goes through the real startJobStep with the synchronisation's own finishing slot, so the
    // thread, the busy state and the syncNext signal are the service's own and only the work of
    // the step is scripted. It returns false when the start is refused.
    bool startSync(int step)
    {
        return startJobStep(WorkerThread::JobSync, step, &DizServices::syncThreadFinished);
    }

protected:
    // Runs on the step's thread, not the test's. That is what lets a test wait on entered while
    // the step is blocked on release.
    void runStep(WorkerThread::eJobKind kind, int step) override
    {
        // A step that stepMayRun turns away is not recorded in ran, which is how the tests tell a
        // step that passed without effect from one that did its work. The other jobs' kinds return
        // here at once and so touch neither the network nor ran.
        if (kind != WorkerThread::JobSync || !stepMayRun(step))
            return;
        ran->append(step);
        if (stepDiscovers)
            fetchAPIServer();
        // apiGet is called on the step's thread, so the request gets the time limits of a job step
        // and not the short ones of the screens.
        if (!stepRequest.isEmpty()) {
            QString reply;
            stepStatus = apiGet(stepRequest, reply);
        }
        // Atomic because the test's thread reads it while the step is still running. It is set
        // only after the discovery and the request have both returned, whatever their outcome.
        stepAnswered = true;
        // Read before the hold, as are the pointers below, since none of the service's members may
        // be used once the step has been let go.
        const bool result = results.value(step, true);
        if (step == holdStep) {
            // The service may be destroyed while this waits: touch nothing of it afterwards.
            std::atomic<bool>* left = leftRunner;
            QSemaphore* go = release;
            entered->release();
            go->acquire();
            if (left) {
                *left = true;
                return;
            }
        }
        // The flag decides whether the following steps may run: false here makes stepMayRun turn
        // them away until a new job begins at step 0.
        syncCanGo = result;
    }
};

} // namespace

// The tests share one server, one fixture and one event object, while nearly all build a service
// of their own. The server is put back before each test, but the database is not: a test that
// depends on what is stored must ask for a new one itself.
class TstDizServices : public QObject
{
    Q_OBJECT
private:
    testutils::ModelFixture fixture;
    // A reference to the fixture's pointer, not a copy of it, so it shows the model the fixture
    // holds at the moment. Take model.get() for a service only after the test's call to newModel()
    // or emptyDatabase().
    std::unique_ptr<testutils::TestModel>& model = fixture.model;
    TestServer server;
    DizEvents events;

    QString downloads() const { return fixture.downloads(); }

    // A new database with its tables; the server's certificate authority goes into the new data folder.
    void newModel()
    {
        // Start::Schema gives the tables without a seed, and seed() relies on that: it expects
        // isSeedOk() to be false at first. The check macros return from the function they stand
        // in, so this helper has to return void.
        QVERIFY(fixture.setUp(testutils::ModelFixture::Start::Schema, server.address()));
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    }

    // Runs a job the way the screens do: step 0, then the next step on every next signal.
    int runJob(ScriptedServices& services, int count)
    {
        // The spy is made before the first start, so that no signal can be missed however quickly
        // the step ends.
        QSignalSpy next(&services, &DizServices::syncNext);
        int step = 0;
        services.startSync(step);
        // With a count of 4, steps 0 to 3 are started and the fourth signal raises step to 4,
        // which starts nothing more and ends the loop. The result of startSync is not looked at: a
        // refused start would show as a time-out and the result -1.
        while (next.count() < count) {
            if (!next.wait(testutils::untilTestLimit))
                return -1;
            if (++step < count)
                services.startSync(step);
        }
        return next.count();
    }

private slots:
    // The order matters: the private home must exist before a folder is made in it, and the server
    // must be running before newModel() asks for its address and its certificate authority.
    void initTestCase()
    {
        QVERIFY(fixture.prepare());
        QVERIFY(QDir().mkpath(downloads()));
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
        newModel();
    }
    // The fixture goes first, while the HTTP library's global state is still there, and that state
    // is released last.
    void cleanupTestCase()
    {
        fixture.tearDown();
        HttpClient::globalCleanup();
    }
    // QtTest calls this before every test function and again before every data row, so a reply set
    // by one row never reaches the next, and the recorded requests start from none.
    void init() { server.reset(); }

    // For the tests that look at what was stored: an empty database.
    void emptyDatabase() { newModel(); }

    // An empty "logged" means that no particular message is looked for. In the failing rows the
    // versions stay 0 and the release address stays empty, which are the values of a service that
    // has discovered nothing.
    void discovery_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("obsolete");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("logged");

        // Of the accepted rows this is the only one that expects the obsolete flag, and the only
        // one with a minimum of 2. The release address is kept exactly as sent, without being
        // checked as an address.
        QTest::newRow("obsolete application")
            << json({{"ver_win", 3}, {"min_win", 2}, {"uri_win", "x"}}) << true << 3 << 2 << true << "x"
            << "";
        QTest::newRow("current application")
            << json({{"ver_win", 1}, {"min_win", 1}}) << true << 1 << 1 << false << ""
            << "";
        // The letter à exists in Latin-1 and comes through, while € does not and turns into a
        // question mark. The record has no min_win, and the expected minimum of 0 shows that a
        // missing one does not spoil the record.
        QTest::newRow("release address read as Latin-1")
            << json({{"ver_win", 2}, {"uri_win", QString::fromUtf8("https://h/città€.zip")}}) << true << 2
            << 0 << false << QString::fromUtf8("https://h/città?.zip") << "";
        QTest::newRow("version 0 clears the bases")
            << json({{"ver_win", 0}}) << false << 0 << 0 << false << ""
            << "";
        QTest::newRow("version of the wrong type")
            << json({{"ver_win", "3"}, {"uri_win", 7}}) << false << 0 << 0 << false << ""
            << "";
        QTest::newRow("html page") << QJsonObject{{"body", "<html>maintenance</html>"}} << false << 0 << 0
                                   << false << ""
                                   << "ERROR JSON parsing on DizServices::fetchAPIServer: illegal value at 1";
        // The body would be a good record, so the row shows that the status is judged first: with
        // a 500 not even the version 3 is taken.
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"json", QJsonObject{{"ver_win", 3}}}}
                                      << false << 0 << 0 << false << ""
                                      << "";
        // A record with a version below 0 is refused whole: nothing of it is kept.
        QTest::newRow("negative version")
            << json({{"ver_win", -3}, {"min_win", 0}, {"uri_win", "x"}}) << false << 0 << 0 << false << ""
            << "";
        QTest::newRow("negative minimum")
            << json({{"ver_win", 3}, {"min_win", -2}, {"uri_win", "x"}}) << false << 0 << 0 << false << ""
            << "";
        QTest::newRow("fractional version") << json({{"ver_win", 2.5}}) << false << 0 << 0 << false << ""
                                            << "";
        // 1e12 is far above 2147483647, the largest 32-bit integer. The version 3 beside it would
        // be good alone, yet the whole record is refused and the current version stays 0.
        QTest::newRow("version beyond an integer")
            << json({{"ver_win", 3}, {"min_win", 1e12}, {"uri_win", "x"}}) << false << 0 << 0 << false << ""
            << "";
    }
    void discovery()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(int, current);
        QFETCH(int, minimum);
        QFETCH(bool, obsolete);
        QFETCH(QString, release);
        QFETCH(QString, logged);
        newModel(); // the obsolete flag is never cleared during a run
        server.setReply("ver", reply);
        DizServices services(model.get(), &events);
        {
            // The capture covers only the first discovery. The log has its "APIServer is" line
            // after a failure too, with nothing behind it, which is why api is empty in that case.
            LogCapture log;
            QCOMPARE(services.fetchAPIServer(), ok);
            const QString api = ok ? server.address() + "/tessa/API" : QString();
            QVERIFY2(log.contains("APIServer is " + api), qPrintable(log.all()));
            if (!logged.isEmpty())
                QVERIFY2(log.contains(logged), qPrintable(log.all()));
        }
        QCOMPARE(services.getApiUrl(), ok ? server.address() + "/tessa/API" : QString());
        QCOMPARE(services.getServicesUrl(), ok ? server.address() + "/tessa/services/vindo" : QString());
        QCOMPARE(services.getCurrentVersion(), current);
        QCOMPARE(services.getMinVersion(), minimum);
        QCOMPARE(model->getIsObsolete(), obsolete);
        QCOMPARE(model->getLastReleasePath(), release);
        QCOMPARE(server.addresses(), QStringList{"/tessa/services/vindo/ver?sw=VINDO"});
        const QJsonObject req = server.requests().first().toObject();
        QCOMPARE(req.value("headers").toObject().value("authorization").toString(),
                 QString("Basic " + QByteArray("ignvcQVP:qvt418_rp").toBase64()));

        // A success is kept for the run; a failure is tried again by the next caller.
        services.fetchAPIServer();
        // The scripted reply is still in place, so after a failure the second call asks again and
        // fails again: 2 requests. After a success the second call is answered from what the
        // service holds, and the count stays 1.
        QCOMPARE(server.requests().size(), ok ? 1 : 2);
        QCOMPARE(services.testHttp(), ok);
    }

    void testServerMarkerSwitchesBothBases()
    {
        // The marker is set before the model and the service are made, and the discovery itself
        // already goes to the /tessadev address.
        QVERIFY(model->switchToTest());
        newModel();
        DizServices services(model.get(), &events);
        QVERIFY(services.fetchAPIServer());
        QVERIFY(services.downloadTime());
        QVERIFY(services.syncDecodes());
        QString rescue;
        QCOMPARE(services.downloadRescueList(rescue), 200);
        // The list is compared in order: discovery, server time, list of tables, then one getDeco
        // for each table to fetch. The rescue list lies under neither of the two bases, yet its
        // address must follow the marker as well.
        QCOMPARE(server.addresses(),
                 (QStringList{"/tessadev/services/vindo/ver?sw=VINDO", "/tessadev/services/vindo/syncTime",
                              "/tessadev/services/vindo/decoUpdates?version=5",
                              "/tessadev/API/getDeco?table=DECO_NODE_TYPES&work_app=VINDO",
                              "/tessadev/API/getDeco?table=DECO_ROUTE_TYPES&work_app=VINDO",
                              "/tessadev/rescue/rescue.json"}));
        // Back to the production addresses, with a new model on them, since the tests after this
        // one expect /tessa.
        QVERIFY(model->switchToProd());
        newModel();
    }

    void seed()
    {
        emptyDatabase();
        DizServices services(model.get(), &events);
        QVERIFY(!services.isSeedOk());
        QVERIFY(services.fetchAPIServer());
        // Drops the discovery from the recorded requests, so that the list compared below begins
        // with the seed's own call.
        server.clear();
        QVERIFY(services.prepareSeed());
        QVERIFY(services.isSeedOk());
        QCOMPARE(model->getSeed(), QString("ab12"));
        // prepareSeed does more than fetch the seed: once the seed is stored it goes on to the
        // lookup tables, which is why a single call leaves both tables filled.
        QCOMPARE(server.addresses(),
                 (QStringList{"/tessa/API/firstRun", "/tessa/services/vindo/decoUpdates?version=5",
                              "/tessa/API/getDeco?table=DECO_NODE_TYPES&work_app=VINDO",
                              "/tessa/API/getDeco?table=DECO_ROUTE_TYPES&work_app=VINDO"}));
        QCOMPARE(model->decoGet("deco_node_types").size(), 2);
        QCOMPARE(model->decoGet("deco_route_types").size(), 1);
    }

    void seedFailures_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("server error")
            << QJsonObject{{"status", 500}, {"json", QJsonObject{{"client_seed", "x"}}}};
        // The reply is good JSON but has the value under another name, so it must count as no
        // seed.
        QTest::newRow("no seed") << json({{"seed", "x"}});
        QTest::newRow("seed not a text") << json({{"client_seed", 12}});
        QTest::newRow("empty seed") << json({{"client_seed", ""}});
        QTest::newRow("not json") << QJsonObject{{"body", "OK"}};
        // The seed begins every new code: only what a code may hold, and short.
        QTest::newRow("seed with a blank") << json({{"client_seed", "ab 12"}});
        QTest::newRow("seed with a path") << json({{"client_seed", "../ab"}});
        QTest::newRow("seed with an accent") << json({{"client_seed", QString::fromUtf8("àb")}});
        // One character over the limit: seedAtTheLengthLimit() shows that 32 characters are still
        // accepted.
        QTest::newRow("seed too long") << json({{"client_seed", QString(33, 'a')}});
    }
    void seedFailures()
    {
        QFETCH(QJsonObject, reply);
        emptyDatabase();
        server.setReply("firstRun", reply);
        DizServices services(model.get(), &events);
        QVERIFY(services.fetchAPIServer());
        QVERIFY(!services.prepareSeed());
        QVERIFY(!services.isSeedOk());
        // A refused seed ends prepareSeed there and then: the list of lookup tables is not even
        // asked for.
        QVERIFY(server.requests("decoUpdates").isEmpty());
    }

    void seedAtTheLengthLimit()
    {
        emptyDatabase();
        const QString longest(32, 'a');
        // The padding makes the reply more than 20000 characters long, so that a log line under
        // 400 can only hold a part of it. The extra member must not stop the seed from being
        // accepted.
        server.setReply("firstRun", json({{"client_seed", longest}, {"padding", QString(20000, 'p')}}));
        DizServices services(model.get(), &events);
        QVERIFY(services.fetchAPIServer());
        {
            LogCapture log;
            QVERIFY(services.prepareSeed());
            // The reply is logged as a short excerpt, never whole.
            const QStringList lines = log.lines().filter("DizServices::prepareSeed");
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().size() < 400, qPrintable(lines.first()));
            QVERIFY2(lines.first().contains("characters)"), qPrintable(lines.first()));
        }
        // All 32 characters are stored, none cut off.
        QCOMPARE(model->getSeed(), longest);
    }

    // The start-up's calls (discovery, seed, lookup tables) against a server gone wrong: each fails
    // cleanly, nothing is stored, and the same service succeeds once the server behaves.
    void hostileStartUp_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply");
        // Whether the seed is already stored when the call fails. The lookup tables come after the
        // seed, so a fault in "decoUpdates" or "getDeco" leaves a good seed behind, while one in
        // "ver" or "firstRun" leaves none.
        QTest::addColumn<bool>("seedStored");

        // 1 << 20 is four times the 256 * 1024 that the test sets as the reply limit. The three
        // huge rows differ in framing: where no length is announced beforehand, the limit can only
        // be kept by counting what arrives.
        const QJsonObject huge{{"huge", 1 << 20}, {"fill", "{\"ver_win\": 3, "}, {"framing", "close"}};
        QTest::newRow("huge version record") << "ver" << huge << false;
        QTest::newRow("huge seed reply announced")
            << "firstRun" << QJsonObject{{"huge", 1 << 20}, {"framing", "length"}} << false;
        QTest::newRow("huge lookup table")
            << "getDeco" << QJsonObject{{"huge", 1 << 20}, {"framing", "chunked"}} << true;
        // The record itself is good and its bytes keep coming, so a limit on silence alone would
        // not end this request; the bound on the whole request does.
        QTest::newRow("dripping version record")
            << "ver" << QJsonObject{{"drip", 0.3}, {"body", "{\"ver_win\": 3, \"min_win\": 1}"}} << false;
        QTest::newRow("silent seed reply") << "firstRun" << QJsonObject{{"silent", true}} << false;
        QTest::newRow("silent table list") << "decoUpdates" << QJsonObject{{"silent", true}} << true;
        QTest::newRow("version record redirected to http")
            << "ver" << QJsonObject{{"location", "{plain}/tessa/services/vindo/ver?sw=VINDO"}} << false;
        // Status 307 tells a client to repeat the same request at the new address, so following it
        // would send the seed's request over plain http.
        QTest::newRow("seed reply redirected to http")
            << "firstRun" << QJsonObject{{"status", 307}, {"location", "{plain}/tessa/API/firstRun"}}
            << false;
    }
    void hostileStartUp()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, seedStored);
        emptyDatabase();
        server.setReply(endpoint, reply);
        DizServices services(model.get(), &events);
        services.httpClient().setReplyLimit(256 * 1024);
        // Kept so that the second half of the test can put the usual limits back on the same
        // service.
        const HttpClient::Timeouts usual = services.httpClient().timeouts(HttpClient::Timing::Short);
        services.httpClient().setTimeouts(HttpClient::Timing::Short, {1000, 1500});

        // The && stops at the first failure: in the "ver" rows prepareSeed is not called at all,
        // and in the others the discovery succeeds and prepareSeed is the call that fails.
        QVERIFY(!(services.fetchAPIServer() && services.prepareSeed()));
        QCOMPARE(services.isSeedOk(), seedStored);
        QVERIFY(model->decoGet("deco_node_types").isEmpty());
        // The table must still count as out of date for a change of 1 January 2024. Were the date
        // noted in spite of the failed download, later runs would skip the table and it would stay
        // empty.
        QVERIFY(model->decoMustUpdate("DECO_NODE_TYPES", QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        QVERIFY(!model->getIsObsolete());
        // The release address comes with a good version record only.
        QCOMPARE(model->getLastReleasePath().isEmpty(), endpoint == "ver");
        // Nothing went out in clear.
        const int plain = server.listenerPort("plain");
        // Looks at the Host header of every recorded request: one that had followed a redirect
        // would carry the port of the plain listener.
        for (const QJsonValue r : server.requests())
            QVERIFY(r.toObject().value("headers").toObject().value("host").toString() !=
                    QString("127.0.0.1:%1").arg(plain));

        // The server behaves, and the requests have their usual time again: a TLS connection of a loaded
        // machine under the sanitizers takes longer than the bounds above.
        server.reset();
        services.httpClient().setTimeouts(HttpClient::Timing::Short, usual);
        QVERIFY(services.fetchAPIServer());
        // In the rows where the seed was stored before the failure, this second call still has to
        // fetch the lookup tables that were missed, so a seed already present must not end it
        // early.
        QVERIFY(services.prepareSeed());
        QCOMPARE(model->getSeed(), QString("ab12"));
        QCOMPARE(model->decoGet("deco_node_types").size(), 2);
    }

    void lookupTables_data()
    {
        QTest::addColumn<QJsonObject>("list");
        QTest::addColumn<QJsonObject>("failing"); // the getDeco match that answers 500
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("stored");

        const auto entry = [](const QString& t, const QString& d) {
            return QJsonObject{{"table", t}, {"dt_update", d}};
        };
        // Neither name leads to a getDeco request, and the result is still true: a server that
        // lists a table this application does not know must not make the synchronisation fail.
        QTest::newRow("unknown table and COMUNI need no download")
            << json({{"tables", QJsonArray{entry("DECO_NEW_THING", "20240101000000"),
                                           entry("COMUNI", "20240101000000")}}})
            << QJsonObject() << true << QStringList() << QStringList();
        // The second of three tables fails, so the third is never requested. The first one stays
        // stored although the result is false: what was fetched before the failure is not taken
        // back.
        QTest::newRow("stop at the first failure")
            << json({{"tables", QJsonArray{entry("DECO_NODE_TYPES", "20240101000000"),
                                           entry("DECO_ROUTE_TYPES", "20240101000000"),
                                           entry("DECO_ROUTE_STATUS", "20240101000000")}}})
            << QJsonObject{{"table", "DECO_ROUTE_TYPES"}} << false
            << QStringList{"DECO_NODE_TYPES", "DECO_ROUTE_TYPES"} << QStringList{"deco_node_types"};
        // An empty array means that there is nothing to update and succeeds. The next rows show
        // the difference from a list that is missing or of the wrong type, which fails.
        QTest::newRow("empty list") << json({{"tables", QJsonArray()}}) << QJsonObject() << true
                                    << QStringList() << QStringList();
        QTest::newRow("tables missing")
            << json({{"table", QJsonArray()}}) << QJsonObject() << false << QStringList() << QStringList();
        QTest::newRow("tables not an array") << json({{"tables", "DECO_NODE_TYPES"}}) << QJsonObject()
                                             << false << QStringList() << QStringList();
        QTest::newRow("entry not an object")
            << json({{"tables", QJsonArray{3}}}) << QJsonObject() << false << QStringList() << QStringList();
        // Without a date there is nothing to compare with the stored one, so the entry is an
        // error. The table is a known one here; an unknown one is passed over, as in the first
        // row.
        QTest::newRow("known table without a date")
            << json({{"tables", QJsonArray{QJsonObject{{"table", "DECO_NODE_TYPES"}}}}}) << QJsonObject()
            << false << QStringList() << QStringList();
        QTest::newRow("table list not json")
            << QJsonObject{{"body", "<html/>"}} << QJsonObject() << false << QStringList() << QStringList();
    }
    void lookupTables()
    {
        QFETCH(QJsonObject, list);
        QFETCH(QJsonObject, failing);
        QFETCH(bool, ok);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, stored);
        emptyDatabase();
        server.setReply("decoUpdates", list);
        if (!failing.isEmpty())
            server.setReply("getDeco", QJsonObject{{"status", 500}, {"body", "no"}}, failing);
        DizServices services(model.get(), &events);
        QCOMPARE(services.syncDecodes(), ok);
        QStringList asked;
        // Each request keeps its parameters as pairs of name and value, in the order of the
        // address: the first pair is "table", and its second element is the name asked for.
        for (const QJsonValue r : server.requests("getDeco"))
            asked << r.toObject().value("params").toArray().at(0).toArray().at(1).toString();
        QCOMPARE(asked, requested);
        // Checked both ways: the tables listed in stored must have rows, and the others of these
        // three must be empty.
        for (const char* table : {"deco_node_types", "deco_route_types", "deco_route_status"})
            QCOMPARE(model->decoGet(table).isEmpty(), !stored.contains(table));
    }

    void lookupTablesOnlyWhenChanged()
    {
        emptyDatabase();
        DizServices services(model.get(), &events);
        QVERIFY(services.syncDecodes());
        QCOMPARE(server.requests("getDeco").size(), 2);
        server.clear();
        // The server sends the same dates as before, so after the list no table is asked for. This
        // works only because the first call stored each table's date along with its rows.
        QVERIFY(services.syncDecodes());
        QCOMPARE(server.addresses(), QStringList{"/tessa/services/vindo/decoUpdates?version=5"});
    }

    void serverTime_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QDateTime>("when");
        // An invalid QDateTime marks the rows that must fail, so one column gives both the
        // expected result and the expected server time. This row is the only one with exactly
        // fourteen digits sent as text.
        QTest::newRow("last second of a day")
            << json({{"dt_local", "20240131235959"}}) << QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59));
        QTest::newRow("thirteen digits") << json({{"dt_local", "2024013123595"}}) << QDateTime();
        QTest::newRow("a number") << json({{"dt_local", 20240131235959.0}}) << QDateTime();
        QTest::newRow("missing") << json({{"dt_sync", "20240131235959"}}) << QDateTime();
        QTest::newRow("server error") << QJsonObject{{"status", 503}, {"body", "busy"}} << QDateTime();
    }
    void serverTime()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QDateTime, when);
        server.setReply("syncTime", reply);
        DizServices services(model.get(), &events);
        QCOMPARE(services.downloadTime(), when.isValid());
        QCOMPARE(services.getServerTime(), when);
        // The service is new and fetchAPIServer has not been called, so the first address shows
        // that downloadTime makes the discovery by itself.
        QCOMPARE(server.addresses(),
                 (QStringList{"/tessa/services/vindo/ver?sw=VINDO", "/tessa/services/vindo/syncTime"}));
    }

    void operationsFailWithoutDiscovery()
    {
        server.setJson("ver", QJsonObject{{"ver_win", 0}});
        DizServices services(model.get(), &events);
        QVERIFY(!services.syncDecodes());
        QVERIFY(!services.downloadTime());
        // Each of the two operations tries the discovery once more, because a failed one is not
        // kept, and then gives up without a request of its own.
        QCOMPARE(server.addresses(),
                 (QStringList{"/tessa/services/vindo/ver?sw=VINDO", "/tessa/services/vindo/ver?sw=VINDO"}));
    }

    // The list is fetched and stored while none is stored, then kept: the next call asks nothing.
    void rescueList()
    {
        emptyDatabase();
        server.setJson("rescue",
                       QJsonObject{{"rows", QJsonArray{QJsonArray{57, 0, "P1", "N1", 20240101, 10}}}});
        DizServices services(model.get(), &events);
        QVERIFY(services.fetchAPIServer());
        QString reply;
        // downloadRescueList only hands over the status and the text. The check of hasRescue below
        // shows that it stores nothing; fetchRescue does that.
        QCOMPARE(services.downloadRescueList(reply), 200);
        QVERIFY(reply.contains("\"P1\""));
        QCOMPARE(server.addresses().last(), QString("/tessa/rescue/rescue.json"));

        QVERIFY(!model->hasRescue());
        QVERIFY(services.fetchRescue());
        QVERIFY(model->hasRescue());
        const int requests = server.addresses().size();
        QVERIFY(services.fetchRescue());
        QCOMPARE(server.addresses().size(), requests);
    }

    void rescueListRefused()
    {
        emptyDatabase();
        server.setReply("rescue", QJsonObject{{"status", 500}, {"body", "busy"}});
        DizServices services(model.get(), &events);
        QVERIFY(services.fetchAPIServer());
        QVERIFY(!services.fetchRescue());
        QVERIFY(!model->hasRescue());
    }

    void untrustedServerRefused()
    {
        TestServer other;
        // A second server whose certificate authority was never added to the bundle of this data
        // folder. The TLS connection fails before any HTTP is spoken, so the server must not have
        // recorded a single request.
        QVERIFY(other.start("server.json"));
        VivIvodo elsewhere("VINDO", nullptr, other.address());
        DizServices services(&elsewhere, &events);
        QVERIFY(!services.fetchAPIServer());
        QVERIFY(other.requests().isEmpty());
        newModel();
    }

    void stepMachine_data()
    {
        QTest::addColumn<QVector<bool>>("results");
        QTest::addColumn<QVector<int>>("ran");
        QTest::addColumn<bool>("flag");
        QTest::newRow("every step succeeds")
            << QVector<bool>{true, true, true, true} << QVector<int>{0, 1, 2, 3} << true;
        // Steps 2 and 3 are still started and still give their signal, so runJob counts 4, but
        // they do no work: only 0 and 1 are recorded, and the flag stays false.
        QTest::newRow("step 1 fails: later steps pass without effect")
            << QVector<bool>{true, false, true, true} << QVector<int>{0, 1} << false;
        QTest::newRow("step 0 fails") << QVector<bool>{false, true, true, true} << QVector<int>{0} << false;
    }
    void stepMachine()
    {
        QFETCH(QVector<bool>, results);
        QFETCH(QVector<int>, ran);
        QFETCH(bool, flag);
        ScriptedServices services(model.get(), &events);
        QVector<int> steps;
        services.ran = &steps;
        services.results = results;
        QCOMPARE(runJob(services, results.size()), results.size());
        QCOMPARE(steps, ran);
        QCOMPARE(services.getSyncCanGo(), flag);
        QVERIFY(!services.isBusy());

        // A new job starts afresh at its step 0 whatever the last one left.
        steps.clear();
        // Step 0 puts the flag back up, so a job that failed does not block the next one on the
        // same service.
        services.results = {true, true};
        QCOMPARE(runJob(services, 2), 2);
        QCOMPARE(steps, (QVector<int>{0, 1}));
        QVERIFY(services.getSyncCanGo());
    }

    // Only the synchronisation's checks before its uploads leave the local changes not yet on the
    // server as they are; no other step of any job does, nor a step beyond the last.
    void keepLocalChangesOnlyBeforeTheUploads()
    {
        ScriptedServices services(model.get(), &events);
        QVector<int> steps;
        services.ran = &steps;
        struct Job
        {
            const char* name;
            bool (DizServices::*start)(int);
            void (DizServices::*next)();
            int count;
            QVector<int> keeping;
        };
        // The real start methods are used, but the steps end up in the scripted runStep, so no
        // transfer takes place. In the synchronisation steps 2 to 8 must keep the local changes,
        // while the first two and those from 9 on must not.
        const Job jobs[] = {
            {"synchronisation",
             &DizServices::syncDo,
             &DizServices::syncNext,
             services.syncCount(),
             {2, 3, 4, 5, 6, 7, 8}},
            {"project download",
             &DizServices::downloadDo,
             &DizServices::downloadNext,
             services.downloadCount(),
             {}},
            {"project load", &DizServices::loadDo, &DizServices::loadNext, services.loadCount(), {}},
            {"network-plan load",
             &DizServices::loadPNIDo,
             &DizServices::loadNext,
             services.loadPNICount(0),
             {}},
        };
        for (const Job& job : jobs) {
            QSignalSpy next(&services, job.next);
            QVector<int> keeping;
            // Goes one past the last step on purpose: that start is accepted and gives its signal
            // too, and it must not keep the local changes either.
            for (int step = 0; step <= job.count; ++step) {
                QVERIFY2((services.*job.start)(step), job.name);
                // Read straight after the start, while the value belongs to the step just begun,
                // and before the wait for its end.
                if (services.getKeepLocalChanges())
                    keeping << step;
                QVERIFY2(next.wait(testutils::untilTestLimit), job.name);
            }
            QVERIFY2(keeping == job.keeping, job.name);
        }
    }

    // Each job of fixed steps has its runner, which runs a step through the job's table and keeps
    // the flag rule: after a failed step it requests nothing and leaves the flag cleared; a step past
    // the table does nothing either. The synchronisation's step 0 runs whatever the flag holds.
    void runnersRunTheirTables()
    {
        struct FlagServices : public DizServices
        {
            using DizServices::DizServices;
            // The flag is a protected member, so the test needs a derived class to set it to the
            // state that an earlier step would have left.
            void setFlag(bool on) { syncCanGo = on; }
        };
        FlagServices services(model.get(), &events);
        struct Runner
        {
            const char* name;
            void (DizServices::*run)(int);
            int count;
        };
        const Runner runners[] = {
            {"syncRun", &DizServices::syncRun, services.syncCount()},
            {"downloadRun", &DizServices::downloadRun, services.downloadCount()},
            {"loadRun", &DizServices::loadRun, services.loadCount()},
            {"loadPNIRun", &DizServices::loadPNIRun, services.loadPNICount(0)},
        };
        for (const Runner& runner : runners) {
            server.reset();
            services.setFlag(false);
            // The steps are called directly, without a thread. They begin at 1 because the
            // synchronisation's step 0 ignores a cleared flag; that case is checked on its own at
            // the end.
            for (int step = 1; step < runner.count; ++step)
                (services.*runner.run)(step);
            QVERIFY2(!services.getSyncCanGo(), runner.name);
            // With the flag up, only the step number can hold the runner back. The number equals
            // the count, one past the last entry, and a runner that took it for a failure would
            // clear the flag.
            services.setFlag(true);
            (services.*runner.run)(runner.count);
            QVERIFY2(services.getSyncCanGo(), runner.name);
            QVERIFY2(server.requests().isEmpty(), runner.name);
        }
        // Step 0 of the synchronisation must raise the flag itself and then do its work, which
        // shows as a discovery request.
        services.setFlag(false);
        services.syncRun(0);
        QVERIFY(services.getSyncCanGo());
        QVERIFY(!server.requests("ver").isEmpty());
    }

    // A job step's requests are long ones: a reply the screens' time-out would cut reaches the step.
    void jobStepsMakeLongRequests()
    {
        server.setReply("/plain/late", QJsonObject{{"delay", 1.0}, {"body", "late"}, {"auth", false}});
        ScriptedServices services(model.get(), &events);
        services.httpClient().setTimeouts(HttpClient::Timing::Short, {5000, 300});
        QString reply;
        // First proves that the short limit is in force: the reply takes 1 s, the limit is 300 ms,
        // and a call from the test's own thread fails. Without this the step's 200 below would
        // show nothing.
        QCOMPARE(services.httpClient().get(server.address() + "/plain/late", reply, QString(), QString()),
                 HttpClient::Unreachable);
        QVector<int> steps;
        services.ran = &steps;
        services.stepRequest = server.address() + "/plain/late";
        QCOMPARE(runJob(services, 1), 1);
        QCOMPARE(services.stepStatus, 200);
    }

    // A screen's call made while a job step's long transfer runs answers before the transfer ends: with
    // its result when it needs nothing of the step, as a failure when it would have to wait for the
    // step's discovery. The step's reply comes 6 s after its request; the short limit cuts each of the
    // call's few requests, and its wait for the discovery, at 3 s.
    void screenCallDuringAJobTransfer_data()
    {
        QTest::addColumn<bool>("stepDiscovers");
        QTest::addColumn<bool>("callOk");
        QTest::newRow("step downloading") << false << true;
        QTest::newRow("step discovering") << true << false;
    }
    void screenCallDuringAJobTransfer()
    {
        QFETCH(bool, stepDiscovers);
        QFETCH(bool, callOk);
        const QJsonObject slow{{"delay", 6.0}, {"body", "long"}, {"auth", false}};
        ScriptedServices services(model.get(), &events);
        services.httpClient().setTimeouts(HttpClient::Timing::Short, {2000, 3000});
        QVector<int> steps;
        services.ran = &steps;
        services.stepDiscovers = stepDiscovers;
        if (stepDiscovers) {
            server.setReply("ver", slow);
        } else {
            // Makes the discovery beforehand, so that the screen's call has no need of anything
            // the step is doing. In the other case the service knows no address yet and the step's
            // discovery is the one that would supply it.
            QVERIFY(services.fetchAPIServer());
            server.setReply("/plain/long", slow);
            services.stepRequest = server.address() + "/plain/long";
        }
        QSignalSpy next(&services, &DizServices::syncNext);
        QVERIFY(services.startSync(0));
        // The screen's call must overlap with the transfer, so the test goes on only when the
        // server has received the step's request.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(stepDiscovers ? "ver" : "/plain/long").size(), 1,
                                  testutils::untilTestLimit);

        // Made from the test's thread, as a screen would. In the discovering case it gives up
        // after 3 s of waiting, well before the reply due at 6 s.
        QCOMPARE(services.syncDecodes(), callOk);
        QVERIFY2(!services.stepAnswered, "the call waited for the step's transfer");
        // The step has to end before its status is read, and before the service goes out of scope.
        QVERIFY(next.wait(testutils::untilTestLimit));
        if (!stepDiscovers)
            QCOMPARE(services.stepStatus, 200);
    }

    void secondStartRefused()
    {
        ScriptedServices services(model.get(), &events);
        QVector<int> steps;
        QSemaphore entered, release;
        services.ran = &steps;
        services.holdStep = 0;
        services.entered = &entered;
        services.release = &release;
        QSignalSpy next(&services, &DizServices::syncNext);
        QVERIFY(services.startSync(0));
        // From here until release the step is certain to be inside its runner, so the checks on
        // the busy state do not depend on timing.
        QVERIFY(entered.tryAcquire(1, testutils::untilTestLimit));
        QVERIFY(services.isBusy());
        QVERIFY(!services.startSync(1));
        release.release();
        QVERIFY(next.wait(testutils::untilTestLimit));
        // The refused start made no thread, so no second signal can follow.
        QVERIFY(!services.isBusy());
        QCOMPARE(next.count(), 1);
        QCOMPARE(steps, QVector<int>{0});
        QVERIFY(!services.isBusy());
        // The refusal leaves no trace: the same step 1 is accepted as soon as step 0 has ended.
        QVERIFY(services.startSync(1));
        QVERIFY(next.wait(testutils::untilTestLimit));
        QCOMPARE(steps, (QVector<int>{0, 1}));
    }

    // A job is under way from the start of its first step to the end of its last: the screens start
    // each next step from the next-step signal, and the job never looks idle in between, so the root
    // window never lets a screen go half-way through.
    void stepRunningCoversTheWholeJob()
    {
        ScriptedServices services(model.get(), &events);
        QVector<int> steps;
        services.ran = &steps;
        QVector<bool> changes;
        QVector<bool> inHandler;
        // Records each change of the property, so a moment of idleness between two steps would
        // show up as an extra false and true in the list.
        connect(&services, &DizServices::stepRunningChanged, &services,
                [&] { changes << services.property("stepRunning").toBool(); });
        connect(&services, &DizServices::syncNext, &services, [&] {
            // Taken before the next start, so it shows that the signal itself arrives while the
            // job still counts as running. The size of the list is then the number of the next
            // step: 1 after step 0, 2 after step 1, and at 3 nothing more is started.
            inHandler << services.isStepRunning();
            if (inHandler.size() < 3)
                services.startSync(inHandler.size());
        });
        QVERIFY(services.startSync(0));
        QVERIFY(services.isStepRunning());
        QTRY_COMPARE_WITH_TIMEOUT(inHandler.size(), 3, testutils::untilTestLimit);
        QCOMPARE(steps, (QVector<int>{0, 1, 2}));
        QCOMPARE(inHandler, (QVector<bool>{true, true, true}));
        QCOMPARE(changes, (QVector<bool>{true, false}));
        QVERIFY(!services.isStepRunning());
    }

    void destroyedWhileAStepRuns()
    {
        // The list, the semaphores and the atomic are declared before the service, so they outlive
        // it: the held step uses them while the service is being destroyed.
        QVector<int> steps;
        QSemaphore entered, release;
        std::atomic<bool> left{false};
        auto services = std::make_unique<ScriptedServices>(model.get(), &events);
        services->ran = &steps;
        services->holdStep = 0;
        services->entered = &entered;
        services->release = &release;
        services->leftRunner = &left;
        QVERIFY(services->startSync(0));
        QVERIFY(entered.tryAcquire(1, testutils::untilTestLimit));
        // Let the step go only a little after the destructor has started waiting (when it goes before,
        // the test shows less, and still passes on a sound service).
        QThread* releaser = QThread::create([&] {
            QThread::msleep(200);
            release.release();
        });
        // The release has to come from another thread, because this one is blocked in the
        // destructor until the step has ended.
        releaser->start();
        services.reset();
        // The step sets left as the last thing it does, so finding it true here proves that the
        // destructor waited for the step and did not return while it was still held.
        QVERIFY(left);
        QVERIFY(releaser->wait());
        delete releaser;
    }

    void newPhotoPath_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("file url") << "file:///home/u/foto/a.jpg"
                                  << "/home/u/foto/a.jpg";
        QTest::newRow("encoded space") << "file:///home/u/foto/a%20b.jpg"
                                       << "/home/u/foto/a b.jpg";
        // Once decoded, %23, %3F and %25 are ordinary characters of a file name. Read as parts of
        // an address, # and ? would cut the name short.
        QTest::newRow("hash, question mark and percent") << "file:///home/u/f%20%231%3F100%25.jpg"
                                                         << "/home/u/f #1?100%.jpg";
        QTest::newRow("space left unencoded") << "file:///home/u/foto/a b.jpg"
                                              << "/home/u/foto/a b.jpg";
        QTest::newRow("capital scheme") << "FILE:///home/u/a.jpg"
                                        << "/home/u/a.jpg";
        QTest::newRow("plain path") << "/home/u/a.jpg"
                                    << "/home/u/a.jpg";
        // Without the file scheme the text is already a path, so %20 is part of the name and must
        // not be decoded.
        QTest::newRow("plain path with url characters") << "/home/u/a%20#1?.jpg"
                                                        << "/home/u/a%20#1?.jpg";
        // The address names another machine, so it has no local path here and is passed on as it
        // was given.
        QTest::newRow("file url of another host") << "file://host/a.jpg"
                                                  << "file://host/a.jpg";
    }
    void newPhotoPath()
    {
        QFETCH(QString, given);
        QFETCH(QString, emitted);
        DizServices services(model.get(), &events);
        QSignalSpy spy(&services, &DizServices::newPhotoChoosen);
        services.fireNewPhotoChoosen(given);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), emitted);
    }

    void gpsAverage()
    {
        DizServices services(model.get(), &events);
        // With no points collected there is nothing to divide by: the position stays at 0, 0.
        services.computeGpsPosAverage();
        QCOMPARE(services.getGpsLat(), 0.0);
        QCOMPARE(services.getGpsLon(), 0.0);
        services.setGpsPosAverage(45.0, 9.0);
        services.setGpsPosAverage(45.2, 9.4);
        QCOMPARE(services.countAveragePoints(), 2);
        services.computeGpsPosAverage();
        // (45.0 + 45.2) / 2 = 45.1 and (9.0 + 9.4) / 2 = 9.2, compared with a tolerance because
        // these decimals have no exact binary form.
        KPX_COMPARE_FUZZY(services.getGpsLat(), 45.1, 1e-12);
        KPX_COMPARE_FUZZY(services.getGpsLon(), 9.2, 1e-12);
        services.clearAveragePoints();
        QCOMPARE(services.countAveragePoints(), 0);
        // A position set directly takes the place of the computed average.
        QVERIFY(services.setGpsPos(44.5, 11.3));
        QCOMPARE(services.getGpsLat(), 44.5);
    }

    void openFiles()
    {
        QStringList opened;
        // Stands in for the desktop, so no program is started: the handler notes the path and
        // reports success.
        DesktopOpener::setHandler([&](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
        const QString file = fixture.home.filePath("report.xlsx");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DizServices services(model.get(), &events);
        services.openFile(file, "xlsx");
        services.openFile(QUrl::fromLocalFile(file).toString(), "");
        // The file does not exist, so the desktop must not be called. The two calls before it open
        // the same file, once from a plain path and once from its file address with an empty type.
        services.openFile(fixture.home.filePath("missing.xlsx"), "xlsx");
        services.openDownloadedUpdate(); // nothing downloaded yet
        // The handler refers to the local list, so it is taken away before the comparison, which
        // returns from the function when it fails.
        DesktopOpener::setHandler({});
        QCOMPARE(opened, (QStringList{file, file}));
    }
};

// Starts the tests with a QCoreApplication, which gives the event loop that the signals between
// threads need, and without a display. The generated file is included below because the class with
// Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstDizServices)
#include "tst_DizServices.moc"
