// Project listing and management against the test project server.

#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "ModelFixture.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <ctime>
#include <memory>

// Drives the project calls of DizServices against a local test server and checks the request sent,
// the result made from the reply and, for calls that change a project, the local net_reference
// row. The server is started once for the whole run. Before each test it is reset, the database is
// set up again with project 12 as the current one, and a new service is built on that model. Tests
// that need a special reply set it before making the call.
class TstProjects : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    testutils::TestServer server;
    DizEvents events;
    std::unique_ptr<DizServices> services;

    void exec(const QString& sql)
    {
        QSqlQuery q(f.model->handle());
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
    // status, has_updates, editmode of the local record
    QList<int> localRecord()
    {
        QSqlQuery q(f.model->handle());
        if (!q.exec("select status,has_updates,editmode from net_reference") || !q.next())
            return {};
        return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    }
    // Joins path and query of each recorded request to one endpoint. Comparing the whole list
    // checks the number of requests along with their text.
    QStringList addresses(const QString& endpoint)
    {
        QStringList out;
        for (const QJsonValue v : server.requests(endpoint)) {
            const QJsonObject r = v.toObject();
            out << r.value("path").toString() + "?" + r.value("query").toString();
        }
        return out;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listProjects();
    void listProjectsFailures_data();
    void listProjectsFailures();
    void listNeedsDiscovery();
    void describeProject_data();
    void describeProject();
    void editProject_data();
    void editProject();
    void closeProject_data();
    void closeProject();
    void deleteProjectChangesNothingLocally();
    void downloadReport();
};

void TstProjects::initTestCase()
{
    // Italian time: a summer load time read on the local clock would be two hours off its digits.
    qputenv("TZ", "Europe/Rome");
    // Makes the C library take up the new TZ value before a test converts a time.
    tzset();
    QVERIFY(f.prepare());
    HttpClient::globalInit();
    QVERIFY(server.start("projects.json"));
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
}

void TstProjects::init()
{
    // Tests set their own replies and count requests, so nothing may remain from the test before.
    server.reset();
    QVERIFY(f.setUp(testutils::ModelFixture::Start::Schema, server.address()));
    QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    // This name returns as the user in the listing and report addresses; its space shows that
    // values are percent-encoded, as mario%20rossi.
    QVERIFY(f.model->setMetadata("last_user", "mario rossi"));
    // The current project, as a download leaves it.
    exec("insert into net_reference (pkid,code,descr,dt_load,workmode,status,has_updates,editmode) "
         "values (12,'PRJ12','Via Po','2020-01-01 00:00:00',4,1,1,0)");
    // What reading the record at start-up sets.
    f.model->currentNetProject = 12;
    services = std::make_unique<DizServices>(f.model.get(), &events);
}

void TstProjects::cleanup()
{
    // The service was given a plain pointer to the fixture's model, so it goes before the fixture
    // is torn down.
    services.reset();
    f.tearDown();
}

void TstProjects::cleanupTestCase()
{
    server.stop();
    // No service is left at this point, since cleanup destroys the one of each test, so the shared
    // HTTP state can be released.
    HttpClient::globalCleanup();
}

void TstProjects::listProjects()
{
    // The three arguments are sent as id_regi, id_prov and status; 0 and -1 are sent as they stand
    // and not left out.
    const QVariantList list = services->getProjects(1, 0, -1);
    QCOMPARE(
        addresses("listProjects"),
        QStringList{"/tessa/services/vindo/listProjects?id_regi=1&id_prov=0&status=-1&userid=mario%20rossi"
                    "&work_app=VINDO"});
    QCOMPARE(list.size(), 3);
    const QVariantMap first = list.at(0).toMap();
    QCOMPARE(first.value("pkid"), QVariant(12));
    QCOMPARE(first.value("code"), QVariant("PRJ12"));
    QCOMPARE(first.value("descr"), QVariant(QString::fromUtf8("Via Po – Torino")));
    // The server's digits, as a UTC time that no local clock moves.
    QCOMPARE(first.value("dt_load").toDateTime(), QDateTime(QDate(2020, 6, 23), QTime(10, 11, 12), Qt::UTC));
    QCOMPARE(first.value("status"), QVariant(1));
    QCOMPARE(first.value("status_d"), QVariant("LAVORATO"));
    // No status: 0 and "IN LAV"; no date: invalid.
    const QVariantMap second = list.at(1).toMap();
    QCOMPARE(second.value("status"), QVariant(0));
    QCOMPARE(second.value("status_d"), QVariant("IN LAV"));
    QVERIFY(!second.value("dt_load").toDateTime().isValid());
    // A status outside the three known ones has no text; a date in another form is invalid.
    const QVariantMap third = list.at(2).toMap();
    QCOMPARE(third.value("status"), QVariant(3));
    // The key itself must be missing; an empty text under it would not do.
    QVERIFY(!third.contains("status_d"));
    QVERIFY(!third.value("dt_load").toDateTime().isValid());
}

void TstProjects::listProjectsFailures_data()
{
    // In a reply, "json" is the content sent, "body" is raw text and "status" is the HTTP status.
    // An empty log means that no message is announced for that case.
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("log");
    QTest::newRow("projects is an object")
        << QJsonObject{{"json", QJsonObject{{"projects", QJsonObject{}}}}} << QString();
    QTest::newRow("no projects member") << QJsonObject{{"json", QJsonObject{{"other", 1}}}} << QString();
    QTest::newRow("status 500") << QJsonObject{{"status", 500},
                                               {"json", QJsonObject{{"projects", QJsonArray{}}}}}
                                << QString();
    // The array is cut off after its opening bracket, so parsing fails and the service logs the
    // error with its position.
    QTest::newRow("not JSON") << QJsonObject{{"body", "{\"projects\": ["}}
                              << QString("^ERROR JSON parsing on DizServices::getProjects: .* at \\d+$");
}

void TstProjects::listProjectsFailures()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, log);
    server.setReply("listProjects", reply);
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(log));
    QVERIFY(services->getProjects(1, 2, 0).isEmpty());
    // One request exactly: the call did reach the server, and a bad reply is not retried.
    QCOMPARE(server.requests("listProjects").size(), 1);
}

void TstProjects::listNeedsDiscovery()
{
    // The "ver" endpoint answers the discovery of the server's addresses. When it fails, neither
    // the listing nor the report may send a request, as there is no address to send it to.
    server.setReply("ver", QJsonObject{{"status", 500}});
    QVERIFY(services->getProjects(1, 2, 0).isEmpty());
    QVERIFY(!services->downloadReport(1));
    QCOMPARE(server.requests("listProjects").size(), 0);
    QCOMPARE(server.requests("report").size(), 0);
}

void TstProjects::describeProject_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QVariantMap>("expected");
    // An empty reply object leaves the server's standard answer in place.
    QTest::newRow("full") << QJsonObject()
                          << QVariantMap{{"allok", true},   {"descr", QString::fromUtf8("Via Po – Torino")},
                                         {"code", "PRJ12"}, {"dt_load", QDate(2020, 6, 23)},
                                         {"id_regi", 1},    {"id_prov", 7},
                                         {"status", 1},     {"groupid", "G1"}};
    // A project object without members still counts as success: texts are empty, numbers 0, the
    // date is null and the group becomes "OTHERS".
    QTest::newRow("empty project: defaults, no group")
        << QJsonObject{{"json", QJsonObject{{"project", QJsonObject{}}}}}
        << QVariantMap{{"allok", true}, {"descr", ""},  {"code", ""},  {"dt_load", QDate()},
                       {"id_regi", 0},  {"id_prov", 0}, {"status", 0}, {"groupid", "OTHERS"}};
    // On failure the map holds allok alone, so callers find no default values beside it.
    QTest::newRow("no project member")
        << QJsonObject{{"json", QJsonObject{{"status", "ok"}}}} << QVariantMap{{"allok", false}};
    QTest::newRow("status 404") << QJsonObject{{"status", 404}} << QVariantMap{{"allok", false}};
}

void TstProjects::describeProject()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QVariantMap, expected);
    if (!reply.isEmpty())
        server.setReply("descrProject", reply);
    const QVariantMap got = services->describeProject(12);
    QCOMPARE(addresses("descrProject"), QStringList{"/tessa/services/vindo/descrProject?pkid=12"});
    // The loop below walks only the expected keys, so an extra key in the result would show up
    // only here.
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Compared as dates, so a time of day in the result would not count.
        if (it.key() == "dt_load")
            QCOMPARE(got.value(it.key()).toDate(), it.value().toDate());
        else
            QCOMPARE(got.value(it.key()), it.value());
    }
}

void TstProjects::editProject_data()
{
    QTest::addColumn<int>("pkid");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("replyStatus");
    QTest::addColumn<bool>("result");
    // The expected local row after the call, as status, has_updates and editmode. It starts as 1,
    // 1, 0 from init.
    QTest::addColumn<QList<int>>("local");

    const QList<int> untouched{1, 1, 0};
    // Closing the current project with status 2 turns 1, 1, 0 into 2, 0, 1: closed, nothing left
    // to upload, edit mode on.
    QTest::newRow("current project closed") << 12 << 2 << "ok" << true << QList<int>{2, 0, 1};
    // The server accepts, yet has_updates stays 1: status 1 does not clear the pending upload as
    // closing does.
    QTest::newRow("current project to survey completed") << 12 << 1 << "ok" << true << untouched;
    // Project 99 is not the current one, so the server's "ok" must not touch the record of project
    // 12.
    QTest::newRow("another project closed") << 99 << 2 << "ok" << true << untouched;
    // Only lower-case "ok" counts as acceptance. With "OK" the call returns false and the local
    // row stays as it was.
    QTest::newRow("server refuses") << 12 << 2 << "OK" << false << untouched;
}

void TstProjects::editProject()
{
    QFETCH(int, pkid);
    QFETCH(int, status);
    QFETCH(QString, replyStatus);
    QFETCH(bool, result);
    QFETCH(QList<int>, local);
    // The screens reach this after other calls: the addresses are known.
    QVERIFY(services->fetchAPIServer());
    server.setJson("editProject", QJsonObject{{"status", replyStatus}});
    // Quotes, a backslash, a tab and non-ASCII letters would break or alter the JSON if they were
    // not escaped and encoded properly.
    const QString descr = QString::fromUtf8("Via \"Po\" \\ nord\ttab – è");
    QCOMPARE(services->editProject(pkid, descr, 7, status, "G\"1"), result);
    const QJsonArray sent = server.requests("editProject");
    QCOMPARE(sent.size(), 1);
    const QJsonObject request = sent.at(0).toObject();
    QCOMPARE(request.value("method").toString(), QString("POST"));
    QCOMPARE(request.value("path").toString(), QString("/tessa/services/vindo/editProject"));
    QCOMPARE(request.value("headers").toObject().value("content-type").toString(),
             QString("application/json"));
    const QString body = request.value("body").toString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    // The body is shown on failure, because a parse error alone would not tell which character
    // broke it.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(body));
    const QJsonObject project = doc.object().value("project").toObject();
    QCOMPARE(project.value("pkid").toInt(), pkid);
    QCOMPARE(project.value("descr").toString(), descr);
    QCOMPARE(project.value("id_prov").toInt(), 7);
    QCOMPARE(project.value("status").toInt(), status);
    QCOMPARE(project.value("groupid").toString(), QString("G\"1"));
    // The members go in this order.
    QVERIFY(body.startsWith("{\"project\":{\"pkid\":"));
    // QJsonObject does not keep the order of arrival, so order can be checked only in the raw
    // text. The members were found above, so no position here is -1 for a missing name.
    QVERIFY(body.indexOf("\"descr\"") < body.indexOf("\"id_prov\""));
    QVERIFY(body.indexOf("\"status\"") < body.indexOf("\"groupid\""));
    QCOMPARE(localRecord(), local);
}

void TstProjects::closeProject_data()
{
    QTest::addColumn<int>("pkid");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("local");
    const QList<int> untouched{1, 1, 0};
    QTest::newRow("current project") << 12 << QJsonObject{{"json", QJsonObject{{"status", "ok"}}}} << true
                                     << QList<int>{2, 0, 1};
    QTest::newRow("another project") << 40 << QJsonObject{{"json", QJsonObject{{"status", "ok"}}}} << true
                                     << untouched;
    QTest::newRow("status in upper case")
        << 12 << QJsonObject{{"json", QJsonObject{{"status", "OK"}}}} << false << untouched;
    QTest::newRow("no status") << 12 << QJsonObject{{"json", QJsonObject{}}} << false << untouched;
    // The content says "ok", but the HTTP status decides: a 500 is a failure and the local row is
    // kept.
    QTest::newRow("HTTP 500") << 12 << QJsonObject{{"status", 500}, {"json", QJsonObject{{"status", "ok"}}}}
                              << false << untouched;
}

void TstProjects::closeProject()
{
    QFETCH(int, pkid);
    QFETCH(QJsonObject, reply);
    QFETCH(bool, result);
    QFETCH(QList<int>, local);
    // The API base is known from an earlier discovery; closing makes none of its own.
    QVERIFY(services->fetchAPIServer());
    // Forgets the requests made so far, the discovery's among them, so that the count of 0 for
    // "ver" below covers closing alone.
    server.clear();
    server.setReply("closeProject", reply);
    QCOMPARE(services->closeProject(pkid), result);
    // Closing goes to the /tessa/API base, whereas listing, describing and editing use
    // /tessa/services/vindo.
    QCOMPARE(addresses("closeProject"), QStringList{QString("/tessa/API/closeProject?pkid=%1").arg(pkid)});
    QCOMPARE(server.requests("ver").size(), 0);
    QCOMPARE(localRecord(), local);
}

void TstProjects::deleteProjectChangesNothingLocally()
{
    QVERIFY(services->fetchAPIServer());
    // Project 12 is the current one, and still its local row must stay 1, 1, 0 after the server
    // has deleted it.
    QVERIFY(services->deleteProject(12));
    QCOMPARE(addresses("deleteProject"), QStringList{"/tessa/API/deleteProject?pkid=12"});
    QCOMPARE(localRecord(), (QList<int>{1, 1, 0}));
    // Any reply status other than "ok" would do here; "no" must turn the result into false.
    server.setJson("deleteProject", QJsonObject{{"status", "no"}});
    QVERIFY(!services->deleteProject(12));
}

void TstProjects::downloadReport()
{
    // No discovery is made beforehand: the download finds the API base by itself.
    QVERIFY(services->downloadReport(1));
    QCOMPARE(addresses("report"), QStringList{"/tessa/API/report?what=1&user=mario%20rossi&work_app=VINDO"});
    // A copy of the stored report, to compare with after the failed download.
    const QString kept = f.model->downloadedReport;
    QCOMPARE(QJsonDocument::fromJson(kept.toUtf8()).object().value("projects").toArray().size(), 1);
    server.setReply("report", QJsonObject{{"status", 500}, {"body", "error"}});
    QVERIFY(!services->downloadReport(1));
    // The failed download must leave the earlier report in place, neither emptied nor replaced by
    // the text "error".
    QCOMPARE(f.model->downloadedReport, kept);
}

QTEST_GUILESS_MAIN(TstProjects)
#include "tst_projects.moc"
