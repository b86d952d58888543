// Upload of the local changes against the test project server over real TLS: the exact address and
// body of each upload (the change set's bytes as built, UTF-8), no request when nothing waits or a
// builder fails, the reply judging, and nothing written locally by an upload.
#include "DownloadFixture.h"

#include <QJsonDocument>
#include <QtTest>

using downloads::Fixture;
using downloads::LogCapture;

namespace {

// Stored as text in the geom column of ab_N9. Its coordinates lie inside the box pendingRows()
// writes beside it: x 845010.5 between 845010 and 845011, y 5565020.25 between 5565020 and
// 5565021. A change here needs the same change there.
const char* const point = "{\"type\":\"Point\",\"coordinates\":[845010.5,5565020.25]}";
// One part with two vertices, which are the corners of the box stored with ab_S9: 845000,5565000
// to 845040,5565030.
const char* const line =
    "{\"type\":\"MultiLineString\",\"coordinates\":[[[845000,5565000],[845040,5565030]]]}";

} // namespace

class TstUploads : public QObject
{
    Q_OBJECT

    Fixture f;

    // The names are also the values of "what" in the upload's address, so one string picks the
    // call and the expected query. Any name not matched above the last line sends the project, a
    // misspelt one included.
    bool send(const QString& what)
    {
        if (what == "nodes")
            return f.services->sendModifiedNodes();
        if (what == "routes")
            return f.services->sendModifiedRoutes();
        if (what == "route_details")
            return f.services->sendModifiedRouteDetails();
        return f.services->sendModifiedProject();
    }

    // One pending row of each kind, texts with an accented letter, a quote and a line break; the
    // project's state changed here.
    void pendingRows()
    {
        // The text is bound, so its quote and line break need no SQL escaping. In the body both
        // must be escaped for JSON, and "à" takes two bytes in UTF-8, so a wrong encoding or
        // escape shows when the body is parsed back.
        QVERIFY(f.exec("insert into nodes(code,nome,node_type,source,dt_local,geom,xmin,ymin,xmax,ymax) "
                       "values('ab_N9',?,3,1,'2024-02-01 10:11:12',?,845010,5565020,845011,5565021)",
                       {"Città \"alta\"\nlato", point}));
        // The builder of the nodes reads this table too: failedReadMakesNoRequest() drops it to
        // make that builder fail.
        QVERIFY(f.exec("insert into node_pipes(code,side,num_tubi,diameter_mm_1) values('ab_N9',0,2,110)"));
        QVERIFY(
            f.exec("insert into segments(code,node_a,node_b,dt_local,geom,xmin,ymin,xmax,ymax) "
                   "values('ab_S9','ab_N1','ab_N9','2024-02-01 10:12:00',?,845000,5565000,845040,5565030)",
                   {line}));
        QVERIFY(f.exec("insert into segment_details(code,nome,segment_type,numero_cav,dt_local,source) "
                       "values('ab_S9','Tratta più lunga',1,2,'2024-02-01 10:12:00',1)"));
        // These three values come back by position in the upload of the details, as [1,4,50].
        QVERIFY(f.exec("insert into segment_pipes(code,pipe,diameter_cm,occupation) values('ab_S9',1,4,50)"));
        // Status 2 is the value the project's body must carry. has_updates=1 makes the project
        // wait for upload; nothingToSend() relies on it being 0.
        QVERIFY(f.exec("update net_reference set status=2, has_updates=1"));
    }

    // The body the builder makes now, as the upload must send it.
    QByteArray builtBody(const QString& what)
    {
        // The builders want a count, which is not used here. The one for route details fills bytes
        // and the other two fill a string, turned into UTF-8 so that all compare as bytes.
        // "project" has no branch of its own, so callers must not pass it.
        int count = 0;
        QString text;
        QByteArray bytes;
        if (what == "nodes")
            f.model->getModifiedNodes(count, text);
        else if (what == "routes")
            f.model->getModifiedRoutes(count, text);
        else
            f.model->getModifiedRouteDetails(count, bytes);
        return what == "route_details" ? bytes : text.toUtf8();
    }

    QJsonArray uploads() { return f.server.requests("uploadEdit"); }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Runs before each data row, so a table dropped or a row inserted by one case is gone in the
    // next.
    void init()
    {
        QVERIFY(f.freshDatabase());
        // Step 0 of the synchronisation has found the server before any upload.
        QVERIFY(f.services->fetchAPIServer());
        // Comes after the server lookup, so that the tests count only requests made from here on:
        // one upload means a list of size 1.
        f.server.clear();
    }

    void addressAndBody_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("code");
        QTest::newRow("nodes") << "nodes"
                               << "nodes"
                               << "ab_N9";
        QTest::newRow("segments") << "routes"
                                  << "routes"
                                  << "ab_S9";
        QTest::newRow("segment details") << "route_details"
                                         << "route_details"
                                         << "ab_S9";
        // The project's body is a single object and not a list of rows, so it has no code to look
        // for.
        QTest::newRow("project state") << "project"
                                       << "project" << QString();
    }
    void addressAndBody()
    {
        QFETCH(QString, what);
        QFETCH(QString, member);
        QFETCH(QString, code);
        pendingRows();
        // Taken after the rows are inserted and before the upload, so any difference found at the
        // end comes from the upload itself.
        const QStringList before = f.snapshot(
            {"nodes", "node_pipes", "segments", "segment_details", "segment_pipes", "net_reference"});
        QVERIFY(send(what));

        const QJsonArray sent = uploads();
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.first().toObject();
        QCOMPARE(request.value("method").toString(), QString("POST"));
        QCOMPARE(request.value("path").toString(), QString("/tessa/API/uploadEdit"));
        QCOMPARE(request.value("query").toString(), "project=57&what=" + what);
        QCOMPARE(request.value("headers").toObject().value("content-type").toString(),
                 QString("application/json"));
        const QByteArray body = testutils::TestServer::bodyOf(request);
        const QJsonObject document = QJsonDocument::fromJson(body).object();
        if (what == "project") {
            // Compares the whole object, so a further member beside status would fail too. Parsed
            // objects are compared, so spacing does not matter here.
            QCOMPARE(document, (QJsonObject{{"project", QJsonObject{{"status", 2}}}}));
        } else {
            // The builder runs again after the upload and can give the same bytes only because the
            // rows are unchanged. Comparing bytes also catches a difference in spacing, member
            // order or escaping.
            QCOMPARE(body, builtBody(what));
            const QJsonArray rows = document.value(member).toArray();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().toObject().value("code").toString(), code);
        }
        if (what == "nodes")
            QCOMPARE(document.value("nodes").toArray().first().toObject().value("nome").toString(),
                     QString("Città \"alta\"\nlato"));
        if (what == "route_details")
            QCOMPARE(document.value("route_details").toArray().first().toObject().value("pipes").toArray(),
                     (QJsonArray{QJsonArray{1, 4, 50}}));
        // An upload writes nothing: the rows wait for the download that brings back the server's copy.
        QCOMPARE(f.snapshot({"nodes", "node_pipes", "segments", "segment_details", "segment_pipes",
                             "net_reference"}),
                 before);
        QVERIFY(f.model->hasUpdates());
    }

    // With nothing waiting, each upload reports success without a request, so a caller cannot take
    // an idle step for a failed one.
    void nothingToSend()
    {
        // The fixture's project record is the server's: has_updates 0.
        for (const QString what : {"nodes", "routes", "route_details", "project"})
            QVERIFY2(send(what), qPrintable(what));
        QVERIFY(uploads().isEmpty());
    }

    void failedReadMakesNoRequest_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("logged");
        // The node row itself stays readable and only its pipes are missing: a change set read in
        // part must not be sent either.
        QTest::newRow("nodes") << "nodes"
                               << "node_pipes"
                               << "VivIvodo::getModifiedNodes Db error:";
        QTest::newRow("segments") << "routes"
                                  << "segments"
                                  << "VivIvodo::getModifiedRoutes Db error:";
        QTest::newRow("segment details") << "route_details"
                                         << "segment_pipes"
                                         << "VivIvodo::getModifiedRouteDetails Db error:";
        // The project is current but its record cannot be read: its state change must not pass for
        // sent, or the refresh after the uploads would overwrite it.
        QTest::newRow("project record") << "project"
                                        << "net_reference"
                                        << "VivIvodo::describeCurrentProject Db error:";
    }
    void failedReadMakesNoRequest()
    {
        QFETCH(QString, what);
        QFETCH(QString, table);
        QFETCH(QString, logged);
        pendingRows();
        // The drop has to follow pendingRows(), whose inserts need the table.
        QVERIFY(f.exec("drop table " + table));
        LogCapture log;
        QVERIFY(!send(what));
        // Only the start of the message is given, as the database's own error text may follow it.
        QVERIFY2(log.all().contains(logged), qPrintable(log.all()));
        QVERIFY(uploads().isEmpty());
    }

    void replyJudging_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged");
        // Wraps a text as the JSON body of the reply. A "status" inside it belongs to the body,
        // while one beside "json" is the HTTP status.
        const auto json = [](const char* text) {
            return QJsonObject{{"json", QJsonDocument::fromJson(text).object()}};
        };
        QTest::newRow("ok") << "nodes" << json(R"({"status":"ok"})") << true << "";
        QTest::newRow("ok with further members")
            << "routes" << json(R"({"status":"ok","extra":1})") << true << "";
        // The value must be exactly the string "ok": capitals, a number or a missing member all
        // count as refusal.
        QTest::newRow("OK in capitals") << "nodes" << json(R"({"status":"OK"})") << false << "";
        QTest::newRow("status a number") << "route_details" << json(R"({"status":1})") << false << "";
        QTest::newRow("no status") << "project" << json(R"({"result":"ok"})") << false << "";
        // The body says ok but the HTTP status is 500, and the HTTP status decides.
        QTest::newRow("server error")
            << "nodes" << QJsonObject{{"status", 500}, {"json", QJsonObject{{"status", "ok"}}}} << false
            << "";
        // "body" sends plain text in place of JSON. Parsing stops at its first character, hence
        // position 1, and the log names the upload that got the reply.
        QTest::newRow("plain-text error page")
            << "nodes" << QJsonObject{{"body", "Servizio non disponibile"}} << false
            << "ERROR JSON parsing on DizServices::sendModifiedNodes: illegal value at 1";
        QTest::newRow("project, page")
            << "project" << QJsonObject{{"body", "<html></html>"}} << false
            << "ERROR JSON parsing on DizServices::sendModifiedProject: illegal value at 1";
    }
    void replyJudging()
    {
        QFETCH(QString, what);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(QString, logged);
        pendingRows();
        f.server.setReply("uploadEdit", reply);
        LogCapture log;
        QCOMPARE(send(what), ok);
        // A refused reply leads to no second attempt within the same call.
        QCOMPARE(uploads().size(), 1);
        // An empty text means the reply was readable JSON, so even a refusal must not be logged as
        // a parsing error.
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.all()));
        else
            QVERIFY2(!log.all().contains("ERROR JSON"), qPrintable(log.all()));
    }
};

// Runs the tests with an event loop but no window system. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstUploads)
#include "tst_uploads.moc"
