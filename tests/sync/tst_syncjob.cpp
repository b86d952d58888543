// The synchronisation job against the test project server over real TLS, on a real database file:
// every step's text and work in order, the local changes kept by the downloads before the uploads
// and replaced by the server's copies after them, the reference time, the wait before the second
// clock reading, the server's times in the hour Italian time skips, the failure table, a read-only
// project and refused starts.
#include "DownloadFixture.h"
#include "JobRunner.h"
#include "JobStepTexts.h"
#include "TestLimit.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>
#include <ctime>

using downloads::Fixture;
using downloads::LogCapture;

using testutils::syncTexts;

namespace {

// The server's clock: the first reading (step 1), then every later one (step 20).
const char* const firstTime = "20240131120000";
const char* const laterTime = "20240131235959"; // the fixture's

// The calls a run made, by endpoint (with its "what" or "table" where it has one), without the
// discovery's.
QStringList calls(testutils::TestServer& server)
{
    QStringList out;
    for (const QJsonValue v : server.requests()) {
        const QJsonObject r = v.toObject();
        const QString endpoint = r.value("endpoint").toString();
        if (endpoint == "ver")
            continue;
        QString detail;
        for (const QJsonValue pair : r.value("params").toArray()) {
            const QString name = pair.toArray().at(0).toString();
            if (name == "what" || name == "table")
                detail = pair.toArray().at(1).toString();
        }
        out << (detail.isEmpty() ? endpoint : endpoint + ":" + detail);
    }
    return out;
}

// The whole run of calls when every step has something to do.
const QStringList allCalls{"decoUpdates",
                           "getDeco:DECO_NODE_TYPES",
                           "getDeco:DECO_ROUTE_TYPES",
                           "rescue",
                           "syncTime",
                           "relNodes",
                           "getRoutes",
                           "getRoutes:details",
                           "relPhotos:node_photos",
                           "relPhotos:segment_photos",
                           "uploadEdit:nodes",
                           "uploadEdit:routes",
                           "uploadEdit:route_details",
                           "uploadEdit:node_photos",
                           "uploadEdit:segment_photos",
                           "uploadEdit:project",
                           "syncTime",
                           "relNodes",
                           "getRoutes",
                           "getRoutes:details",
                           "relPhotos:node_photos",
                           "relPhotos:segment_photos",
                           "netProject",
                           "pniHead",
                           "pniRoute",
                           "pniArea",
                           "pniCivici",
                           "pniPlanimetria"};

const char* const point = "{\"type\":\"Point\",\"coordinates\":[845100.5,5565100.5]}";

} // namespace

class TstSyncJob : public QObject
{
    Q_OBJECT

    Fixture f;

    // Local changes of every kind: a node and a segment made on the device, a server node changed
    // here, photos taken here (one under a code the server also holds), the project's state.
    void localChanges()
    {
        QVERIFY(f.exec("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_N9','Nuovo',3,1,'2024-01-31 10:00:00',?,845100,5565100,845101,5565101)",
                       {point}));
        QVERIFY(f.exec("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_N1','Pozzetto 1 rifatto',1,2,'2024-01-31 10:05:00',?,845100,5565100,"
                       "845101,5565101)",
                       {point}));
        QVERIFY(
            f.exec("insert into segments(code,node_a,node_b,dt_local,xmin,ymin,xmax,ymax) "
                   "values('ab_S9','ab_N1','ab_N9','2024-01-31 10:06:00',845000,5565000,845101,5565101)"));
        QVERIFY(f.exec("insert into segment_details(code,nome,segment_type,source,dt_local) "
                       "values('ab_S9','Nuova',1,1,'2024-01-31 10:06:00')"));
        const QString photo = "insert into %1(code,%2,geom,dt_exec,dt_local,h_accuracy,id_master) "
                              "values(?,?,?,'2024-01-31','2024-01-31 10:07:00',1.25,0)";
        QVERIFY(f.exec(photo.arg("node_photos", "code_node"), {"ab_P1", "ab_N9", point}));
        QVERIFY(f.exec(photo.arg("segment_photos", "code_segment"), {"ab_P8", "ab_S9", point}));
        QVERIFY(f.exec("update net_reference set status=1, has_updates=1"));
    }

    // "table:code" of every row that waits for upload.
    QStringList pendingRows()
    {
        QStringList out;
        for (const char* table : {"nodes", "segments", "segment_details", "node_photos", "segment_photos"}) {
            for (const QVariantMap& row :
                 f.rows(QString("select code from %1 where id_master is null or id_master=0").arg(table)))
                out << QString("%1:%2").arg(table, row.value("code").toString());
        }
        out.sort();
        return out;
    }

    // What the test server's clock reads now, as "dt_sync" holds it.
    QString serverClock()
    {
        return QDateTime::fromString(f.server.clock(), "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss");
    }

    // A port on this machine where nothing listens.
    static int closedPort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

private slots:
    void initTestCase()
    {
        // Italian time, whose clock skips 02:00 to 03:00 on 31 March 2024.
        qputenv("TZ", "Europe/Rome");
        tzset();
        QVERIFY(f.start());
    }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        QVERIFY(f.freshDatabase());
        f.server.setReply("syncTime", QJsonObject{{"json", QJsonObject{{"dt_local", firstTime}}}}, {}, 1);
    }

    void wholeRun()
    {
        localChanges();
        // Meanwhile another device changed on the server a node and a photo record changed here too,
        // and a node not changed here.
        QVERIFY(
            f.server.changeRow(57, "nodes", "ab_N1", {{"nome", "Pozzetto 1 altrove"}}).value("ok").toBool());
        QVERIFY(f.server.changeRow(57, "node_photos", "ab_P1", {{"hacc", 9.5}}).value("ok").toBool());
        QVERIFY(
            f.server.changeRow(57, "nodes", "ab_N2", {{"nome", "Pozzetto 2 altrove"}}).value("ok").toBool());

        const jobs::Run run = jobs::run(*f.services, jobs::sync(), f.services->syncCount());
        QVERIFY(run.finished);
        QCOMPARE(run.texts, syncTexts);
        QVERIFY(f.services->getSyncCanGo());
        QCOMPARE(calls(f.server), allCalls);

        // The downloads before the uploads ask for everything since the start and keep the local
        // changes; those after them ask since the first clock reading and take the server's copies.
        const QJsonArray nodeDownloads = f.server.requests("relNodes");
        QCOMPARE(nodeDownloads.size(), 2);
        QCOMPARE(nodeDownloads.at(0).toObject().value("query").toString(),
                 QString("pkid=57&dt_update=19700101000000&newdwn=0"));
        QCOMPARE(nodeDownloads.at(1).toObject().value("query").toString(),
                 QString("pkid=57&dt_update=%1&newdwn=0").arg(firstTime));
        // Every local change went up and came back with its server id and the values made here: a
        // server row changed here keeps its id, a new one gets one.
        QCOMPARE(pendingRows(), QStringList());
        QCOMPARE(f.scalar("select nome||' '||id_master from nodes where code='ab_N1'").toString(),
                 QString("Pozzetto 1 rifatto 101"));
        QCOMPARE(f.scalar("select nome||' '||id_master from nodes where code='ab_N2'").toString(),
                 QString("Pozzetto 2 altrove 102"));
        QVERIFY(f.scalar("select id_master from nodes where code='ab_N9'").toInt() > 102);
        // The photo taken here under a code the server also sent was kept, went up, and came back
        // with the server's id and the values taken here.
        QCOMPARE(f.scalar("select h_accuracy from node_photos where code='ab_P1'").toDouble(), 1.25);
        QCOMPARE(f.scalar("select id_master from node_photos where code='ab_P1'").toInt(), 401);
        QVERIFY(f.scalar("select id_master from segment_photos where code='ab_P8'").toInt() > 402);
        QCOMPARE(f.scalar("select id_master from segment_photos where code='ab_P2'").toInt(), 402);

        // What went up: the kept changes, whole.
        const QJsonObject nodes =
            QJsonDocument::fromJson(
                testutils::TestServer::bodyOf(f.server.requests("uploadEdit").at(0).toObject()))
                .object();
        QStringList sentCodes;
        for (const QJsonValue n : nodes.value("nodes").toArray())
            sentCodes << n.toObject().value("code").toString() + "=" + n.toObject().value("nome").toString();
        sentCodes.sort();
        QCOMPARE(sentCodes, (QStringList{"ab_N1=Pozzetto 1 rifatto", "ab_N9=Nuovo"}));
        const QJsonObject photos =
            QJsonDocument::fromJson(
                testutils::TestServer::bodyOf(f.server.requests("uploadEdit").at(3).toObject()))
                .object();
        QCOMPARE(photos.value("photos").toArray().first().toObject().value("code").toString(),
                 QString("ab_P1"));
        QCOMPARE(QJsonDocument::fromJson(
                     testutils::TestServer::bodyOf(f.server.requests("uploadEdit").at(5).toObject()))
                     .object(),
                 (QJsonObject{{"project", QJsonObject{{"status", 1}}}}));

        // The reference time is the server's second reading, later than every upload it applied; the
        // project and its plan are the server's.
        QCOMPARE(f.model->getMetadata("dt_sync"), serverClock());
        QVERIFY(serverClock() > QString("2024-01-31 23:59:59"));
        QCOMPARE(f.scalar("select status||' '||has_updates||' '||editmode||' '||descr from net_reference")
                     .toString(),
                 QString("1 0 0 Via Roma – Cuneo"));
        QCOMPARE(f.scalar("select pkid||' '||dt_load from pni_head").toString(), QString("9 20240101090000"));
        QCOMPARE(f.scalar("select count(*) from pni").toInt(), 1);
        // The second clock reading came a whole second after its step started.
        QVERIFY2(run.stepMs.at(20) >= 1000, qPrintable(QString::number(run.stepMs.at(20))));
        QVERIFY(f.model->storeFree());
    }

    // The server's clock and a lookup table's date in the hour the local clock skips: every run goes
    // through, the reference time keeps the server's digits and the next downloads ask from them, and
    // the table, stored with that date, is not fetched again.
    void serverTimesInTheSkippedHour()
    {
        const QString skipped = "20240331023000";
        f.server.setJson("syncTime", QJsonObject{{"dt_local", skipped}});
        f.server.setJson("decoUpdates",
                         QJsonObject{{"tables", QJsonArray{QJsonObject{{"table", "DECO_NODE_TYPES"},
                                                                       {"dt_update", skipped}}}}});
        for (int pass = 0; pass < 2; ++pass) {
            const jobs::Run run = jobs::run(*f.services, jobs::sync(), 37);
            QVERIFY(run.finished);
            QCOMPARE(run.texts, syncTexts);
            QVERIFY(f.services->getSyncCanGo());
        }
        QCOMPARE(f.model->getMetadata("dt_sync"), QString("2024-03-31 02:30:00"));
        QCOMPARE(f.scalar("select dt_update from deco_updates where tablename='DECO_NODE_TYPES'").toString(),
                 QString("2024-03-31 02:30:00"));
        QCOMPARE(f.server.requests("getDeco").size(), 1);
        const QJsonArray nodeDownloads = f.server.requests("relNodes");
        QCOMPARE(nodeDownloads.size(), 4);
        QCOMPARE(nodeDownloads.last().toObject().value("query").toString(),
                 "pkid=57&dt_update=" + skipped + "&newdwn=0");
    }

    void failures_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QJsonObject>("match");
        QTest::addColumn<int>("failedStep");
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<QString>("dtSync");
        QTest::addColumn<bool>("uploadsBack");

        const QJsonObject serverError{{"status", 500}, {"body", "errore"}};
        QTest::newRow("server unreachable at step 0")
            << QString() << QJsonObject() << QJsonObject() << 0 << QString() << QString() << false;
        QTest::newRow("node download fails")
            << "relNodes" << serverError << QJsonObject() << 2 << "relNodes" << QString() << false;
        QTest::newRow("segment upload refused")
            << "uploadEdit" << QJsonObject{{"json", QJsonObject{{"status", "ko"}}}}
            << QJsonObject{{"what", "routes"}} << 12 << "uploadEdit:routes"
            << "2024-01-31 12:00:00" << false;
        QTest::newRow("project refresh without status")
            << "netProject" << QJsonObject{{"json", QJsonObject{{"project", QJsonObject{{"descr", "x"}}}}}}
            << QJsonObject() << 29 << "netProject"
            << "2024-01-31 12:00:00" << true;
    }
    void failures()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        QFETCH(QJsonObject, match);
        QFETCH(int, failedStep);
        QFETCH(QString, lastCall);
        QFETCH(QString, dtSync);
        QFETCH(bool, uploadsBack);

        if (endpoint.isEmpty()) {
            // The same database, on a server address where nothing answers.
            f.services.reset();
            const QString dead = QString("https://127.0.0.1:%1").arg(closedPort());
            QVERIFY(f.setUp(testutils::ModelFixture::Start::Seeded, dead));
            QVERIFY(f.server.trustForCurl(HttpClient::caBundleFile()));
            QVERIFY(f.exec("insert into net_reference(pkid,code,descr,dt_load) values(57,'PRJ57','Via Roma',"
                           "'2024-01-05 08:00:00')"));
            f.model->refreshSpatialIndex(0);
            f.services.reset(new downloads::Services(f.model.get(), &f.events));
        } else {
            f.server.setReply(endpoint, reply, match);
        }
        localChanges();
        QStringList pending = pendingRows();

        const jobs::Run run = jobs::run(*f.services, jobs::sync(), 37);
        QVERIFY(run.finished);
        QStringList expected = syncTexts.mid(0, failedStep + 1);
        while (expected.size() < 37)
            expected << "Errore";
        QCOMPARE(run.texts, expected);
        QVERIFY(!f.services->getSyncCanGo());

        // Nothing after the failed step reached the server.
        const QStringList made = calls(f.server);
        QCOMPARE(made, allCalls.mid(0, lastCall.isEmpty() ? 0 : allCalls.indexOf(lastCall) + 1));
        QCOMPARE(f.model->getMetadata("dt_sync"), dtSync);
        // Only what the server sent back after the uploads is no longer pending.
        QCOMPARE(pendingRows(), uploadsBack ? QStringList() : pending);
        if (!uploadsBack) {
            QVERIFY(f.model->hasUpdates());
            QCOMPARE(f.scalar("select has_updates from net_reference").toInt(), 1);
        }
    }

    // Rows that cannot be stored. One the server keeps sending (a position that is not a finite point,
    // a part that does not read) is left out with its code in the log: the rest of its reply is
    // stored, the local row of its code stays as it was, and the job goes on. A stored text that is no
    // JSON (left by an older download) is left out of its upload and stays pending, while the other
    // changes still go up. Either way an ordinary edit reaches the server, and the next run completes.
    void rowsThatCannotBeStored_data()
    {
        QTest::addColumn<QString>("what");    // the server's kind of the bad row; empty: none
        QTest::addColumn<QJsonObject>("bad"); // its members
        QTest::addColumn<QString>("stored");  // "table:code" of a pending row whose text is no JSON
        QTest::addColumn<QString>("logged");

        QTest::newRow("the server sends a node at nan")
            << "nodes" << QJsonObject{{"g", "POINT(nan nan)"}} << QString()
            << "DizServices::downloadNodes left out node ab_N2 whose position is not a finite point";
        QTest::newRow("the server sends a node at infinities")
            << "nodes" << QJsonObject{{"g", "POINT(inf -inf)"}} << QString()
            << "DizServices::downloadNodes left out node ab_N2 whose position is not a finite point";
        QTest::newRow("the server sends a node whose pipe side does not read")
            << "nodes" << QJsonObject{{"pipes", QJsonArray{QJsonObject{{"side", 1}}, 4}}} << QString()
            << "DizServices::downloadNodes left out node ab_N2 with a pipe side that is not an object";
        QTest::newRow("the server sends segment details with a pipe of two numbers")
            << "route_details"
            << QJsonObject{{"ncav", 2}, {"pipes", QJsonArray{QJsonArray{0, 40, 1}, QJsonArray{1, 40}}}}
            << QString()
            << "DizServices::downloadRouteDetails left out the details of segment ab_S1 with a pipe that is "
               "not three integers";
        QTest::newRow("the server sends a photo record at nan")
            << "node_photos" << QJsonObject{{"g", "POINT(nan nan)"}} << QString()
            << "DizServices::downloadPhotos left out record ab_P1 whose position is not a finite point";
        QTest::newRow("a stored point of nan")
            << QString() << QJsonObject() << "nodes:ab_N8"
            << "VivIvodo::getModifiedNodes left out node ab_N8 whose stored geometry is not JSON";
        QTest::newRow("a stored line through nan")
            << QString() << QJsonObject() << "segments:ab_S8"
            << "VivIvodo::getModifiedRoutes left out segment ab_S8 whose stored geometry is not JSON";
    }
    void rowsThatCannotBeStored()
    {
        QFETCH(QString, what);
        QFETCH(QJsonObject, bad);
        QFETCH(QString, stored);
        QFETCH(QString, logged);

        // The ordinary edit: a server node renamed here.
        QVERIFY(f.exec("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_N1','Pozzetto 1 rifatto',1,2,'2024-01-31 10:05:00',?,845100,5565100,"
                       "845101,5565101)",
                       {point}));
        if (stored == "nodes:ab_N8")
            QVERIFY(
                f.exec("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_N8',"
                       "'Nuovo',3,1,'2024-01-31 10:00:00','{\"type\":\"Point\",\"coordinates\":[nan,nan]}',"
                       "0,0,0,0)"));
        if (stored == "segments:ab_S8")
            QVERIFY(
                f.exec("insert into segments(code,node_a,node_b,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_S8','ab_N1','ab_N2','2024-01-31 10:06:00','{\"type\":\"MultiLineString\","
                       "\"coordinates\":[[[nan,nan],[845040,5565030]]]}',0,0,0,0)"));

        // The bad row's code as an earlier download left it here, and a new row of the same kind that
        // the server sends beside it.
        const QMap<QString, QStringList> kinds{{"nodes", {"nodes", "ab_N2", "ab_N3"}},
                                               {"route_details", {"segment_details", "ab_S1", "ab_S2"}},
                                               {"node_photos", {"node_photos", "ab_P1", "ab_P3"}}};
        const QStringList kind = kinds.value(what);
        QList<QVariantMap> badBefore;
        int goodId = 0;
        if (!what.isEmpty()) {
            const QString table = kind.at(0);
            if (table == "nodes")
                QVERIFY(f.exec(
                    "insert into nodes(code,nome,node_type,source,id_master,dt_master,geom,xmin,ymin,xmax,"
                    "ymax) values('ab_N2','Cameretta 2 prima',2,0,102,'2024-01-01 00:00:00',?,845100,"
                    "5565100,845101,5565101)",
                    {point}));
            else if (table == "segment_details")
                QVERIFY(f.exec("insert into segment_details(code,nome,source,id_master,dt_master) "
                               "values('ab_S1','Tratta prima',0,301,'2024-01-01 00:00:00')"));
            else
                QVERIFY(f.exec(
                    "insert into node_photos(code,code_node,geom,h_accuracy,id_master,dt_master,dt_exec) "
                    "values('ab_P1','ab_N1',?,7.5,401,'2024-01-01 00:00:00','2024-01-01')",
                    {point}));
            badBefore = f.rows(QString("select * from %1 where code=?").arg(table), {kind.at(1)});
            QCOMPARE(badBefore.size(), 1);
            QVERIFY(f.server.changeRow(57, what, kind.at(1), bad).value("ok").toBool());
            const QJsonObject good = f.server.changeRow(
                57, what, kind.at(2),
                what == "nodes"         ? QJsonObject{{"g", "POINT(845050 5565050)"}}
                : what == "node_photos" ? QJsonObject{{"ncode", "ab_N1"}, {"g", "POINT(1 2)"}}
                                        : QJsonObject{{"nome", "Tratta 2"}});
            QVERIFY(good.value("ok").toBool());
            goodId = good.value("pkid").toInt();
        }

        for (int pass = 0; pass < 2; ++pass) {
            // The server sends the bad row again.
            if (pass > 0 && !what.isEmpty())
                QVERIFY(f.server.changeRow(57, what, kind.at(1), bad).value("ok").toBool());
            LogCapture log;
            const jobs::Run run = jobs::run(*f.services, jobs::sync(), 37);
            QVERIFY(run.finished);
            QCOMPARE(run.texts, syncTexts);
            QVERIFY(f.services->getSyncCanGo());
            QVERIFY2(log.contains(logged), qPrintable(log.all()));
            // Every body that went up was JSON, and the edit made here came back from the server.
            for (const QJsonValue request : f.server.requests("uploadEdit")) {
                QJsonParseError error;
                QJsonDocument::fromJson(testutils::TestServer::bodyOf(request.toObject()), &error);
                QCOMPARE(error.error, QJsonParseError::NoError);
            }
            QCOMPARE(f.scalar("select nome||' '||id_master from nodes where code='ab_N1'").toString(),
                     QString("Pozzetto 1 rifatto 101"));
            QCOMPARE(pendingRows(), stored.isEmpty() ? QStringList() : QStringList{stored});
            QCOMPARE(
                f.scalar("select count(*) from nodes where geom like '%nan%' or geom like '%inf%'").toInt(),
                stored == "nodes:ab_N8" ? 1 : 0);
            if (!what.isEmpty()) {
                const QString table = kind.at(0);
                QCOMPARE(f.rows(QString("select * from %1 where code=?").arg(table), {kind.at(1)}),
                         badBefore);
                QCOMPARE(f.scalar(QString("select id_master from %1 where code=?").arg(table), {kind.at(2)})
                             .toInt(),
                         goodId);
            }
        }
    }

    // A read-only project (here because the version is too old to send) only downloads: its changes
    // stay pending, and a project closed on the server becomes read-only on the device too.
    void readOnlyProject()
    {
        localChanges();
        QVERIFY(f.exec("update net_reference set status=2, editmode=0"));
        f.model->currentEditMode = 1;
        const QStringList pending = pendingRows();

        const jobs::Run run = jobs::run(*f.services, jobs::sync(), 37);
        QVERIFY(run.finished);
        QCOMPARE(run.texts, syncTexts);
        QVERIFY(f.services->getSyncCanGo());
        QVERIFY(f.server.requests("uploadEdit").isEmpty());
        QCOMPARE(pendingRows(), pending);
        QCOMPARE(f.scalar("select editmode from net_reference").toInt(), 1);
        QCOMPARE(f.model->getMetadata("dt_sync"), serverClock());
    }

    // A start while a step runs is refused without a text, whichever job it belongs to; the step beyond the
    // last announces nothing and changes nothing.
    void startsOutsideTheJob()
    {
        f.server.setReply("ver",
                          QJsonObject{{"delay", 1.0}, {"json", QJsonObject{{"ver_win", 1}, {"min_win", 1}}}});
        QSignalSpy events(f.services.get(), &DizServices::syncEvent);
        QSignalSpy next(f.services.get(), &DizServices::syncNext);
        QVERIFY(f.services->syncDo(0));
        QVERIFY(!f.services->syncDo(1));
        // Nor may another job start, or the project set-up empty the tables under the step.
        QVERIFY(!f.services->downloadDo(0));
        QVERIFY(!f.services->bakDo(0));
        QVERIFY(!f.services->downloadProjectSetParameters(58, "PRJ58", "Altro", QDateTime::currentDateTime(),
                                                          4, 0, 0));
        QVERIFY(next.wait(testutils::untilTestLimit));
        QCOMPARE(events.count(), 1);
        QCOMPARE(f.scalar("select pkid from net_reference").toInt(), 57);
        QVERIFY(f.services->getSyncCanGo());

        QVERIFY(f.services->syncDo(37));
        QVERIFY(next.wait(testutils::untilTestLimit));
        QCOMPARE(events.count(), 1);
        QVERIFY(f.services->getSyncCanGo());
        QCOMPARE(f.server.requests("decoUpdates").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSyncJob)
#include "tst_syncjob.moc"
