// DBase's server account against the test project server over real TLS: addresses and the test-server
// marker, the two-step login, users and groups, saves, requests that never get an answer, the update
// download (streamed, checked, HTTPS only), and credentials kept to the project server.
#include "DBase.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QtTest>

using testutils::TestServer;

namespace {

// Kept at file scope because a Qt message handler is a plain function pointer and cannot carry an
// object of its own. A test clears the list before it installs captureLog and reads it once the
// former handler is back.
QStringList logLines;
// Only stores the text and does not pass it on to the former handler, so messages logged while
// this is installed do not appear in the test output.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines.append(text);
}

// A reply far larger than what the store's requests take.
constexpr int hugeReply = 256 << 20;

// Hashes the Latin-1 bytes and gives 32 lower-case hex digits. The encoding matters for accented
// passwords: "pàss wörd" is 9 bytes in Latin-1 but 11 in UTF-8, and the two hash differently.
QString md5(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toLatin1(), QCryptographicHash::Md5).toHex());
}

// Asked anew on each call instead of being stored, because initTestCase first has to set up the
// temporary home.
QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// The query items of a recorded request, as [key, value] pairs in order.
QList<QStringList> paramsOf(const QJsonObject& request)
{
    // A list of pairs rather than a map, so that comparisons also cover the order of the items and
    // repeated keys. A request without "params" gives an empty list, since toArray() of a missing
    // value is an empty array.
    QList<QStringList> out;
    for (const QJsonValue p : request.value("params").toArray())
        out.append(QStringList{p.toArray().at(0).toString(), p.toArray().at(1).toString()});
    return out;
}

// The last request of an endpoint that carried credentials (the first try is answered with a challenge).
QJsonObject lastOf(TestServer& server, const QString& endpoint)
{
    // Gives an empty object when the endpoint was not asked at all; login() uses that to tell that
    // no second step was sent.
    const QJsonArray all = server.requests(endpoint);
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

// The store, with its download manager within the tests' reach.
class TestedDBase : public DBase
{
public:
    using DBase::DBase;
    // Lets tests shorten the timeout and the reply limits and count open requests. Changes made
    // here stay with the store, so a test using the shared one has to put the usual values back.
    kpx::DownloadManager& manager() { return downloadManager; }
    // Returns a reference to the store's own field, so each call shows what is held at that
    // moment, for instance after a login has ended.
    const QString& keptPassword() const { return userPass; }
};

} // namespace

// One server and one store serve the whole run. QtTest runs the slots in the order they are
// declared, calls init() before each data row, and takes the rows of a test from the slot of the
// same name ending in _data. Server replies are therefore reset between rows, but the store's
// address, limits, timeout and database file carry over, and a test that changes them must restore
// them.
class TstDBaseServer : public QObject
{
    Q_OBJECT
private:
    // Declared first and so destroyed last, which keeps the folder in place until the store and
    // the server are gone.
    QTemporaryDir home;
    TestServer server;
    std::unique_ptr<TestedDBase> db;

    void newDb()
    {
        // The old store must be gone before the new one is built, because both use the same
        // database connection name. A single reset(new ...) would construct the second while the
        // first was still alive.
        db.reset();
        db.reset(new TestedDBase("VINDO", nullptr, server.address()));
        // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        QVERIFY(db->openDb());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Comes before the first use of downloads() and before the first store, so that the marker
        // file, the updates and the database are looked for in the temporary home.
        testutils::useTemporaryHome(home.path());
        QVERIFY(QDir().mkpath(downloads()));
        QVERIFY(server.start("server.json"));
        // Must precede the first connection. Without it the logins would fail as they do in
        // untrustedServerRefused(), where the server's authority is not known to Qt.
        server.trustForQt();
        newDb();
        // The settings row that a successful login writes its role into.
        QSqlDatabase side = QSqlDatabase::addDatabase("QSQLITE", "side");
        // A second connection, under its own name, to the file the store already has open; the
        // store's connection is left as it is. The path comes from the store, so newDb() has to
        // run first.
        side.setDatabaseName(db->getDbFilePath());
        QVERIFY(side.open());
        // Creates only the table and leaves one that exists alone. login() puts a value into
        // last_role through setMetadata() before each row.
        QVERIFY(QSqlQuery(side).exec("create table if not exists sync_metadata (last_role text)"));
        side.close();
    }
    // Drops the store while the server and the temporary folder still exist.
    void cleanupTestCase() { db.reset(); }
    // Takes away replies set by the previous row and the requests recorded for it. The login rows
    // that expect no doLogin request at all depend on this.
    void init() { server.reset(); }

    void addresses_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("services");
        QTest::addColumn<QString>("api");
        // The order of the two rows matters. addresses() checks that the store built earlier still
        // has the opposite mode: the first row starts from a store built without the marker, the
        // second from the one the first row rebuilt in test mode. Ending with production also
        // leaves no marker for the tests that follow.
        QTest::newRow("test server") << true << "/tessadev/services/vindo"
                                     << "/tessadev/API";
        QTest::newRow("production") << false << "/tessa/services/vindo"
                                    << "/tessa/API";
    }
    void addresses()
    {
        QFETCH(bool, marker);
        QFETCH(QString, services);
        QFETCH(QString, api);
        const QString markerFile = downloads() + "/CorvanVINDO.test";
        // Each switch only creates or removes the marker file; the running store keeps its
        // addresses until newDb() builds another.
        QVERIFY(marker ? db->switchToTest() : db->switchToProd());
        QCOMPARE(QFile::exists(markerFile), marker);
        if (marker) {
            QFile f(markerFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("Use test server\n"));
        }
        // The choice is made when the store is built, not when the marker changes.
        QCOMPARE(db->getTestMode(), !marker);
        {
            // Built without an address, so it falls back to the compiled-in host, while the marker
            // still picks the path. The inner block ends its life before newDb() opens the main
            // store again.
            DBase byDefault("VINDO", nullptr);
            QCOMPARE(byDefault.getServiceUrl(), QString("https://" KPX_SERVER_HOST) + services);
        }
        // Only a store built after the switch follows the marker, so from here on the mode equals
        // marker.
        newDb();
        QCOMPARE(db->getTestMode(), marker);
        QCOMPARE(db->getServiceUrl(), server.address() + services);
        QCOMPARE(db->getApiUrl(), server.address() + api);

        // The login of this store goes to the chosen server.
        QSignalSpy done(db.get(), &DBase::loginCompleted);
        db->doLogin("mario", "pw", "");
        QVERIFY(done.wait(testutils::untilTestLimit));
        // Looks at the second login step, which shows that the whole login used the chosen path:
        // with the marker it is "/tessadev/services/vindo/doLogin".
        QCOMPARE(lastOf(server, "doLogin").value("path").toString(), services + "/doLogin");
    }
    void switchToTestMakesTheDownloadsFolder()
    {
        const QString markerFile = downloads() + "/CorvanVINDO.test";
        // With the folder gone, switchToTest() can write its marker only if it makes the folder
        // first.
        QVERIFY(QDir(downloads()).removeRecursively());
        QVERIFY(db->switchToTest());
        QVERIFY(QFile::exists(markerFile));
        // Takes the marker away again, as a later newDb() would otherwise build a store in test
        // mode.
        QVERIFY(db->switchToProd());
        QVERIFY(!QFile::exists(markerFile));
    }
    void switchToProdWithoutMarker()
    {
        QVERIFY(db->switchToProd());
        // Whatever the first call found, the second one surely has no marker to remove, and that
        // must count as success too.
        QVERIFY(db->switchToProd());
        QVERIFY(!QFile::exists(downloads() + "/CorvanVINDO.test"));
        newDb();
    }

    void login_data()
    {
        QTest::addColumn<QJsonObject>("seedReply");
        QTest::addColumn<QJsonObject>("loginReply");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("seedText"); // empty: no second request
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("granted");

        // Wraps an object under "json", the key that tells the test server to answer with that
        // object. Rows that need another HTTP status or a raw body write the reply out in full.
        const auto j = [](const QJsonObject& o) { return QJsonObject{{"json", o}}; };
        const QJsonObject seed42 = j({{"seed", 42}});
        // Asks for ADMIN and is granted EDIT: the role that is kept comes from the reply, not from
        // the request.
        QTest::newRow("ok with role") << seed42 << j({{"status", "ok"}, {"role", "EDIT"}}) << "ADMIN"
                                      << "42" << true << ""
                                      << "EDIT";
        // A successful login without a usable role falls back to VIEW, the same value as in the
        // next row, where the role is a number.
        QTest::newRow("ok without role is VIEW") << seed42 << j({{"status", "ok"}}) << ""
                                                 << "42" << true << ""
                                                 << "VIEW";
        QTest::newRow("role of the wrong type is VIEW") << seed42 << j({{"status", "ok"}, {"role", 3}}) << ""
                                                        << "42" << true << ""
                                                        << "VIEW";
        // A seed that is present but unusable does not stop the login: the second step goes out
        // with 0 in the hash. Only a reply without any seed, as in the last three rows, ends it
        // early.
        QTest::newRow("seed as a string counts as 0") << j({{"seed", "42"}}) << j({{"status", "ok"}}) << ""
                                                      << "0" << true << ""
                                                      << "VIEW";
        QTest::newRow("seed out of range counts as 0") << j({{"seed", 1e30}}) << j({{"status", "ok"}}) << ""
                                                       << "0" << true << ""
                                                       << "VIEW";
        // The sign is part of the hashed text, so the second step sends md5(md5(password) + "-7").
        QTest::newRow("negative seed keeps its sign") << j({{"seed", -7}}) << j({{"status", "ok"}}) << ""
                                                      << "-7" << true << ""
                                                      << "VIEW";
        QTest::newRow("PASS") << seed42 << j({{"status", "PASS"}}) << ""
                              << "42" << false << "Nome utente o password errati"
                              << "";
        QTest::newRow("ROLE") << seed42 << j({{"status", "ROLE"}}) << "ADMIN"
                              << "42" << false << "L'utente non ha il ruolo richiesto"
                              << "";
        QTest::newRow("INACTIVE") << seed42 << j({{"status", "INACTIVE"}}) << ""
                                  << "42" << false << QString::fromUtf8("L'utente non è più attivo") << "";
        // A status the store does not know fails with an empty message, unlike a failed first
        // step, which reports "Unknown error".
        QTest::newRow("other status") << seed42 << j({{"status", "LOCKED"}}) << ""
                                      << "42" << false << ""
                                      << "";
        QTest::newRow("lower-case pass is not a known answer") << seed42 << j({{"status", "pass"}}) << ""
                                                               << "42" << false << ""
                                                               << "";
        QTest::newRow("status of the wrong type") << seed42 << j({{"status", 1}}) << ""
                                                  << "42" << false << ""
                                                  << "";
        // The body says "ok" but the HTTP status is 500: the error decides, and no role is stored.
        QTest::newRow("second step 500")
            << seed42 << QJsonObject{{"status", 500}, {"json", QJsonObject{{"status", "ok"}}}} << ""
            << "42" << false << ""
            << "";
        // In this row and the two after it the second reply would succeed if it were asked for, so
        // the failure can only come from the first step.
        QTest::newRow("seed missing") << j({{"other", 1}}) << j({{"status", "ok"}}) << ""
                                      << "" << false << "Unknown error"
                                      << "";
        QTest::newRow("seed reply is html")
            << QJsonObject{{"body", "<html>oops</html>"}} << j({{"status", "ok"}}) << ""
            << "" << false << "Unknown error"
            << "";
        // Valid JSON, but not an object, so there is no seed to be found in it.
        QTest::newRow("seed reply is an array")
            << QJsonObject{{"body", "[1,2]"}} << j({{"status", "ok"}}) << ""
            << "" << false << "Unknown error"
            << "";
    }
    void login()
    {
        QFETCH(QJsonObject, seedReply);
        QFETCH(QJsonObject, loginReply);
        QFETCH(QString, role);
        QFETCH(QString, seedText);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, granted);
        server.setReply("initLogin", seedReply);
        server.setReply("doLogin", loginReply);
        // A value that no reply grants. After a failed login it must still be there, which shows
        // that a refusal does not touch the stored role.
        db->setMetadata("last_role", "none");
        // The accents pin down the Latin-1 hashing in md5(), and the blank helps to recognise the
        // password in a log line.
        const QString password = QString::fromUtf8("pàss wörd");

        QSignalSpy done(db.get(), &DBase::loginCompleted);
        logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        QVERIFY(db->doLogin("mario rossi", password, role));
        // Kept in a variable and checked after the former handler is back, because a failed
        // QVERIFY returns from the test at once.
        const bool finished = done.wait(testutils::untilTestLimit);
        qInstallMessageHandler(previous);
        QVERIFY(finished);
        QCOMPARE(done.count(), 1);
        // Nothing further may follow: no request is left whose answer could end the login again.
        QCOMPARE(db->manager().runningCount() + db->manager().queuedCount(), 0);
        QCOMPARE(done.at(0).at(0).toBool(), ok);
        QCOMPARE(done.at(0).at(1).toString(), message);
        // Once the login has ended, the store keeps no copy of the password.
        QVERIFY(db->keptPassword().isEmpty());

        // The first step carries the user name alone; neither the password nor a hash of it is
        // sent before the seed is known.
        QCOMPARE(paramsOf(lastOf(server, "initLogin")), (QList<QStringList>{{"userid", "mario rossi"}}));
        const QJsonObject second = lastOf(server, "doLogin");
        if (seedText.isEmpty()) {
            QVERIFY(second.isEmpty());
        } else {
            // The password is hashed twice: first alone, then its 32 hex digits followed by the
            // seed as decimal text. For seed 42 the second input is those 32 digits plus "42", 34
            // characters in all.
            QList<QStringList> expected{{"userid", "mario rossi"}, {"pass", md5(md5(password) + seedText)}};
            // An empty role means that none is asked for, and then the item is left out rather
            // than sent empty.
            if (!role.isEmpty())
                expected.append({"role", role});
            QCOMPARE(paramsOf(second), expected);
            QCOMPARE(md5(password).size(), 32);
            // The login's hash is a credential: no log line may carry it.
            const QString hash = md5(md5(password) + seedText);
            for (const QString& line : qAsConst(logLines))
                QVERIFY2(!line.contains(hash) && !line.contains(password), qPrintable(line));
        }
        if (ok) {
            // The granted role has to be in both places: in the running store and in the database
            // row, which outlasts the store.
            QCOMPARE(db->getLastUserRole(), granted);
            QCOMPARE(db->getMetadata("last_role"), granted);
        } else {
            QCOMPARE(db->getMetadata("last_role"), QString("none"));
        }
    }

    // A login started while another runs: both ask with the newer password, which is dropped only
    // after the last one has ended.
    void overlappingLogins()
    {
        QSignalSpy done(db.get(), &DBase::loginCompleted);
        db->doLogin("mario", "first", "");
        db->doLogin("mario", "second", "");
        // Polls for the count instead of using wait(), which would return after the first of the
        // two signals. Both calls above return before the event loop runs, so the second password
        // is already stored when the first seed arrives.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, testutils::untilTestLimit);
        QVERIFY(db->keptPassword().isEmpty());
        const QJsonArray logins = server.requests("doLogin");
        QVERIFY(!logins.isEmpty());
        // Covers the requests of both logins, including a first try that was answered with a
        // challenge.
        for (const QJsonValue r : logins) {
            const QList<QStringList> params = paramsOf(r.toObject());
            // Guards the index: the user name is item 0 and the hash is item 1. No reply is set in
            // this test, so the seed 42 is the server's ordinary answer.
            if (params.size() > 1)
                QCOMPARE(params.at(1).at(1), md5(md5("second") + "42"));
        }
    }

    void wrongAccountIsANetworkError()
    {
        // The server wants another account: every challenge is answered and refused.
        server.setReply("initLogin",
                        QJsonObject{{"status", 401},
                                    {"body", "no"},
                                    {"headers", QJsonObject{{"WWW-Authenticate", "Basic realm=\"x\""}}}});
        // The reply stays 401 even for a try that carries credentials, so the login has to give up
        // and report a failure instead of trying again without end.
        QSignalSpy done(db.get(), &DBase::loginCompleted);
        db->doLogin("mario", "pw", "");
        QVERIFY(done.wait(testutils::untilTestLimit));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(done.at(0).at(1).toString(), QString("Unknown error"));
    }

    // A login or a save that never gets an answer ends with its failure signal, and the store
    // goes on serving.
    void neverAnswered_data()
    {
        QTest::addColumn<QString>("endpoint"); // empty: a server that never speaks at all
        QTest::addColumn<bool>("login");
        QTest::newRow("login, reply never comes") << "initLogin" << true;
        // Here the first step is answered as usual and only the second hangs, so the login has to
        // end from its middle.
        QTest::newRow("second login step, reply never comes") << "doLogin" << true;
        QTest::newRow("user save, reply never comes") << "users" << false;
        QTest::newRow("login, server never speaks") << "" << true;
    }
    void neverAnswered()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, login);
        if (!endpoint.isEmpty())
            server.setReply(endpoint, QJsonObject{{"silent", true}});
        const QString address = endpoint.isEmpty()
                                    ? QString("https://127.0.0.1:%1").arg(server.listenerPort("mute"))
                                    : server.address();
        // The main store must let go of the shared connection name before the impatient one takes
        // it.
        db.reset();
        {
            TestedDBase impatient("VINDO", nullptr, address);
            // Shortens the wait to 800 ms so that each row ends soon; the usual timeout would give
            // the same result later.
            impatient.manager().setTransferTimeout(800);
            // The conditional works because both signals have the same type, a bool and a text.
            // That is also why the checks below can serve logins and saves alike.
            QSignalSpy done(&impatient, login ? &DBase::loginCompleted : &DBase::userSaved);
            if (login)
                impatient.doLogin("mario", "pw", "");
            else
                impatient.saveUser("mario", "", "VIEW", "", 1);
            QVERIFY(done.wait(testutils::untilTestLimit));
            QCOMPARE(done.at(0).at(0).toBool(), false);
            QCOMPARE(done.at(0).at(1).toString(), QString("Unknown error"));

            // The row without an endpoint talks to a listener that never speaks, so there is no
            // answer to expect from it afterwards.
            if (!endpoint.isEmpty()) {
                // The server answers again, within the store's usual time.
                server.reset();
                // The short timeout was meant for the failure only; a real answer gets the usual
                // time so that a slow machine does not fail the test.
                impatient.manager().setTransferTimeout(kpx::DownloadManager::defaultTransferTimeoutMs);
                QSignalSpy users(&impatient, &DBase::usersReady);
                impatient.askUsers("");
                QVERIFY(users.wait(testutils::untilTestLimit));
                QCOMPARE(users.at(0).at(0).toBool(), true);
            }
        }
        // The impatient store went out of scope with the block above, so the connection name is
        // free again for the main one.
        newDb();
    }

    // A reply too large or too slow ends with its request's failure signal, without the body ever
    // held whole, and the next request works. The limits are lowered so that a short test will do.
    void repliesBeyondTheirLimits_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply");
        const QJsonObject huge{
            {"huge", hugeReply}, {"framing", "chunked"}, {"content_type", "application/json"}};
        const QJsonObject dripping{{"drip", 0.2}, {"body", R"({"status":"ok","role":"EDIT"})"}};
        // The huge reply is sent chunked, without a length announced at the start, so the store
        // cannot refuse it from its headers and has to stop while the data is arriving.
        QTest::newRow("login, huge seed reply") << "initLogin" << huge;
        // The body is a complete "ok" answer. If it were allowed to arrive in full the login would
        // succeed, so the failure must come from the limit.
        QTest::newRow("second login step, dripping reply") << "doLogin" << dripping;
        QTest::newRow("users, huge reply") << "users" << huge;
        QTest::newRow("groups, dripping reply") << "groups" << dripping;
    }
    void repliesBeyondTheirLimits()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        server.setReply(endpoint, reply);
        // The size limit becomes 1 << 20 = 1048576 bytes, which the 256 MiB reply exceeds 256
        // times over.
        db->manager().setLimits(0, {1 << 20, 1500});
        // Runs on every way out, including a failed check halfway, because the store is shared and
        // lowered limits would spoil later tests.
        const auto restore =
            qScopeGuard([this] { db->manager().setLimits(0, kpx::DownloadManager::defaultReplyLimits); });
        // The three signals have the same type, so one spy variable can stand for whichever
        // request the row makes.
        QSignalSpy done(db.get(), endpoint == "users"    ? &DBase::usersReady
                                  : endpoint == "groups" ? &DBase::groupsReady
                                                         : &DBase::loginCompleted);
        // Taken before the request, so that the growth read later covers the whole transfer.
        const testutils::PeakMemory memory;
        if (endpoint == "users")
            db->askUsers("");
        else if (endpoint == "groups")
            db->askGroups("");
        else
            db->doLogin("mario", "pw", "");
        QVERIFY(done.wait(testutils::untilTestLimit));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(done.at(0).at(1).toString(), QString("Unknown error"));
        const qint64 grownKb = memory.growthKb();
        // The bound is 268435456 / 1024 / 8 = 32768 kB, an eighth of the body. That leaves room
        // for ordinary growth but not for a store that holds the reply whole.
        QVERIFY2(grownKb < hugeReply / 1024 / 8, qPrintable(QString("%1 kB").arg(grownKb)));

        // The server answers again, within the store's usual limits.
        server.reset();
        db->manager().setLimits(0, kpx::DownloadManager::defaultReplyLimits);
        // A new spy, because in the login rows the first one already holds the failure and at(0)
        // would still show it.
        QSignalSpy again(db.get(), &DBase::loginCompleted);
        db->doLogin("mario", "pw", "");
        QVERIFY(again.wait(testutils::untilTestLimit));
        QCOMPARE(again.at(0).at(0).toBool(), true);
    }

    void users()
    {
        QSignalSpy ready(db.get(), &DBase::usersReady);
        db->askUsers("");
        QVERIFY(ready.wait(testutils::untilTestLimit));
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        // An empty name asks for all users: no "user" item is sent, not even an empty one.
        QVERIFY(paramsOf(lastOf(server, "users")).isEmpty());
        // The list signals carry only success and message; the rows are fetched from the store,
        // where users and groups share one list and the latest request replaces it.
        const QVariantList rows = db->getServerVarList();
        QCOMPARE(rows.size(), 2);
        const QVariantMap mario = rows[0].toMap();
        QCOMPARE(mario.value("id").toString(), QString("mario"));
        QCOMPARE(mario.value("role").toString(), QString("EDIT"));
        QCOMPARE(mario.value("is_enabled").toInt(), 1);
        // The groups of a user are a nested list of maps, one per group. A user without groups,
        // like the second row, has an empty list.
        const QVariantList groups = mario.value("groups").toList();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].toMap().value("group").toString(), QString("g1"));
        QCOMPARE(groups[1].toMap().value("group").toString(), QString("g2"));
        QCOMPARE(rows[1].toMap().value("is_enabled").toInt(), 0);
        QCOMPARE(rows[1].toMap().value("groups").toList().size(), 0);

        db->askUsers("mario");
        // The spy still holds the first signal, but wait() returns only for a new one, so the
        // request read next is the second.
        QVERIFY(ready.wait(testutils::untilTestLimit));
        QCOMPARE(paramsOf(lastOf(server, "users")), (QList<QStringList>{{"user", "mario"}}));
    }

    void groups()
    {
        QSignalSpy ready(db.get(), &DBase::groupsReady);
        db->askGroups("g1");
        QVERIFY(ready.wait(testutils::untilTestLimit));
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        QCOMPARE(paramsOf(lastOf(server, "groups")), (QList<QStringList>{{"group", "g1"}}));
        const QVariantList rows = db->getServerVarList();
        // Two rows come back although only g1 was asked for: filtering is up to the server, and
        // the store keeps whatever it is sent.
        QCOMPARE(rows.size(), 2);
        // Compares the whole map, so an additional or missing key fails as well as a wrong value.
        QCOMPARE(rows[0].toMap(), (QVariantMap{{"id", "g1"}, {"desc", "Squadra nord"}, {"is_enabled", 1}}));
        QCOMPARE(rows[1].toMap().value("is_enabled").toInt(), 0);
    }

    void badListReplies_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // An empty list is a proper answer and counts as success; only a wrong shape or an HTTP
        // error is a failure.
        QTest::newRow("users empty") << "users" << QJsonObject{{"json", QJsonObject{{"users", QJsonArray()}}}}
                                     << true << "";
        QTest::newRow("users not an array")
            << "users" << QJsonObject{{"json", QJsonObject{{"users", "x"}}}} << false << "";
        // The first row is good and the second is a number: one bad row fails the whole reply, and
        // the good one is not kept either.
        QTest::newRow("users row not an array")
            << "users" << QJsonObject{{"json", QJsonObject{{"users", QJsonArray{QJsonArray{"a"}, 5}}}}}
            << false << "";
        // A row that is an array but has too few items is accepted, in contrast to a row that is
        // no array at all.
        QTest::newRow("users short row")
            << "users" << QJsonObject{{"json", QJsonObject{{"users", QJsonArray{QJsonArray{"a"}}}}}} << true
            << "";
        // A reply that arrives with an error status or the wrong shape gives an empty message,
        // while one stopped by the limits in repliesBeyondTheirLimits() gives "Unknown error".
        QTest::newRow("users 500") << "users" << QJsonObject{{"status", 500}, {"body", "x"}} << false << "";
        QTest::newRow("groups missing")
            << "groups" << QJsonObject{{"json", QJsonObject{{"x", 1}}}} << false << "";
        QTest::newRow("groups html") << "groups" << QJsonObject{{"body", "<html/>"}} << false << "";
    }
    void badListReplies()
    {
        QFETCH(QString, endpoint);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        // A successful list first, so that a failure must empty it.
        QSignalSpy users(db.get(), &DBase::usersReady);
        QSignalSpy groups(db.get(), &DBase::groupsReady);
        db->askGroups("");
        QVERIFY(groups.wait(testutils::untilTestLimit));
        QVERIFY(!db->getServerVarList().isEmpty());
        // Drops the signal of the first list, so that at(0) below belongs to the request under
        // test in the groups rows too.
        groups.clear();

        server.setReply(endpoint, reply);
        // A reference, because a QSignalSpy cannot be copied.
        QSignalSpy& spy = endpoint == "users" ? users : groups;
        if (endpoint == "users")
            db->askUsers("");
        else
            db->askGroups("");
        QVERIFY(spy.wait(testutils::untilTestLimit));
        QCOMPARE(spy.at(0).at(0).toBool(), ok);
        QCOMPARE(spy.at(0).at(1).toString(), message);
        if (!ok)
            QVERIFY(db->getServerVarList().isEmpty());
    }

    void saves_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QStringList>>("params");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("ok");
        // The arguments are name, password, role and groups, but the query has the role before the
        // password. The order in params is checked as well.
        QTest::newRow("user, all items") << true << QStringList{"mario", "s3cret", "EDIT", "g1;g2;"}
                                         << QList<QStringList>{{"user", "mario"},
                                                               {"role", "EDIT"},
                                                               {"pass", "s3cret"},
                                                               {"groups", "g1;g2;"},
                                                               {"is_enabled", "1"}}
                                         << "ok" << true;
        // An empty password or group list is left out of the request instead of being sent as an
        // empty value.
        QTest::newRow("user, no password and no groups")
            << true << QStringList{"mario", "", "VIEW", ""}
            << QList<QStringList>{{"user", "mario"}, {"role", "VIEW"}, {"is_enabled", "1"}} << "ok" << true;
        // Sent as they are, "&" and "=" would split the name into other items and "#" would cut
        // the query short. The values have to come back from the server unchanged.
        QTest::newRow("values that need encoding") << true << QStringList{"m&r=1", "a+b c#%", "REV", "CLEAR"}
                                                   << QList<QStringList>{{"user", "m&r=1"},
                                                                         {"role", "REV"},
                                                                         {"pass", "a+b c#%"},
                                                                         {"groups", "CLEAR"},
                                                                         {"is_enabled", "1"}}
                                                   << "ok" << true;
        QTest::newRow("group") << false << QStringList{"g9", QString::fromUtf8("Città & co.")}
                               << QList<QStringList>{{"group", "g9"},
                                                     {"desc", QString::fromUtf8("Città & co.")},
                                                     {"is_enabled", "1"}}
                               << "ok" << true;
        // The answer arrives normally but its status is not "ok", so the save must be reported as
        // failed.
        QTest::newRow("refused") << false << QStringList{"g9", "x"}
                                 << QList<QStringList>{{"group", "g9"}, {"desc", "x"}, {"is_enabled", "1"}}
                                 << "KO" << false;
        // The status is compared with its case: "OK" counts as a refusal.
        QTest::newRow("OK is not ok")
            << true << QStringList{"mario", "", "VIEW", ""}
            << QList<QStringList>{{"user", "mario"}, {"role", "VIEW"}, {"is_enabled", "1"}} << "OK" << false;
    }
    void saves()
    {
        QFETCH(bool, user);
        QFETCH(QStringList, args);
        QFETCH(QList<QStringList>, params);
        QFETCH(QString, status);
        QFETCH(bool, ok);
        const QString endpoint = user ? "users" : "groups";
        server.setJson(endpoint, QJsonObject{{"status", status}});
        // Saving a group ends with this same signal, so one spy serves both kinds of row.
        QSignalSpy saved(db.get(), &DBase::userSaved);
        logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        if (user)
            db->saveUser(args[0], args[1], args[2], args[3], 1);
        else
            db->saveGroup(args[0], args[1], 1);
        const bool finished = saved.wait(testutils::untilTestLimit);
        qInstallMessageHandler(previous);
        QVERIFY(finished);
        // The new password travels in the address; the logged address keeps it masked.
        if (user && !args[1].isEmpty()) {
            // Both spellings must be looked for, since an address holds the encoded one: "a+b c#%"
            // becomes "a%2Bb%20c%23%25". For "s3cret" the two are the same.
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(args[1]));
            // Without a single logged line the loop below would pass without having checked
            // anything.
            QVERIFY(!logLines.isEmpty());
            for (const QString& line : qAsConst(logLines))
                QVERIFY2(!line.contains(encoded) && !line.contains(args[1]), qPrintable(line));
        }
        QCOMPARE(saved.at(0).at(0).toBool(), ok);
        const QJsonObject req = lastOf(server, endpoint);
        QCOMPARE(req.value("method").toString(), QString("POST"));
        // The items travel in the query even though the method is POST, so the body has to be
        // empty.
        QCOMPARE(req.value("body_size").toInt(), 0);
        QCOMPARE(paramsOf(req), params);
        // Ordinary values travel as they are.
        if (args[0] == "mario")
            QVERIFY2(req.value("query").toString().startsWith("user=mario&role="),
                     qPrintable(req.value("query").toString()));
    }

    void updateDownload()
    {
        const QString target = downloads() + "/VINDO_update.zip";
        // Removes what an earlier run of a test may have left, so that the file read below can
        // only come from this download.
        QFile::remove(target);
        db->setLastReleasePath(server.address() + "/downloads/VINDO_setup.zip");
        QSignalSpy ready(db.get(), &DBase::updateReady);
        QSignalSpy progress(db.get(), &DBase::downloadRunning);
        QVERIFY(db->downloadUpdate());
        QVERIFY(ready.wait(testutils::untilTestLimit));
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        QCOMPARE(ready.at(0).at(1).toString(), QString());
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The 28 characters without padding make 21 bytes. The last progress signal must give that
        // number twice, as bytes received and as the total.
        const QByteArray expected = QByteArray::fromBase64("UEsDBBQAAAAIAHRlc3QgdXBkYXRl");
        QCOMPARE(f.readAll(), expected);
        // Masks out the owner's rights and requires the rest to be empty: neither the group nor
        // others may read or write the downloaded file.
        QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        QCOMPARE(db->getUpdateFilePath(), target);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(expected.size()));
        QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(expected.size()));

        // Progress was armed for that one request only.
        progress.clear();
        QSignalSpy users(db.get(), &DBase::usersReady);
        db->askUsers("");
        QVERIFY(users.wait(testutils::untilTestLimit));
        QVERIFY(progress.isEmpty());
    }

    // A body larger than one byte array can hold is streamed to the file, not kept in memory.
    void updateOverTwoGigabytes()
    {
        // 2147483648 + 1048576 = 2148532224 bytes, just past 2147483647, the largest value of a
        // signed 32-bit size.
        const qint64 size = (qint64(1) << 31) + (1 << 20);
        // Asks for twice the size, about 4.3 GB, to leave room beyond the file itself; with less
        // the test is skipped, not failed.
        if (QStorageInfo(downloads()).bytesAvailable() < 2 * size)
            QSKIP("not enough free disk space for an update of more than 2 GiB");
        const QString target = downloads() + "/VINDO_update.zip";
        QFile::remove(target);
        // JSON numbers are doubles, and this size is far below 2^53, so it reaches the server
        // exactly.
        server.setReply("/downloads/big.zip",
                        QJsonObject{{"huge", double(size)}, {"fill", "PK"}, {"auth", false}});
        db->setLastReleasePath(server.address() + "/downloads/big.zip");
        QSignalSpy ready(db.get(), &DBase::updateReady);
        QVERIFY(db->downloadUpdate());
        QVERIFY(ready.wait(testutils::untilTestLimit));
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        QCOMPARE(QFileInfo(target).size(), size);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(4), QByteArray("PKPK"));
        QVERIFY(f.seek(size - 2));
        // Asks for four bytes where only two are left. Getting just "PK" shows that the file ends
        // there, and as the size is even the repeated pair ends whole.
        QCOMPARE(f.read(4), QByteArray("PK"));
        f.close();
        // Frees more than 2 GB of disk at once instead of leaving it until the temporary home is
        // removed.
        QVERIFY(QFile::remove(target));
    }

    void updateFailures_data()
    {
        QTest::addColumn<QString>("address"); // {tls}, {localhost}, {plain}: the test server's bases
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked"); // whether any request goes out
        const QString here = "{tls}/downloads/other.zip";
        QTest::newRow("404") << here << QJsonObject{{"status", 404}, {"body", "no"}, {"auth", false}}
                             << "Errore download, riprovare" << true;
        // The connection ends before the announced length is reached. The bytes that did arrive
        // must not pass for an update.
        QTest::newRow("cut short") << here
                                   << QJsonObject{{"body", "PK partial"}, {"truncate", true}, {"auth", false}}
                                   << "Errore download, riprovare" << true;
        // No length is announced here; only the missing end of the chunked body shows that the
        // reply is incomplete.
        QTest::newRow("chunked and cut short")
            << here << QJsonObject{{"body", "PK partial"}, {"truncate", "chunked"}, {"auth", false}}
            << "Errore download, riprovare" << true;
        // The transfer itself succeeds, but an update of zero bytes is treated as a failure,
        // whether the length is announced or, as in the next row, left open.
        QTest::newRow("empty body announced")
            << here << QJsonObject{{"body", ""}, {"auth", false}} << "Errore download, riprovare" << true;
        QTest::newRow("empty body without a length")
            << here << QJsonObject{{"huge", 0}, {"framing", "close"}, {"auth", false}}
            << "Errore download, riprovare" << true;
        QTest::newRow("stalls after the first bytes")
            << here << QJsonObject{{"stall", true}, {"body", "PK partial"}, {"auth", false}}
            << "Errore download, riprovare" << true;
        // Another host asking for credentials gets none; the request fails.
        QTest::newRow("challenge from another host")
            << "{localhost}/downloads/other.zip" << QJsonObject{{"body", "PK"}, {"auth", true}}
            << "Unknown error" << true;
        // The first address is HTTPS and is really asked, so the row counts as asked; it is the
        // step to plain HTTP that must not be followed.
        QTest::newRow("redirected to plain http")
            << here << QJsonObject{{"location", "{plain}/downloads/other.zip"}, {"auth", false}}
            << "Errore download, riprovare" << true;
        // Only an HTTPS address is followed: nothing is even asked.
        QTest::newRow("plain http address")
            << "{plain}/downloads/other.zip" << QJsonObject{{"body", "PK"}, {"auth", false}}
            << "Errore download, riprovare" << false;
        QTest::newRow("not an address") << "x" << QJsonObject() << "Errore download, riprovare" << false;
        QTest::newRow("no address") << "" << QJsonObject() << "Errore download, riprovare" << false;
    }
    void updateFailures()
    {
        QFETCH(QString, address);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        const QString target = downloads() + "/VINDO_update.zip";
        QFile old(target);
        // Puts a known earlier update in place. Since a failed download must leave it alone, its
        // content is compared at the end.
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("earlier update");
        old.close();
        // The rows without a usable address have no reply to set, as no request will come.
        if (!reply.isEmpty())
            server.setReply("/downloads/other.zip", reply);
        // Works on a copy, because replace() changes the string in place and the check further
        // down still needs to see "{localhost}" in address.
        db->setLastReleasePath(
            QString(address)
                .replace("{tls}", server.address())
                .replace("{localhost}", server.address("localhost"))
                .replace("{plain}", QString("http://127.0.0.1:%1").arg(server.listenerPort("plain"))));
        // A reply that gives up sending: the store's request gives up sooner, yet late enough for the
        // first bytes of a loaded machine. The others keep the usual time.
        if (reply.value("stall").toBool())
            db->manager().setTransferTimeout(5000);
        QSignalSpy ready(db.get(), &DBase::updateReady);
        // The return value tells whether a request was started: false for an address that is
        // refused outright.
        QCOMPARE(db->downloadUpdate(), asked);
        // For a refused address the signal may already have been sent inside downloadUpdate(), and
        // wait() notices only signals that come later.
        QVERIFY(!ready.isEmpty() || ready.wait(testutils::untilTestLimit));
        // Restored before the checks, because a failed one returns from the test and the store is
        // used again by the next row.
        db->manager().setTransferTimeout(kpx::DownloadManager::defaultTransferTimeoutMs);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toBool(), false);
        QCOMPARE(ready.at(0).at(1).toString(), message);
        const QJsonArray requests = server.requests("/downloads/other.zip");
        QCOMPARE(requests.size() > 0, asked);
        // Nothing reached the plain listener.
        for (const QJsonValue r : requests)
            QVERIFY(!r.toObject().value("headers").toObject().value("host").toString().endsWith(
                QString(":%1").arg(server.listenerPort("plain"))));
        // Checks all requests to the other host, not just the last, so that credentials sent in
        // answer to the challenge would be seen.
        if (address.startsWith("{localhost}")) {
            for (const QJsonValue r : server.requests("/downloads/other.zip"))
                QVERIFY(!r.toObject().value("headers").toObject().contains("authorization"));
        }
        // Nothing partial is left and the earlier file is kept.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier update"));
        // The pattern also matches names that go on after ".zip", so a partial file kept beside
        // the target under a longer name would show up here.
        QCOMPARE(QDir(downloads()).entryList({"*.zip*"}, QDir::Files), QStringList{"VINDO_update.zip"});
    }

    void updateCannotBeWritten()
    {
        // A folder where the update file should go: the file cannot be written.
        const QString target = downloads() + "/VINDO_update.zip";
        QFile::remove(target);
        // Makes a folder with the name of the update file. The download itself can then succeed,
        // but its result cannot be put in place.
        QVERIFY(QDir().mkpath(target));
        db->setLastReleasePath(server.address() + "/downloads/VINDO_setup.zip");
        QSignalSpy ready(db.get(), &DBase::updateReady);
        db->downloadUpdate();
        QVERIFY(ready.wait(testutils::untilTestLimit));
        // Removed before the checks, so that a failing one does not leave the folder in the way of
        // later downloads.
        QVERIFY(QDir(target).removeRecursively());
        QCOMPARE(ready.at(0).at(0).toBool(), false);
        QCOMPARE(ready.at(0).at(1).toString(), QString("Errore scrivendo in downloads"));
        // Only files are listed, and none may remain: whatever was received before the write
        // failed has to be cleaned up.
        QCOMPARE(QDir(downloads()).entryList({"*.zip*"}, QDir::Files), QStringList());
    }

    void untrustedServerRefused()
    {
        TestServer other; // an authority nobody trusts
        QVERIFY(other.start("server.json"));
        DBase elsewhere("VINDO", nullptr, other.address());
        QSignalSpy done(&elsewhere, &DBase::loginCompleted);
        elsewhere.doLogin("mario", "pw", "");
        QVERIFY(done.wait(testutils::untilTestLimit));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(done.at(0).at(1).toString(), QString("Unknown error"));
        // The connection is refused while TLS is being set up, before any HTTP request, so not
        // even the user name has reached this server.
        QVERIFY(other.requests().isEmpty());
        newDb(); // the connection name is shared: give it back to the main store
    }

    void canBeCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // An empty text passes, so this check alone does not tell that a code was given at all.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("letters digits _ .") << "ab_N1.Z9" << true;
        QTest::newRow("hyphen") << "ab-1" << false;
        QTest::newRow("blank") << "ab 1" << false;
        // Letters outside ASCII are refused, although they count as letters in Unicode.
        QTest::newRow("accented") << QString::fromUtf8("città") << false;
    }
    void canBeCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(db->canBeCode(text), ok);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDBaseServer)
#include "tst_DBaseServer.moc"
