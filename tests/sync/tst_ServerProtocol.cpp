// The protocol frame: reply judging, Latin-1 versus UTF-8 parsing with the parse-failure log line,
// value encoding in addresses, the wire date format across the clock changes of Italian time and the
// rescue list address; and every endpoint
// of the server's index answered by the test project server over TLS with the fixed account.
#include "HttpClient.h"
#include "ServerProtocol.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QtTest>
#include <ctime>

namespace {
// Qt's message handler is a plain function pointer with no user argument, so the captured text has
// to live at file scope. It outlasts each data row, which is why judging() empties it first.
QStringList logLines;
// Takes the place of Qt's own handler while installed, so messages land in logLines and not in the
// test output. Type and context are dropped, so the tests check the wording of a message but not
// its severity.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines.append(text);
}
} // namespace

// All test functions share one server and one home directory for the whole run. An uploaded photo
// stays retrievable afterwards, so a new test should use a photo code of its own if it expects
// that code to be absent.
class TstServerProtocol : public QObject
{
    Q_OBJECT
private:
    // Declared before the server, so it is destroyed after it: the directory is still there while
    // the server object is being torn down.
    QTemporaryDir home;
    testutils::TestServer server;

private slots:
    // Runs once before the first test and also before any _data function. The local QDateTime
    // values built in wireDates_data() therefore already use the time zone set here.
    void initTestCase()
    {
        // Italian time, whose clock skips 02:00-03:00 on 31 March 2024 and repeats it on 27 October.
        qputenv("TZ", "Europe/Rome");
        // Changing the environment variable alone need not reach a C library that has already read
        // its zone; tzset() makes it read TZ again.
        tzset();
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
        // Has to follow start(), and comes before the first request, since every address the tests
        // call is served over TLS.
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    }
    void cleanupTestCase() { HttpClient::globalCleanup(); }

    // Two separate questions are asked of each reply: whether it parses to a JSON object, and
    // whether its status is exactly the text "ok". A reply can pass the first and fail the second,
    // as {"status":"OK"} does.
    void judging_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("statusOk");
        QTest::addColumn<QString>("logged");
        QTest::newRow("ok") << R"({"status":"ok"})" << true << true << "";
        QTest::newRow("ok with extra members") << R"({"status":"ok","extra":1})" << true << true << "";
        QTest::newRow("OK is not ok") << R"({"status":"OK"})" << true << false << "";
        QTest::newRow("status missing") << R"({"records":3})" << true << false << "";
        QTest::newRow("status not a text") << R"({"status":true})" << true << false << "";
        // Valid JSON, but not an object: parseObject() must refuse it without logging, because the
        // log line belongs to syntax errors only.
        QTest::newRow("array") << R"(["ok"])" << false << false << "";
        QTest::newRow("html page") << "<html><body>Proxy error</body></html>" << false << false
                                   << "ERROR JSON parsing on Where::op: illegal value at 1";
        // The closing brace is missing. The text is 14 characters long, so the offset in the
        // expected message is the very end of the input.
        QTest::newRow("cut short") << R"({"status":"ok")" << false << false
                                   << "ERROR JSON parsing on Where::op: unterminated string at 14";
    }
    void judging()
    {
        QFETCH(QString, reply);
        QFETCH(bool, parses);
        QFETCH(bool, statusOk);
        QFETCH(QString, logged);
        // Without this, the message logged by the "html page" row would still be in the list when
        // the "cut short" row compares it.
        logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        QJsonObject obj;
        const bool ok = ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "Where::op", obj);
        // The previous handler goes back before the first QCOMPARE, because a failing QCOMPARE
        // returns from the function at once and would leave captureLog installed for the tests
        // that follow.
        qInstallMessageHandler(previous);
        QCOMPARE(ok, parses);
        // The && keeps isStatusOk() from being asked about an object that a failed parse never
        // filled; such rows simply expect false.
        QCOMPARE(ok && ServerProtocol::isStatusOk(obj), statusOk);
        // Compares the whole list, so a second message fails the test just as a missing one does,
        // and a row with empty "logged" demands complete silence.
        QCOMPARE(logLines, logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    // One reply read both ways. The letter à exists in Latin-1 and survives either reading; the
    // euro sign has no Latin-1 code, so it comes out as "?" there and intact in UTF-8.
    void charsets()
    {
        const QString reply = QString::fromUtf8(R"({"descr":"città € ok"})");
        QJsonObject latin, utf;
        QVERIFY(ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "x", latin));
        QVERIFY(ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, "x", utf));
        QCOMPARE(latin.value("descr").toString(), QString::fromUtf8("città ? ok"));
        QCOMPARE(utf.value("descr").toString(), QString::fromUtf8("città € ok"));
    }

    void encode_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        // Letters, digits and - _ . ~ are the unreserved characters of a URL, so they must pass
        // through without escapes.
        QTest::newRow("ordinary values unchanged") << "VINDO-ab_N1.2~x"
                                                   << "VINDO-ab_N1.2~x";
        // Each of these would change the meaning of a query if sent bare: "&" would start a new
        // item, "#" would cut the address short, and "%" itself must become %25 or the receiver
        // would decode what follows it.
        QTest::newRow("delimiters") << "a b&c=d+e#f?g/h%"
                                    << "a%20b%26c%3Dd%2Be%23f%3Fg%2Fh%25";
        // The letter à is two bytes in UTF-8, C3 A0, and each byte gets its own escape; a Latin-1
        // encoding would have given the single %E0.
        QTest::newRow("accented letter as UTF-8") << QString::fromUtf8("città") << "citt%C3%A0";
    }
    void encode()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(ServerProtocol::encode(value), encoded);
    }

    void wireDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("last second of a day")
            << "20240131235959" << QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59), Qt::LocalTime);
        // Midnight in local time, not in UTC: with Rome one hour ahead, this is 3600 seconds
        // before the Unix epoch. A negative time must still count as valid.
        QTest::newRow("start of sync time")
            << "19700101000000" << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("the hour the autumn clock change repeats")
            << "20241027023000" << QDateTime(QDate(2024, 10, 27), QTime(2, 30), Qt::LocalTime);
        // Not a local time at all: the digits are kept, in UTC.
        QTest::newRow("the hour the spring clock change skips")
            << "20240331023000" << QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC);
        // The rows from here on expect an invalid QDateTime, which is what the default constructor
        // gives.
        QTest::newRow("thirteen digits") << "2024013123595" << QDateTime();
        QTest::newRow("separators") << "2024-01-31 23:59" << QDateTime();
        QTest::newRow("month 13") << "20241301000000" << QDateTime();
        // Fourteen characters long, so a length check alone lets it through; a number conversion
        // would also accept "+024" as a year. The same holds for the blank in the next row, which
        // QString's number conversion tolerates at the edge of a field.
        QTest::newRow("signed year") << "+0240131235959" << QDateTime();
        QTest::newRow("blank inside") << "2024013 235959" << QDateTime();
        // Fourteen characters again, and QChar::isDigit() is true for the Arabic-Indic ones, so
        // the parser has to insist on 0 to 9.
        QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٤0131235959") << QDateTime();
    }
    void wireDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        const QDateTime got = ServerProtocol::parseWireDate(text);
        // Validity is compared first, so a text wrongly accepted or refused fails here; for rows
        // that expect an invalid date the test ends with this check.
        QCOMPARE(got.isValid(), when.isValid());
        if (when.isValid()) {
            // The digits, not the moment: which of the two the repeated hour means is not known.
            QCOMPARE(got.date(), when.date());
            QCOMPARE(got.time(), when.time());
            QCOMPARE(got.timeSpec(), when.timeSpec());
            // The way back must give the same fourteen digits, also for the skipped spring hour:
            // its value is held in UTC, so wireDate() must write it without converting to local
            // time.
            QCOMPARE(ServerProtocol::wireDate(got), text);
        }
    }

    // The last path segment, API, is replaced, while host, port and the directory before it are
    // kept: /tessadev/API leads to /tessadev/rescue/rescue.json.
    void rescueAddress()
    {
        QCOMPARE(ServerProtocol::rescueListUrl("https://host/tessa/API"),
                 QString("https://host/tessa/rescue/rescue.json"));
        QCOMPARE(ServerProtocol::rescueListUrl("https://host:8443/tessadev/API"),
                 QString("https://host:8443/tessadev/rescue/rescue.json"));
    }

    // The server's endpoints with the verb, base and query items the client sends, and the member that
    // carries each reply's data; the fixture project is 57 and its network plan 9.
    void endpointIndex_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("address"); // S services base, A API base, R rescue list, C cadastre
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("member"); // empty: raw bytes
        QTest::addColumn<int>("rows");       // entries of the member's array; -1 not an array

        // Used by the GET rows, and by the POST rows that carry all their values in the query.
        const QByteArray none;
        const QByteArray parcels = R"({"parcels":[5001]})";
        QTest::newRow("ver") << "GET"
                             << "S/ver?sw=VINDO" << none << "ver_win" << -1;
        QTest::newRow("firstRun") << "GET"
                                  << "A/firstRun" << none << "client_seed" << -1;
        QTest::newRow("syncTime") << "GET"
                                  << "S/syncTime" << none << "dt_local" << -1;
        QTest::newRow("decoUpdates") << "GET"
                                     << "S/decoUpdates?version=5" << none << "tables" << 3;
        QTest::newRow("getDeco") << "GET"
                                 << "A/getDeco?table=DECO_NODE_TYPES&work_app=VINDO" << none << "deco" << 2;
        QTest::newRow("rescue list") << "GET"
                                     << "R" << none << "rows" << 0;
        QTest::newRow("listProjects")
            << "GET"
            << "S/listProjects?id_regi=1&id_prov=4&status=0&userid=mario&work_app=VINDO" << none << "projects"
            << 1;
        QTest::newRow("listProjects for a load")
            << "GET"
            << "S/listProjects?id_prov=4&userid=mario&work_app=VINDO" << none << "projects" << 1;
        QTest::newRow("descrProject") << "GET"
                                      << "S/descrProject?pkid=57" << none << "project" << -1;
        QTest::newRow("editProject") << "POST"
                                     << "S/editProject" << QByteArray(R"({"project":{"pkid":57}})")
                                     << "status" << -1;
        QTest::newRow("closeProject") << "GET"
                                      << "A/closeProject?pkid=57" << none << "status" << -1;
        // Later rows still ask for project 57 and expect its data, so the test server must answer
        // this request without really dropping the project.
        QTest::newRow("deleteProject") << "GET"
                                       << "A/deleteProject?pkid=57" << none << "status" << -1;
        QTest::newRow("report") << "GET"
                                << "A/report?what=1&user=mario&work_app=VINDO" << none << "projects" << 1;
        QTest::newRow("netProject") << "GET"
                                    << "A/netProject?pkid=57" << none << "project" << -1;
        QTest::newRow("relNodes, whole project")
            << "GET"
            << "A/relNodes?pkid=57&dt_update=19700101000000&newdwn=1" << none << "nodes" << 2;
        // Same project as the row above, but with a later dt_update and newdwn=0: one node is
        // expected instead of two, so the server must take these query items into account.
        QTest::newRow("relNodes, changes since")
            << "GET"
            << "A/relNodes?pkid=57&dt_update=20240115000000&newdwn=0" << none << "nodes" << 1;
        QTest::newRow("relNodes, another project")
            << "GET"
            << "A/relNodes?pkid=58&dt_update=19700101000000&newdwn=1" << none << "nodes" << 0;
        QTest::newRow("getRoutes")
            << "GET"
            << "S/getRoutes?pkid=57&dt_update=19700101000000&workmode=0&newdwn=1&version=1" << none
            << "routes" << 1;
        // Differs from the row above only by what=details, which moves the data from "routes" to
        // "route_details".
        QTest::newRow("getRoutes, details")
            << "GET"
            << "S/getRoutes?pkid=57&dt_update=19700101000000&what=details&workmode=0&newdwn=1&version=1"
            << none << "route_details" << 1;
        QTest::newRow("relPhotos")
            << "GET"
            << "A/relPhotos?pkid=57&dt_update=19700101000000&what=segment_photos&newdwn=1" << none << "photos"
            << 1;
        QTest::newRow("getPhoto") << "GET"
                                  << "A/getPhoto?pkid=57&what=node&code=ab_P1" << none << "" << -1;
        QTest::newRow("pniHead") << "GET"
                                 << "S/pniHead?prj=57" << none << "pni" << 2;
        QTest::newRow("pniRoute") << "GET"
                                  << "S/pniRoute?pkid=9" << none << "route" << 1;
        QTest::newRow("pniArea") << "GET"
                                 << "S/pniArea?pkid=9" << none << "area" << 1;
        QTest::newRow("pniCivici") << "GET"
                                   << "S/pniCivici?pkid=9" << none << "civici" << 1;
        QTest::newRow("pniPlanimetria") << "GET"
                                        << "S/pniPlanimetria?pkid=9" << none << "planimetria" << 1;
        QTest::newRow("getParcels") << "GET"
                                    << "S/getParcels?pkid=57" << none << "parcels" << 1;
        QTest::newRow("uploadEdit") << "POST"
                                    << "A/uploadEdit?project=57&what=nodes" << QByteArray(R"({"nodes":[]})")
                                    << "status" << -1;
        // The body starts with byte FF and not with a brace, so endpointIndex() sends it as
        // application/octet-stream.
        QTest::newRow("uploadPhoto") << "POST"
                                     << "A/uploadPhoto?pkid=57&what=0&code=ab_P9&ntt=ab_N1"
                                     << QByteArray("\xff\xd8 photo") << "status" << -1;
        QTest::newRow("doBackup") << "POST"
                                  << "A/doBackup?prefix=ab12&type=1" << QByteArray("SQLite") << "status"
                                  << -1;
        QTest::newRow("initNet") << "GET"
                                 << "A/initNet?code=PRJ60&descr=Via%20Po&id_prov=4&groupid=g1&work_app=VINDO"
                                 << none << "id" << -1;
        QTest::newRow("uploadNet") << "POST"
                                   << "A/uploadNet?code=L1&file=ebw_route.shp" << QByteArray("shp")
                                   << "status" << -1;
        QTest::newRow("loadNet") << "GET"
                                 << "A/loadNet?code=L1&epsg=3003" << none << "status" << -1;
        QTest::newRow("importNet") << "GET"
                                   << "A/importNet?code=L1&what=nodes" << none << "records" << -1;
        QTest::newRow("initPni") << "GET"
                                 << "S/initPni?pkid_reference=57" << none << "pk" << -1;
        QTest::newRow("uploadPni") << "POST"
                                   << "S/uploadPni?pkid=1&file=pni_route.shp" << QByteArray("shp") << "status"
                                   << -1;
        QTest::newRow("loadPni") << "GET"
                                 << "S/loadPni?pkid=1&type=0&epsg=3003" << none << "status" << -1;
        QTest::newRow("askOwners") << "POST"
                                   << "S/askOwners" << parcels << "todo" << -1;
        QTest::newRow("fetchPropBatch") << "GET"
                                        << "C/fetchPropBatch" << none << "status" << -1;
        QTest::newRow("getOwners") << "POST"
                                   << "S/getOwners" << parcels << "owners" << 1;
        QTest::newRow("initLogin") << "GET"
                                   << "S/initLogin?userid=mario" << none << "seed" << -1;
        QTest::newRow("doLogin") << "GET"
                                 << "S/doLogin?userid=mario&pass=0123abcd&role=EDIT" << none << "status"
                                 << -1;
        QTest::newRow("users") << "GET"
                               << "S/users" << none << "users" << 2;
        // The same path as the row above: GET lists the users, while POST saves one and answers
        // with a status alone.
        QTest::newRow("users, save") << "POST"
                                     << "S/users?user=mario&role=EDIT&is_enabled=1" << none << "status" << -1;
        QTest::newRow("groups") << "GET"
                                << "S/groups?group=g1" << none << "groups" << 2;
        QTest::newRow("groups, save") << "POST"
                                      << "S/groups?group=g1&desc=Nord&is_enabled=1" << none << "status" << -1;
    }
    // Builds the full address from a row, sends it, checks the reply, then asks the server what it
    // received. Both ends are thus checked against the same row.
    void endpointIndex()
    {
        QFETCH(QString, verb);
        QFETCH(QString, address);
        QFETCH(QByteArray, body);
        QFETCH(QString, member);
        QFETCH(int, rows);
        const QString root = server.address() + "/tessa";
        const QMap<QChar, QString> bases{{'S', root + "/services/vindo"},
                                         {'A', root + "/API"},
                                         {'R', root + "/rescue/rescue.json"},
                                         {'C', root + "/services/sister"}};
        // The first letter picks the base and the rest is appended: "S/ver?sw=VINDO" becomes root
        // + "/services/vindo/ver?sw=VINDO". For "R" nothing is left to append, so the base is the
        // whole address.
        const QString url = bases.value(address.at(0)) + address.mid(1);
        HttpClient http;
        const QString user = "ignvcQVP", password = "qvt418_rp";
        QString text;
        QByteArray bytes;
        int status = 0;
        // A POST is typed by its first character, JSON if it is a brace. A GET goes through
        // getBytes() when the row names no member, because a photo must not pass through a text
        // conversion.
        if (verb == "POST")
            status = http.post(url, body.startsWith('{') ? "application/json" : "application/octet-stream",
                               body, text, user, password);
        else if (member.isEmpty())
            status = http.getBytes(url, bytes, user, password);
        else
            status = http.get(url, text, user, password);
        QCOMPARE(status, 200);
        if (member.isEmpty()) {
            // FF D8 are the two bytes that open every JPEG file.
            QVERIFY(bytes.startsWith("\xff\xd8"));
            return;
        }
        QJsonObject reply;
        QVERIFY2(ServerProtocol::parseObject(text, ServerProtocol::Charset::Utf8, "index", reply),
                 qPrintable(text));
        // Needed before the count below: a missing member would read as an empty array, and the
        // rescue list row, which expects 0 entries, would pass without it.
        QVERIFY2(reply.contains(member), qPrintable(text));
        if (member == "status")
            QVERIFY(ServerProtocol::isStatusOk(reply));
        // Rows with -1 skip the count, since toArray() gives an empty array for a value that is
        // not one.
        if (rows >= 0)
            QCOMPARE(reply.value(member).toArray().size(), rows);
        // The request arrived as sent, with the account.
        const QJsonObject got = server.requests().last().toObject();
        QCOMPARE(got.value("method").toString(), verb);
        // For GET rows the expected body is empty, so this also proves that no body was sent
        // along.
        QCOMPARE(testutils::TestServer::bodyOf(got), body);
        QVERIFY(got.value("headers").toObject().value("authorization").toString().startsWith("Basic "));
    }

    // What a client uploads is what a later download of the same photo answers.
    void uploadedPhotoComesBack()
    {
        HttpClient http;
        const QString api = server.address() + "/tessa/API";
        // The length is given because the data holds a zero byte, where the constructor would
        // otherwise stop: 3 bytes, 11 of text and 2 more make 16. It also shows that neither
        // direction cuts a photo at a zero.
        const QByteArray photo("\xff\xd8\x00 new photo \xff\xd9", 16);
        QString reply;
        QCOMPARE(http.post(api + "/uploadPhoto?pkid=57&what=1&code=ab_P7&ntt=ab_S1",
                           "application/octet-stream", photo, reply, "ignvcQVP", "qvt418_rp"),
                 200);
        QByteArray back;
        // The upload names the kind by number, what=1, and the download by word, what=segment;
        // both must lead to the same stored photo.
        QCOMPARE(
            http.getBytes(api + "/getPhoto?pkid=57&what=segment&code=ab_P7", back, "ignvcQVP", "qvt418_rp"),
            200);
        QCOMPARE(back, photo);
        // The same code asked for as a node photo must not be found, so the kind is part of the
        // key and not only the code.
        QCOMPARE(http.getBytes(api + "/getPhoto?pkid=57&what=node&code=ab_P7", back, "ignvcQVP", "qvt418_rp"),
                 404);
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstServerProtocol)
#include "tst_ServerProtocol.moc"
