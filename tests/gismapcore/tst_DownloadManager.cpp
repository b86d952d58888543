// Download manager against a real HTTP(S) server on 127.0.0.1: request context, dispatch, logging,
// queue pumping, progress, authentication and TLS failures; and the system proxy parser.
#include "DownloadManager.h"
#include "NetworkNotifications.h"
#include "SystemHttpProxy.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Shared by all tests and emptied by init() before each data row, so a check on it sees only the
// messages of its own row.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Messages are also passed on to the handler that was installed before, which keeps them in the
// normal test output.
void captureMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_log.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Values copied out during a callback, so tests can check them later without touching the reply.
// An authentication call fills only the operation, name and id; a plain reply leaves the tile list
// empty, and requestContext compares against that.
struct Call
{
    QString operation;
    QString attrName;
    int attrId = 0;
    QList<int> tile; // rasterId, x, y, z
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<bool> tileAttributesSet; // 1003 to 1006 on the request
};

// Records every operation; "ready" answers can be switched on, and a tag can start a follow-up request.
class Listener : public kpx::NetworkNotifications
{
public:
    QVector<Call> calls;
    QVector<QPair<qint64, qint64>> progress;
    // Returned by both ready callbacks. With false the manager goes on to the matching unhandled
    // callback, so one request leaves two entries in calls.
    bool acceptReady = false;
    // Not owned, and null unless a test wants the follow-up request; replyReady checks it before
    // use.
    kpx::DownloadManager* manager = nullptr;
    QUrl followUp;

    // Reading the body takes it out of the reply, so after a declined ready call the unhandled
    // entry cannot be expected to hold it again. Tests that check a body with ready declined
    // therefore look at calls.first(). A reply without an HTTP status, such as a refused
    // connection, records 0.
    Call record(const char* operation, QNetworkReply* reply, const QString& name, int id)
    {
        Call c;
        c.operation = QString::fromLatin1(operation);
        c.attrName = name;
        c.attrId = id;
        c.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        c.error = reply->error();
        c.body = reply->readAll();
        // An attribute that was not set comes back as an invalid QVariant, so a tile coordinate of
        // 0 still counts as set.
        for (int a = 1003; a <= 1006; ++a)
            c.tileAttributesSet << reply->request().attribute(QNetworkRequest::Attribute(a)).isValid();
        return c;
    }
    bool tiledImageReady(QNetworkReply* reply, QString name, int id, int rasterId, int x, int y,
                         int z) override
    {
        Call c = record("tiledImageReady", reply, name, id);
        c.tile = {rasterId, x, y, z};
        calls.append(c);
        return acceptReady;
    }
    bool unhandledTiledImage(QNetworkReply* reply, QString name, int id, int rasterId, int x, int y,
                             int z) override
    {
        Call c = record("unhandledTiledImage", reply, name, id);
        c.tile = {rasterId, x, y, z};
        calls.append(c);
        return false;
    }
    bool replyReady(QNetworkReply* reply, QString name, int id) override
    {
        calls.append(record("replyReady", reply, name, id));
        // The new request starts while the manager is still inside the callback for the first one.
        // Its tag differs from "chain", so the chain ends after one step.
        if (name == QLatin1String("chain") && manager)
            manager->download(followUp, VerbGet, 0, QStringLiteral("followUp"), 0, 0, 0, 0, 0);
        return acceptReady;
    }
    bool unhandledReply(QNetworkReply* reply, QString name, int id) override
    {
        calls.append(record("unhandledReply", reply, name, id));
        return false;
    }
    // Qt calls for credentials in the middle of a request, so no status or body is recorded here.
    // The values put into the authenticator are used when the request is sent again.
    void authenticationRequired(QNetworkReply*, QString name, int id, QAuthenticator* authenticator) override
    {
        Call c;
        c.operation = QStringLiteral("authenticationRequired");
        c.attrName = name;
        c.attrId = id;
        calls.append(c);
        authenticator->setUser(QStringLiteral("surveyor"));
        authenticator->setPassword(QStringLiteral("s3cret"));
    }
    void downloadProgress(qint64 received, qint64 total) override { progress.append({received, total}); }

    // Gives the callbacks in the order they came, so a single comparison checks which were called,
    // how often and in what sequence.
    QStringList operations() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.operation;
        return out;
    }
};

} // namespace

// The tests share one server process, started once, and one message log; each builds its own
// manager. The listener is declared before the manager throughout, so the manager is destroyed
// first and never outlives the listener it was given. Keep that order in new tests, since a
// manager may still have work to finish in its destructor, as tileFailuresLoggedOncePerProvider
// shows for its log lines.
class TestDownloadManager : public QObject
{
    Q_OBJECT

private:
    // Holds the certificate and key handed to the server. Being declared before the process, it is
    // destroyed after it.
    QTemporaryDir tmp;
    QProcess server;
    // Both ports stay 0 until the server reports them, and initTestCase loops on that value.
    int httpPort = 0;
    int httpsPort = 0;

    // The path is inserted last, so an escape such as %20 in it cannot be taken for a place
    // marker. An empty argument gives the bare origin, which outcomeLogged uses to build its
    // expected text.
    QUrl http(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort).arg(pathAndQuery));
    }

    // A port on which nothing listens: connections to it are refused.
    static int closedPort()
    {
        // Listening for a moment makes the system name a free port; closing the probe leaves that
        // number with nobody behind it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 9;
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

    // Waits until the manager has handled every running reply.
    static bool settle(kpx::DownloadManager& manager)
    {
        // With nothing running no signal would come, and the wait would last until the time limit.
        if (manager.runningCount() == 0)
            return true;
        // No events are handled between the check above and the creation of this spy, so the
        // signal cannot slip through in between.
        QSignalSpy empty(&manager, &kpx::DownloadManager::downloadQueueIsEmpty);
        // Despite its name the signal marks the end of the running replies, not of the queue:
        // queuedStartsInOrder settles with three downloads still queued. The count is read again
        // in case a callback started another request.
        return empty.wait(testutils::untilTestLimit) && manager.runningCount() == 0;
    }

private slots:
    void initTestCase()
    {
        // Installed first so that nothing logged later is missed; the handler it replaces is kept
        // for captureMessages to call and for cleanupTestCase to restore.
        g_previousHandler = qInstallMessageHandler(captureMessages);
        QVERIFY(tmp.isValid());
        const QString cert = tmp.filePath(QStringLiteral("cert.pem"));
        const QString key = tmp.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // Makes a self-signed certificate valid for one day. No trusted authority vouches for it,
        // and untrustedCertificateFails depends on that. The -nodes option leaves the key without
        // a passphrase, so the server need not ask for one.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        // This is false too when openssl cannot be started, so the exit code below is read only
        // from a process that ran.
        QVERIFY(openssl.waitForFinished(testutils::untilTestLimit));
        QCOMPARE(openssl.exitCode(), 0);

        // The source folder is taken from the environment when the test runs, so KPX_SOURCE_DIR
        // must be set for the script to be found.
        const QString script =
            qEnvironmentVariable("KPX_SOURCE_DIR") + "/tests/gismapcore/download_server.py";
        server.start(KPX_PYTHON, {script, cert, key});
        QVERIFY(server.waitForStarted(testutils::untilTestLimit));
        // The two lines may come in either order, and lines of any other shape are skipped. "HTTP
        // 40001", for instance, sets httpPort to 40001.
        while (httpPort == 0 || httpsPort == 0) {
            // One read may bring both lines. Waiting for more output while a full line is already
            // buffered could block until the limit, so the buffer is looked at first.
            if (!server.canReadLine())
                QVERIFY2(server.waitForReadyRead(testutils::untilTestLimit),
                         "the test server ended before it reported its ports");
            const QList<QByteArray> words = server.readLine().trimmed().split(' ');
            if (words.size() == 2 && words[0] == "HTTP")
                httpPort = words[1].toInt();
            else if (words.size() == 2 && words[0] == "HTTPS")
                httpsPort = words[1].toInt();
        }
    }

    // Closing the write channel gives the server end of file on its input. If it has not ended
    // five seconds later it is killed, and the second wait collects it.
    void cleanupTestCase()
    {
        // A grace before the kill and a wait for the killed server: the tests are done, and a server that
        // stops slowly changes nothing of their outcome.
        server.closeWriteChannel();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished();
        // From here on messages no longer reach g_log, which matters for those sent while static
        // objects are being destroyed.
        qInstallMessageHandler(g_previousHandler);
    }

    void init() { g_log.clear(); }

    void requestContext_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("tile");
        QTest::addColumn<bool>("curlAgent");
        QTest::newRow("plain reply: Qt's agent, no tile attributes")
            << 0 << "replyReady" << QList<int>() << false;
        QTest::newRow("tiled image: curl agent and tile address")
            << 1 << "tiledImageReady" << QList<int>{2, 35, 23, 6} << true;
    }
    // Both rows pass the same tile address; only the kind differs. The plain row thus shows that
    // kind 0 ignores the address, both in the callback and in the request attributes.
    void requestContext()
    {
        QFETCH(int, kind);
        QFETCH(QString, operation);
        QFETCH(QList<int>, tile);
        QFETCH(bool, curlAgent);
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http("/echo-ua"), VerbGet, kind, QStringLiteral("tag"), 42, 2, 35, 23, 6);
        QVERIFY(settle(manager));

        QCOMPARE(listener.operations(), QStringList{operation});
        const Call& c = listener.calls.first();
        QCOMPARE(c.attrName, QStringLiteral("tag"));
        QCOMPARE(c.attrId, 42);
        QCOMPARE(c.tile, tile);
        QCOMPARE(c.status, 200);
        // Without this check an empty body would count as "not the curl agent" in the plain row.
        QVERIFY(!c.body.isEmpty());
        // The server echoes the user agent it received. For a tile it must be exactly this text,
        // for a plain reply anything else.
        QCOMPARE(c.body == "curl/7.58.0", curlAgent);
        QCOMPARE(c.tileAttributesSet, (QList<bool>{kind == 1, kind == 1, kind == 1, kind == 1}));
    }

    // Ready first; unhandled only when ready declines.
    void dispatchOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("acceptReady");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("tile accepted") << 1 << true << QStringList{"tiledImageReady"};
        QTest::newRow("tile declined") << 1 << false << QStringList{"tiledImageReady", "unhandledTiledImage"};
        QTest::newRow("reply accepted") << 0 << true << QStringList{"replyReady"};
        QTest::newRow("reply declined") << 0 << false << QStringList{"replyReady", "unhandledReply"};
    }
    // The whole list is compared, so an unhandled call after an accepted reply fails the row just
    // as a missing one after a declined reply does.
    void dispatchOrder()
    {
        QFETCH(int, kind);
        QFETCH(bool, acceptReady);
        QFETCH(QStringList, operations);
        Listener listener;
        listener.acceptReady = acceptReady;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http("/bytes?n=10"), VerbGet, kind, QString(), 0, 1, 1, 1, 1);
        QVERIFY(settle(manager));
        QCOMPARE(listener.operations(), operations);
    }

    // The base class is used as it is, with no callback overridden. The request must still run to
    // its end and leave the running count at 0.
    void defaultListenerOnlyLogs()
    {
        kpx::NetworkNotifications silent;
        kpx::DownloadManager manager(nullptr, &silent);
        // Created before the download starts, so the signal is caught whenever it comes.
        QSignalSpy empty(&manager, &kpx::DownloadManager::downloadQueueIsEmpty);
        manager.download(http("/bytes?n=3"), VerbGet, 1, QString(), 0, 1, 0, 0, 0);
        QVERIFY(empty.wait(testutils::untilTestLimit));
        QCOMPARE(manager.runningCount(), 0);
    }

    // In the expected text %1 stands for the server's origin, which is known only once the server
    // runs. The failure texts stop after the colon because the reason that follows is not
    // compared.
    void outcomeLogged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("status");
        QTest::newRow("followed redirect reports the final address")
            << "/redirect"
            << "Download of %1/target succeded" << 200;
        QTest::newRow("redirect without a target is a failure")
            << "/redirect-nowhere"
            << "Download of %1/redirect-nowhere failed: " << 302;
        QTest::newRow("304 is a success") << "/not-modified"
                                          << "Download of %1/not-modified succeded" << 304;
        QTest::newRow("404 is a failure") << "/nothing"
                                          << "Download of %1/nothing failed: " << 404;
    }
    void outcomeLogged()
    {
        QFETCH(QString, path);
        QFETCH(QString, logged);
        QFETCH(int, status);
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http(path), VerbGet, 0, QStringLiteral("t"), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        const QString expected = logged.arg(http(QString()).toString());
        bool found = false;
        // Other messages may surround the expected one, so any line that begins with it will do.
        for (const QString& line : qAsConst(g_log))
            found = found || line.startsWith(expected);
        QVERIFY2(found, qPrintable(g_log.join('\n')));
        // Ready is declined here, so each request leaves two calls; the first has the reply as it
        // arrived.
        QCOMPARE(listener.calls.first().status, status);
        if (path == QLatin1String("/redirect"))
            QCOMPARE(listener.calls.first().body, QByteArray("target"));
    }

    // The user and password disappear from the address, while the values of key and Token become
    // *** with their names kept. "Token" is matched despite its capital, and x=1 stays readable.
    void credentialsNeverLogged()
    {
        QCOMPARE(kpx::DownloadManager::loggableUrl(QUrl("https://user:pw@h.example/p?key=abc&x=1&Token=t")),
                 QStringLiteral("https://h.example/p?key=***&x=1&Token=***"));
        // An address with nothing to hide must read just as QUrl prints it, so masking may not
        // disturb the escapes in the path or query.
        QCOMPARE(kpx::DownloadManager::loggableUrl(QUrl("http://h.example/a%20b?q=%C3%A8")),
                 QUrl("http://h.example/a%20b?q=%C3%A8").toString());
    }

    // The echo has the form verb|content type|body. The first row fixes the default: data sent
    // without a type goes out as application/octet-stream.
    void bodyAndContentType_data()
    {
        QTest::addColumn<int>("verb");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("echo");
        QTest::newRow("post, no type")
            << int(VerbPost) << QString() << QByteArray("POST|application/octet-stream|{}");
        QTest::newRow("post json") << int(VerbPost) << "application/json"
                                   << QByteArray("POST|application/json|{}");
        QTest::newRow("put") << int(VerbPut) << "text/plain" << QByteArray("PUT|text/plain|{}");
    }
    void bodyAndContentType()
    {
        QFETCH(int, verb);
        QFETCH(QString, contentType);
        QFETCH(QByteArray, echo);
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.downloadData(http("/echo"), verb, 0, QStringLiteral("data"), 7, "{}", contentType);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.first().body, echo);
        QCOMPARE(listener.calls.first().attrId, 7);
    }

    // These requests go through download(), which sends neither type nor body, so both fields of
    // the echo are empty. A post made this way gets no default type, unlike one made with
    // downloadData().
    void verbs_data()
    {
        QTest::addColumn<int>("verb");
        QTest::addColumn<QByteArray>("echo");
        QTest::newRow("get") << int(VerbGet) << QByteArray("GET||");
        QTest::newRow("post with empty body") << int(VerbPost) << QByteArray("POST||");
        QTest::newRow("delete") << int(VerbDelete) << QByteArray("DELETE||");
        QTest::newRow("head has no body") << int(VerbHead) << QByteArray();
    }
    void verbs()
    {
        QFETCH(int, verb);
        QFETCH(QByteArray, echo);
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http("/echo"), verb, 0, QString(), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.first().status, 200);
        QVERIFY(listener.calls.first().body.startsWith(echo));
    }

    // The numbers 9 and -1 are no known verbs. Both entry points must refuse them without starting
    // a reply; the log line checked is the one from downloadData(), which was called last.
    void unknownVerbStartsNothing()
    {
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http("/echo"), 9, 0, QString(), 0, 0, 0, 0, 0);
        manager.downloadData(http("/echo"), -1, 0, QString(), 0, "x", QString());
        QCOMPARE(manager.runningCount(), 0);
        QVERIFY(g_log.last().contains(QLatin1String("unknown verb")));
    }

    void queuedStartsInOrder()
    {
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        // Starting from an empty queue must be harmless for both functions.
        manager.startQueued();
        manager.startNextQueued();
        QCOMPARE(manager.runningCount(), 0);

        // Queueing alone starts nothing, as the count of 0 after the loop confirms. The loop index
        // serves as the id, so the order of starting can be checked later.
        for (int i = 0; i < 5; ++i)
            manager.queueDownload(http("/bytes?n=1"), VerbGet, 0, QStringLiteral("q"), i, 0, 0, 0, 0);
        QCOMPARE(manager.runningCount(), 0);

        manager.startQueued();
        // Of the five queued downloads two start at once and three stay queued. Their end does not
        // start the next ones: three still wait when startNextQueued() is called below.
        QCOMPARE(manager.runningCount(), 2);
        QCOMPARE(manager.queuedCount(), 3);
        QVERIFY(settle(manager));
        // Two replies running side by side may end in either order, so their ids are compared as a
        // set.
        QSet<int> firstTwo;
        for (const Call& c : qAsConst(listener.calls))
            firstTwo.insert(c.attrId);
        QCOMPARE(firstTwo, (QSet<int>{0, 1}));

        // Takes one download from the front: the queue goes from 3 to 2, and the id that arrives
        // is 2, the oldest one waiting.
        manager.startNextQueued();
        QCOMPARE(manager.queuedCount(), 2);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.size(), 3);
        QCOMPARE(listener.calls.last().attrId, 2);
    }

    void progressOnlyForNextRequest()
    {
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        // The switch covers the next request only. Both downloads run together, and their sizes
        // differ so that a report from the second would show up as a total of 3000.
        manager.setReportProgress(true);
        manager.download(http("/bytes?n=1000"), VerbGet, 0, QString(), 1, 0, 0, 0, 0);
        manager.download(http("/bytes?n=3000"), VerbGet, 0, QString(), 2, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        QVERIFY(!listener.progress.isEmpty());
        for (const auto& p : qAsConst(listener.progress))
            QCOMPARE(p.second, qint64(1000));
        // The last report must cover the whole body, 1000 of 1000 bytes.
        QCOMPARE(listener.progress.last().first, qint64(1000));
    }

    // The listener's follow-up request keeps the manager busy, so "empty" comes only once, at the end.
    void followUpRequestDelaysEmptySignal()
    {
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        listener.manager = &manager;
        listener.acceptReady = true;
        listener.followUp = http("/bytes?n=5");
        QSignalSpy empty(&manager, &kpx::DownloadManager::downloadQueueIsEmpty);
        manager.download(http("/bytes?n=5"), VerbGet, 0, QStringLiteral("chain"), 0, 0, 0, 0, 0);
        // The wait ends at the first signal. If that came between the two requests, only one call
        // would be recorded at this point and the next check would fail.
        QVERIFY(empty.wait(testutils::untilTestLimit));
        QCOMPARE(listener.calls.size(), 2);
        QCOMPARE(listener.calls.last().attrName, QStringLiteral("followUp"));
        QCOMPARE(empty.count(), 1);
    }

    // A server that never answers ends the request as failed; one that is slow but sends keeps it.
    void transferTimeout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("verb");
        QTest::addColumn<bool>("ok");
        QTest::newRow("get never answered") << "/silent" << int(VerbGet) << false;
        QTest::newRow("post never answered") << "/silent" << int(VerbPost) << false;
        QTest::newRow("slow but alive") << "/trickle" << int(VerbGet) << true;
    }
    void transferTimeout()
    {
        QFETCH(QString, path);
        QFETCH(int, verb);
        QFETCH(bool, ok);
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        // The default is checked before it is replaced by 600 ms, which keeps the rows that are
        // never answered short.
        QCOMPARE(manager.transferTimeout(), kpx::DownloadManager::defaultTransferTimeoutMs);
        manager.setTransferTimeout(600);
        // The post goes through downloadData() so that the timeout is tested with a request body
        // as well.
        if (verb == VerbPost)
            manager.downloadData(http(path), verb, 0, QStringLiteral("save"), 0, "{}", QString());
        else
            manager.download(http(path), verb, 0, QStringLiteral("login"), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        // A request that timed out reaches replyReady like any other, once, with the error set on
        // the reply. A listener must therefore look at the error before it uses the body.
        QCOMPARE(listener.calls.size(), 1);
        QCOMPARE(listener.calls.first().error == QNetworkReply::NoError, ok);
        if (ok)
            QCOMPARE(listener.calls.first().body, QByteArray("alive"));
        else
            QVERIFY(g_log.filter(QStringLiteral("failed:")).size() > 0);

        // The manager goes on serving.
        manager.download(http("/bytes?n=3"), VerbGet, 0, QStringLiteral("next"), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.last().body, QByteArray("xxx"));
    }

    // A reply beyond its kind's size limit or whole time ends as failed, through the listener like
    // any failure, says why in the log, and the manager goes on serving.
    void limitsEndARequest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("logged"); // empty: the reply arrives whole
        // Both texts carry the limits set in limitsEndARequest, 1 << 20 = 1048576 bytes and 1500
        // ms, and must change with them. The streams asked for are eight times the size limit.
        const QString larger = "reply larger than 1048576 bytes";
        const QString late = "not completed within 1500 ms";
        QTest::newRow("reply over its limit, length announced") << 0 << "/stream?n=8388608" << larger;
        // Chunked replies and those that end with the connection announce no length, so the limit
        // has to act on the bytes as they arrive.
        QTest::newRow("reply over its limit, chunked") << 0 << "/stream?n=8388608&framing=chunked" << larger;
        QTest::newRow("reply over its limit, up to the close")
            << 0 << "/stream?n=8388608&framing=close" << larger;
        QTest::newRow("tile over its limit")
            << 1 << "/stream?n=8388608&framing=chunked&type=image/png" << larger;
        // Forty steps of 0.1 s come to about 4 s, well past 1500 ms, though no single pause is
        // long. This is the case a timeout on silence alone would let through.
        QTest::newRow("reply dripping past its whole time") << 0 << "/drip?n=40&every=0.1" << late;
        QTest::newRow("tile dripping past its whole time")
            << 1 << "/drip?n=40&every=0.1&type=image/png" << late;
        // Exactly 1048576 bytes still pass: the limit itself is allowed, and only more than that
        // ends the reply.
        QTest::newRow("reply within both limits") << 0 << "/stream?n=1048576&framing=chunked" << QString();
    }
    void limitsEndARequest()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, logged);
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        // Each kind has limits of its own, 0 for plain replies and 1 for tiles. They are read here
        // before setLimits() replaces those of the row's kind, the first value in bytes and the
        // second in milliseconds.
        QCOMPARE(manager.limits(0).replyBytes, kpx::DownloadManager::defaultReplyLimits.replyBytes);
        QCOMPARE(manager.limits(0).totalMs, 30000);
        QCOMPARE(manager.limits(1).replyBytes, kpx::DownloadManager::defaultTileLimits.replyBytes);
        manager.setLimits(kind, {1 << 20, 1500});
        manager.download(http(path), VerbGet, kind, QStringLiteral("limited"), 5, 1, 2, 3, 4);
        QVERIFY(settle(manager));

        QCOMPARE(listener.calls.size(), 1);
        const Call& c = listener.calls.first();
        QCOMPARE(c.attrName, QStringLiteral("limited"));
        QCOMPARE(c.attrId, 5);
        if (logged.isEmpty()) {
            QCOMPARE(c.error, QNetworkReply::NoError);
            QCOMPARE(c.body.size(), 1 << 20);
        } else {
            // Too large and too late give the same error code; only the log line tells them apart.
            QCOMPARE(c.error, QNetworkReply::OperationCanceledError);
            // Even a reply that was cut off never hands the listener more than the limit.
            QVERIFY(c.body.size() <= (1 << 20));
            const QStringList said = g_log.filter(QStringLiteral(" failed: ") + logged);
            // Exactly one line may give the reason, and it must name the path. For
            // "/drip?n=40&every=0.1" the part before the question mark, "/drip", is looked for.
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(path.section('?', 0, 0)), qPrintable(said.first()));
        }

        // The manager goes on serving.
        manager.download(http("/bytes?n=3"), VerbGet, kind, QStringLiteral("next"), 0, 1, 0, 0, 0);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.last().error, QNetworkReply::NoError);
        QCOMPARE(listener.calls.last().body, QByteArray("xxx"));
    }

    // A huge reply is ended as it arrives: memory stays far below its size.
    void hugeReplyNeverHeldWhole()
    {
        // 256 << 20 is 268435456 bytes, 256 times the reply limit set below.
        const qint64 size = qint64(256) << 20;
        Listener listener;
        kpx::DownloadManager manager(nullptr, &listener);
        // The time limit is generous so that the size limit is what ends the reply; both would
        // show the same error.
        manager.setLimits(0, {1 << 20, 30000});
        // Growth is measured from here, so this must be created before the download starts.
        const testutils::PeakMemory memory;
        manager.download(http(QStringLiteral("/stream?n=%1&framing=chunked").arg(size)), VerbGet, 0,
                         QStringLiteral("login"), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        const qint64 grownKb = memory.growthKb();
        // An eighth of the size is 268435456 / 1024 / 8 = 32768 kB. That leaves room for network
        // buffers but not for a reply held whole.
        QVERIFY2(grownKb < size / 1024 / 8, qPrintable(QString("%1 kB").arg(grownKb)));
        QCOMPARE(listener.calls.first().error, QNetworkReply::OperationCanceledError);
    }

    // The body a listener reads is the whole body, within its limit.
    void readBody()
    {
        // Overrides only replyReady and accepts every reply, so each request adds one entry to
        // both lists.
        struct Reader : kpx::NetworkNotifications
        {
            QVector<bool> read;
            QVector<int> sizes;
            bool replyReady(QNetworkReply* reply, QString, int) override
            {
                QByteArray body;
                read << kpx::DownloadManager::readBody(reply, body);
                sizes << body.size();
                return true;
            }
        } reader;
        kpx::DownloadManager manager(nullptr, &reader);
        // The first body is exactly as long as the limit and must be read whole; the second
        // request runs past 1500 ms.
        manager.setLimits(0, {1000, 1500});
        manager.download(http("/bytes?n=1000"), VerbGet, 0, QString(), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        manager.download(http("/drip?n=40&every=0.1"), VerbGet, 0, QString(), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        // For the reply that was cut off, readBody() returns false and leaves the body empty,
        // although the reply had begun to arrive. A listener thus never mistakes part of a body
        // for all of it.
        QCOMPARE(reader.read, (QVector<bool>{true, false}));
        QCOMPARE(reader.sizes, (QVector<int>{1000, 0}));
    }

    // Offline, every tile of a provider fails alike: one line when the failures begin, one with their
    // count when they end, instead of one per tile.
    void tileFailuresLoggedOncePerProvider()
    {
        // Connections to this port are refused, which stands in for being offline.
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/tile.png").arg(closedPort()));
        {
            kpx::NetworkNotifications silent;
            kpx::DownloadManager manager(nullptr, &silent);
            // Starts 24 downloads that all fail, 12 under each tag. The tag is what separates the
            // providers; ids and tile addresses differ from one request to the next.
            for (int i = 0; i < 12; ++i) {
                manager.download(nowhere, VerbGet, 1, QStringLiteral("osm"), i + 1, 1, i, 0, 5);
                manager.download(nowhere, VerbGet, 1, QStringLiteral("bing"), i + 1, 2, i, 0, 5);
            }
            QVERIFY(settle(manager));
            // One opening line for each provider, not 24.
            QCOMPARE(g_log.filter(QStringLiteral("failed:")).size(), 2);
            // A success of one provider closes its run; the other's goes on.
            manager.download(http("/bytes?n=3"), VerbGet, 1, QStringLiteral("osm"), 1, 1, 0, 0, 5);
            manager.download(nowhere, VerbGet, 1, QStringLiteral("bing"), 13, 2, 12, 0, 5);
            QVERIFY(settle(manager));
            // The success of osm writes its count. The 13th failure of bing adds no line, as its
            // run is still open.
            QCOMPARE(g_log.filter(QStringLiteral("Tile downloads of osm failed 12 times: ")).size(), 1);
            // Still 2, since the summary reads "failed 12 times:" and does not contain "failed:".
            QCOMPARE(g_log.filter(QStringLiteral("failed:")).size(), 2);
        }
        // The manager's end closes the runs still open.
        QCOMPARE(g_log.filter(QStringLiteral("Tile downloads of bing failed 13 times: ")).size(), 1);
        // The osm run was closed by its success and is not reported again when the manager ends,
        // which leaves one summary for each provider.
        QCOMPARE(g_log.filter(QStringLiteral("Tile downloads of ")).size(), 2);
    }

    void authenticationAskedOfListener()
    {
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(http("/auth"), VerbGet, 0, QStringLiteral("login"), 3, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        // The listener is asked once, and the request it then completes arrives as a single reply.
        // The 401 in between is not passed on as a reply of its own.
        QCOMPARE(listener.operations(), (QStringList{"authenticationRequired", "replyReady"}));
        // The tag and id given to download() also reach the authentication callback, so a listener
        // can tell which request wants credentials.
        QCOMPARE(listener.calls.first().attrName, QStringLiteral("login"));
        QCOMPARE(listener.calls.first().attrId, 3);
        QCOMPARE(listener.calls.last().body, QByteArray("welcome"));
    }

    void untrustedCertificateFails()
    {
        Listener listener;
        listener.acceptReady = true;
        kpx::DownloadManager manager(nullptr, &listener);
        manager.download(QUrl(QStringLiteral("https://127.0.0.1:%1/echo-ua").arg(httpsPort)), VerbGet, 0,
                         QStringLiteral("tls"), 0, 0, 0, 0, 0);
        QVERIFY(settle(manager));
        QCOMPARE(listener.calls.size(), 1);
        // The handshake fails before any HTTP is exchanged, hence the empty body. The failure
        // still reaches replyReady, and the log holds both the SSL error and the usual failure
        // line.
        QCOMPARE(listener.calls.first().error, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(listener.calls.first().body.isEmpty());
        QVERIFY(g_log.filter(QStringLiteral("SSL error:")).size() > 0);
        QVERIFY(g_log.filter(QStringLiteral("failed:")).size() > 0);
    }

    // Both settings are QVariant so that an absent one can be given as an invalid value. Rows that
    // find nothing expect an empty host and port 0.
    void proxyParser_data()
    {
        QTest::addColumn<QVariant>("enable");
        QTest::addColumn<QVariant>("server");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Entries are separated by semicolons, and the http one is found wherever it stands.
        QTest::newRow("http entry after https")
            << QVariant(1) << QVariant("https=sec.example:443;http=web.example:8080") << true << "web.example"
            << 8080;
        QTest::newRow("key ignores case")
            << QVariant(1) << QVariant("HTTP=web.example:81") << true << "web.example" << 81;
        QTest::newRow("disabled") << QVariant(0) << QVariant("http=web.example:8080") << false << "" << 0;
        QTest::newRow("enable absent") << QVariant() << QVariant("http=web.example:8080") << false << "" << 0;
        QTest::newRow("server absent") << QVariant(1) << QVariant() << false << "" << 0;
        QTest::newRow("no http entry")
            << QVariant(1) << QVariant("https=sec.example:443;ftp=f.example:21") << false << "" << 0;
        // An entry without "protocol=" applies to every protocol, so it serves http too.
        QTest::newRow("single form for every protocol")
            << QVariant(1) << QVariant("proxy.example:3128") << true << "proxy.example" << 3128;
        QTest::newRow("scheme stripped")
            << QVariant(1) << QVariant("http=http://web.example:8080/") << true << "web.example" << 8080;
        QTest::newRow("scheme stripped, single form")
            << QVariant(1) << QVariant("http://proxy.example:3128") << true << "proxy.example" << 3128;
        // The http entry wins even though the general one comes first.
        QTest::newRow("per-protocol entry wins over single")
            << QVariant(1) << QVariant("proxy.example:3128;http=web.example:8080") << true << "web.example"
            << 8080;
        // No default port is assumed: an entry without a port counts as no proxy.
        QTest::newRow("no port") << QVariant(1) << QVariant("http=web.example") << false << "" << 0;
        QTest::newRow("port not a number")
            << QVariant(1) << QVariant("http=web.example:abc") << false << "" << 0;
        // Ports end at 65535, so 70000 is refused rather than cut down to 16 bits.
        QTest::newRow("port out of range")
            << QVariant(1) << QVariant("http=web.example:70000") << false << "" << 0;
        QTest::newRow("empty text") << QVariant(1) << QVariant("") << false << "" << 0;
        // Empty parts between semicolons are skipped, and an enable value of 2 counts as on just
        // as 1 does.
        QTest::newRow("empty parts") << QVariant(2) << QVariant(";;http=w.example:1;") << true << "w.example"
                                     << 1;
    }
    void proxyParser()
    {
        QFETCH(QVariant, enable);
        QFETCH(QVariant, server);
        QFETCH(bool, found);
        QFETCH(QString, host);
        QFETCH(int, port);
        // Both start out empty, so in the rows without a proxy the checks below show that no
        // half-parsed host or port is left in them.
        QString h;
        int p = 0;
        QCOMPARE(kpx::parseSystemHttpProxy(enable, server, h, p), found);
        QCOMPARE(h, host);
        QCOMPARE(p, port);
    }

    // Holds only where no system proxy is found, so it depends on the machine that runs it.
    // DefaultProxy is what Qt reports for a network manager on which no proxy was set.
    void noSystemProxyHere()
    {
        QString h;
        int p = 0;
        QVERIFY(!kpx::readSystemHttpProxy(h, p));
        kpx::NetworkNotifications silent;
        kpx::DownloadManager manager(nullptr, &silent);
        QCOMPARE(manager.networkAccessManager()->proxy().type(), QNetworkProxy::DefaultProxy);
    }
};

// Gives the tests an application object and event loop, which the network classes need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_DownloadManager.moc"
