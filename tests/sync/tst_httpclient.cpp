// HttpClient against the test project server over real TLS on 127.0.0.1: statuses and bodies,
// credentials, redirects, POST then GET on one handle, certificate checks, stalls and one request
// at a time; huge, dripping, silent, breaking and downgrading servers, each failing its request alone,
// told apart from a server that cannot be reached by whether its answer began, a proxy's tunnel
// included; transfers abandoned at the application's end.
#include "HttpClient.h"
#include "LogCapture.h"
#include "TestLimit.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testutils::TestServer;

using testutils::LogCapture;

namespace {

enum class Call
{
    Get,
    GetBytes,
    Post
};

// A proxy that tunnels (CONNECT) on 127.0.0.1, on a thread of its own, one connection at a time, as
// `mode` says: "relay" opens the tunnel to the address asked and carries its bytes both ways, "mute"
// says the tunnel is open and then carries nothing, "refuse" answers 502, as a proxy does when the
// server behind it is down.
class TunnellingProxy
{
public:
    explicit TunnellingProxy(const QByteArray& mode) : mode(mode)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        serving = std::thread([this] { serve(); });
    }
    ~TunnellingProxy()
    {
        stopping = true;
        if (serving.joinable())
            serving.join();
        if (listener >= 0)
            ::close(listener);
    }
    TunnellingProxy(const TunnellingProxy&) = delete;
    TunnellingProxy& operator=(const TunnellingProxy&) = delete;

    // Its address for HttpClient::setProxy; empty when it could not listen.
    QString address() const { return port ? QString("http://127.0.0.1:%1").arg(port) : QString(); }

private:
    const QByteArray mode;
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread serving;

    // Whether `fd` has something to read within a tenth of a second.
    static bool readable(int fd)
    {
        pollfd one = {fd, POLLIN, 0};
        return ::poll(&one, 1, 100) > 0;
    }
    static bool sendAll(int fd, const char* data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    }

    void serve()
    {
        while (!stopping) {
            if (!readable(listener))
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            tunnel(client);
            ::close(client);
        }
    }

    void tunnel(int client)
    {
        QByteArray head;
        char block[16384];
        while (!head.contains("\r\n\r\n") && !stopping) {
            if (!readable(client))
                continue;
            const ssize_t got = ::recv(client, block, sizeof block, 0);
            if (got <= 0)
                return;
            head.append(block, int(got));
        }
        if (mode == "refuse") {
            const char answer[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
            sendAll(client, answer, sizeof answer - 1);
            return;
        }
        const char opened[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        // "CONNECT 127.0.0.1:port HTTP/1.1"
        const quint16 target = quint16(head.split(' ').value(1).split(':').value(1).toUInt());
        const int server = mode == "relay" ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
        const auto closed = qScopeGuard([server] {
            if (server >= 0)
                ::close(server);
        });
        if (server >= 0) {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(target);
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return;
        }
        if (!sendAll(client, opened, sizeof opened - 1))
            return;
        while (!stopping) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, server >= 0 ? 2 : 1, 100) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(both[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::recv(both[i].fd, block, sizeof block, 0);
                // The client's bytes go nowhere while the tunnel is mute.
                if (got <= 0 || (server >= 0 && !sendAll(i == 0 ? server : client, block, got)))
                    return;
            }
        }
    }
};

} // namespace
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(HttpClient::Timeouts)

class TstHttpClient : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;
    TestServer server;
    const QString user = "ignvcQVP";
    const QString password = "qvt418_rp";

    QString url(const QString& path) const { return server.address() + path; }

    static int call(HttpClient& http, Call kind, const QString& address, QByteArray& body)
    {
        QString text;
        int status = 0;
        switch (kind) {
        case Call::Get:
            status = http.get(address, text, QString(), QString());
            body = text.toUtf8();
            break;
        case Call::GetBytes:
            status = http.getBytes(address, body, QString(), QString());
            break;
        case Call::Post:
            status = http.post(address, "application/json", "{}", text, QString(), QString());
            body = text.toUtf8();
            break;
        }
        return status;
    }

    // The handle still serves an ordinary request.
    void nextRequestWorks(HttpClient& http)
    {
        QString body;
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 200);
        QVERIFY2(body.contains("hello"), qPrintable(body));
    }

private slots:
    void initTestCase()
    {
        // A private data folder: the bundle file is this test's own, whatever else runs at the same time.
        QVERIFY(home.isValid());
        testutils::useTemporaryHome(home.path());
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
    }
    void cleanupTestCase() { HttpClient::globalCleanup(); }
    void init() { server.reset(); }

    void statusAndBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bodyHas");
        QTest::addColumn<QString>("finalPath");

        QTest::newRow("service call with the account")
            << "/tessa/services/vindo/ver" << QJsonObject() << true << 200 << "\"ver_win\""
            << "/tessa/services/vindo/ver";
        QTest::newRow("service call without account is challenged")
            << "/tessa/services/vindo/ver" << QJsonObject() << false << 401 << "Unauthorized"
            << "/tessa/services/vindo/ver";
        QTest::newRow("404 keeps its html body") << "/nowhere" << QJsonObject() << false << 404 << "<html>"
                                                 << "/nowhere";
        QTest::newRow("500 keeps its body")
            << "/plain/boom" << QJsonObject{{"status", 500}, {"body", "boom"}, {"auth", false}} << false
            << 500 << "boom"
            << "/plain/boom";
        QTest::newRow("a gateway's 504 is returned as it is")
            << "/plain/gateway"
            << QJsonObject{{"status", 504}, {"body", "<html>504 Gateway Time-out</html>"}, {"auth", false}}
            << false << 504 << "Gateway Time-out"
            << "/plain/gateway";
        QTest::newRow("redirect is followed to the final status")
            << "/plain/moved" << QJsonObject{{"location", "{server}/plain/hello.json"}, {"auth", false}}
            << false << 200 << "\"hello\""
            << "/plain/hello.json";
    }
    void statusAndBody()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, withAccount);
        QFETCH(int, status);
        QFETCH(QString, bodyHas);
        QFETCH(QString, finalPath);
        if (!reply.isEmpty())
            server.setReply(path, reply);
        HttpClient http;
        QString body = "stale";
        QCOMPARE(
            http.get(url(path), body, withAccount ? user : QString(), withAccount ? password : QString()),
            status);
        QVERIFY2(body.contains(bodyHas), qPrintable(body));
        const QJsonArray reqs = server.requests();
        QVERIFY(!reqs.isEmpty());
        const QJsonObject last = reqs.last().toObject();
        QCOMPARE(last.value("path").toString(), finalPath);
        QCOMPARE(last.value("headers").toObject().value("user-agent").toString(), QString("curl/7.58.0"));
        // Basic credentials go out only when a user is given, and never ask for a challenge first.
        const QString auth = last.value("headers").toObject().value("authorization").toString();
        if (withAccount) {
            QCOMPARE(reqs.size(), 1);
            QCOMPARE(auth, "Basic " + QString::fromLatin1((user + ":" + password).toLatin1().toBase64()));
        } else {
            QVERIFY(auth.isEmpty());
        }
    }

    // The account goes to the address the caller named; a redirect to another host gets none of it.
    void credentialsStayOnTheirHost()
    {
        server.setReply(
            "/plain/away",
            QJsonObject{{"location", server.address("localhost") + "/plain/hello.json"}, {"auth", false}});
        HttpClient http;
        QString body;
        QCOMPARE(http.get(url("/plain/away"), body, user, password), 200);
        const QJsonArray reqs = server.requests();
        QCOMPARE(reqs.size(), 2);
        QVERIFY(reqs[0].toObject().value("headers").toObject().contains("authorization"));
        QCOMPARE(reqs[1].toObject().value("headers").toObject().value("host").toString(),
                 QString("localhost:%1").arg(server.port()));
        QVERIFY(!reqs[1].toObject().value("headers").toObject().contains("authorization"));
    }

    // A request that gets nothing of an answer says so: the server cannot be reached, and a later
    // request would most likely wait or fail alike. A failure after the server began its answer (its
    // status line, or bytes of its body, came) is no such thing, however the connection ended.
    void unreachableServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown host")
            << "https://no-such-host.invalid/x" << QJsonObject() << HttpClient::Unreachable;
        QTest::newRow("connection refused")
            << "https://127.0.0.1:{closed}/plain/x" << QJsonObject() << HttpClient::Unreachable;
        QTest::newRow("connection closed without a reply")
            << "{server}/plain/x" << QJsonObject{{"hangup", true}, {"auth", false}}
            << HttpClient::Unreachable;
        QTest::newRow("connection reset without a reply")
            << "{server}/plain/x" << QJsonObject{{"hangup", "reset"}, {"auth", false}}
            << HttpClient::Unreachable;
        QTest::newRow("reply cut short: the server answered")
            << "{server}/plain/x" << QJsonObject{{"body", "cut"}, {"truncate", true}, {"auth", false}} << 0;
        const QString body(200000, 'x');
        QTest::newRow("connection reset after the headers: the server answered")
            << "{server}/plain/x" << QJsonObject{{"body", body}, {"reset", 0}, {"auth", false}} << 0;
        QTest::newRow("connection reset after part of the body: the server answered")
            << "{server}/plain/x" << QJsonObject{{"body", body}, {"reset", 100000}, {"auth", false}} << 0;
        // A request is judged on its last hop: the redirect's answer says nothing of where it leads.
        QTest::newRow("redirect to a port nobody listens on")
            << "{server}/plain/x"
            << QJsonObject{{"location", "https://127.0.0.1:{closed}/plain/y"}, {"auth", false}}
            << HttpClient::Unreachable;
        QTest::newRow("redirect to a server that accepts and never answers")
            << "{server}/plain/x"
            << QJsonObject{{"location", "https://127.0.0.1:{mute}/plain/y"}, {"auth", false}}
            << HttpClient::Unreachable;
    }
    void unreachableServer()
    {
        QFETCH(QString, address);
        QFETCH(QJsonObject, reply);
        QFETCH(int, status);
        QString location = reply.value("location").toString();
        if ((address + location).contains("{closed}")) {
            // A port nobody listens on any more.
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            address.replace("{closed}", QString::number(listener.serverPort()));
            location.replace("{closed}", QString::number(listener.serverPort()));
        }
        if (location.contains("{mute}"))
            location.replace("{mute}", QString::number(server.listenerPort("mute")));
        if (!location.isEmpty())
            reply.insert("location", location);
        if (!reply.isEmpty())
            server.setReply("/plain/x", reply);
        address.replace("{server}", server.address());
        HttpClient http;
        // Nothing of an earlier answer on the handle counts for this request.
        nextRequestWorks(http);
        QString body;
        QCOMPARE(http.get(address, body, user, password), status);
        if (status == HttpClient::Unreachable)
            QVERIFY(body.isEmpty());
        nextRequestWorks(http);
    }

    void postThenGetOnOneHandle()
    {
        HttpClient http;
        QString body;
        const QByteArray json = R"({"nodes":[{"code":"ab_N1","nome":"è"}]})";
        QCOMPARE(http.post(url("/tessa/API/uploadEdit?project=57&what=nodes"), "application/json", json, body,
                           user, password),
                 200);
        QVERIFY2(body.contains("\"ok\""), qPrintable(body));
        QCOMPARE(
            http.post(url("/plain/empty"), "application/octet-stream", QByteArray(), body, user, password),
            404);
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 200);

        const QJsonArray reqs = server.requests();
        QCOMPARE(reqs.size(), 3);
        const QJsonObject post = reqs[0].toObject();
        QCOMPARE(post.value("method").toString(), QString("POST"));
        QCOMPARE(post.value("query").toString(), QString("project=57&what=nodes"));
        QCOMPARE(post.value("headers").toObject().value("content-type").toString(),
                 QString("application/json"));
        QCOMPARE(post.value("body").toString().toUtf8(), json);
        const QJsonObject empty = reqs[1].toObject();
        QCOMPARE(empty.value("method").toString(), QString("POST"));
        QCOMPARE(empty.value("headers").toObject().value("content-length").toString(), QString("0"));
        QCOMPARE(empty.value("headers").toObject().value("content-type").toString(),
                 QString("application/octet-stream"));
        const QJsonObject get = reqs[2].toObject();
        QCOMPARE(get.value("method").toString(), QString("GET"));
        QCOMPARE(get.value("body_size").toInt(), 0);
        QVERIFY(!get.value("headers").toObject().contains("content-type"));
        QVERIFY(!get.value("headers").toObject().contains("authorization"));
    }

    void repliesAsTextAndBytes()
    {
        // "città €" with the two-byte "à" and the three-byte "€" split across delivered blocks.
        const QByteArray utf8 = QString::fromUtf8("città €").toUtf8();
        const int cut1 = utf8.indexOf("\xc3") + 1, cut2 = utf8.indexOf("\xe2") + 2;
        QJsonArray chunks;
        for (const QByteArray& part : {utf8.left(cut1), utf8.mid(cut1, cut2 - cut1), utf8.mid(cut2)})
            chunks.append(QJsonObject{{"b64", QString::fromLatin1(part.toBase64())}});
        server.setReply("/plain/split", QJsonObject{{"chunks", chunks}, {"auth", false}});
        const QByteArray raw("\x00\x01\xff\xd8 jpeg", 9);
        server.setReply("/plain/raw",
                        QJsonObject{{"body_b64", QString::fromLatin1(raw.toBase64())}, {"auth", false}});

        HttpClient http;
        QString text;
        QCOMPARE(http.get(url("/plain/split"), text, QString(), QString()), 200);
        QCOMPARE(text, QString::fromUtf8("città €"));
        QByteArray bytes = "stale";
        QCOMPARE(http.getBytes(url("/plain/raw"), bytes, QString(), QString()), 200);
        QCOMPARE(bytes, raw);
    }

    void emptyProxyGoesDirect()
    {
        // Proxies named by the environment lead nowhere; an empty proxy text must not use them.
        const QByteArray names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"};
        for (const QByteArray& n : names)
            qputenv(n.constData(), "http://127.0.0.1:9");
        HttpClient http;
        http.setProxy(QString());
        QString body;
        const int status = http.get(url("/plain/hello.json"), body, QString(), QString());
        for (const QByteArray& n : names)
            qunsetenv(n.constData());
        QCOMPARE(status, 200);
    }

    // The proxy's answer to the tunnel is no answer of the server's: a tunnel to a server that never
    // answers, or one the proxy cannot open, leaves the request unanswered, as without a proxy.
    void throughAProxy_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("tunnel to the server") << QByteArray("relay") << 200;
        QTest::newRow("tunnel opened to a server that never answers")
            << QByteArray("mute") << HttpClient::Unreachable;
        QTest::newRow("tunnel refused with 502") << QByteArray("refuse") << HttpClient::Unreachable;
    }
    void throughAProxy()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, status);
        TunnellingProxy proxy(mode);
        QVERIFY(!proxy.address().isEmpty());
        HttpClient http;
        http.setProxy(proxy.address());
        http.setTimeouts(HttpClient::Timing::Short, HttpClient::Timeouts{1000, 30000});
        QString body;
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), status);
        QCOMPARE(body.contains("hello"), status == 200);
        http.setProxy(QString());
        nextRequestWorks(http);
    }

    void untrustedServerRefused()
    {
        TestServer other; // its own authority, which nobody trusts
        QVERIFY(other.start("server.json"));
        HttpClient http;
        QString body;
        QCOMPARE(http.get(other.address() + "/plain/hello.json", body, user, password),
                 HttpClient::Unreachable);
        QVERIFY(other.requests().isEmpty());
    }

    // A reply that stops moving ends at the stall time-out. Its server had answered: it is there, and
    // stalled.
    void stalledReplyEnds()
    {
        server.setReply("/plain/stall",
                        QJsonObject{{"stall", true}, {"body", QString(50, 'x')}, {"auth", false}});
        HttpClient http;
        http.setStallTimeout(1);
        QString body;
        QCOMPARE(http.get(url("/plain/stall"), body, QString(), QString()), HttpClient::Stalled);
        // The handle is still good for the next request.
        http.setStallTimeout(60);
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 200);
    }

    // The test does not move gigabytes: the limit is lowered and the server streams a little more.
    void replyLimit_data()
    {
        QTest::addColumn<Call>("kind");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");

        const int limit = 1 << 20;
        QTest::newRow("announced length over the limit") << Call::Get << "length" << 8 * limit << 0;
        QTest::newRow("chunked body over the limit") << Call::Get << "chunked" << 8 * limit << 0;
        QTest::newRow("body up to the close over the limit") << Call::Get << "close" << 8 * limit << 0;
        QTest::newRow("bytes over the limit") << Call::GetBytes << "chunked" << limit + 1 << 0;
        QTest::newRow("reply to a post over the limit") << Call::Post << "chunked" << 8 * limit << 0;
        QTest::newRow("exactly the limit is kept") << Call::GetBytes << "chunked" << limit << 200;
        QTest::newRow("announced exactly the limit") << Call::Get << "length" << limit << 200;
    }
    void replyLimit()
    {
        QFETCH(Call, kind);
        QFETCH(QString, framing);
        QFETCH(int, size);
        QFETCH(int, status);
        server.setReply("/plain/huge", QJsonObject{{"huge", size}, {"framing", framing}, {"auth", false}});
        HttpClient http;
        QCOMPARE(http.replyLimit(), HttpClient::defaultReplyLimit);
        http.setReplyLimit(1 << 20);
        QByteArray body;
        {
            LogCapture log;
            QCOMPARE(call(http, kind, url("/plain/huge?key=s3cret"), body), status);
            const QStringList said = log.lines().filter("larger than 1048576 bytes");
            QCOMPARE(said.size(), status == 0 ? 1 : 0);
            if (status == 0)
                QVERIFY2(said.first().contains("/plain/huge") && !said.first().contains("s3cret"),
                         qPrintable(said.first()));
        }
        if (status == 200)
            QCOMPARE(body, QByteArray(size, 'x'));
        else
            QVERIFY(body.size() <= (1 << 20));
        nextRequestWorks(http);
    }

    void limitOnlyLowered()
    {
        HttpClient http;
        http.setReplyLimit(HttpClient::defaultReplyLimit * 4);
        QCOMPARE(http.replyLimit(), HttpClient::defaultReplyLimit);
        http.setReplyLimit(0);
        QCOMPARE(http.replyLimit(), qint64(1));
    }

    // A server that answers slowly or not at all ends the request at its time-out: unreachable when
    // nothing of its answer came, stalled when the answer had begun.
    void timeouts_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<HttpClient::Timeouts>("limits");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("status");

        const QString body(100, 'x');
        QTest::newRow("dripping reply ends at the total time-out")
            << QJsonObject{{"drip", 0.2}, {"body", body}, {"auth", false}} << false
            << HttpClient::Timeouts{30000, 1000} << "Operation timed out" << HttpClient::Stalled;
        QTest::newRow("reply that stops after its headers ends at the stall time-out")
            << QJsonObject{{"stall", true}, {"body", body}, {"auth", false}} << false
            << HttpClient::Timeouts{30000, 30000} << "Operation too slow" << HttpClient::Stalled;
        QTest::newRow("silent reply ends at the total time-out")
            << QJsonObject{{"silent", true}, {"auth", false}} << false << HttpClient::Timeouts{30000, 1000}
            << "Operation timed out" << HttpClient::Unreachable;
        QTest::newRow("server that never speaks ends at the connection time-out")
            << QJsonObject() << true << HttpClient::Timeouts{500, 30000} << "SSL connection timeout"
            << HttpClient::Unreachable;
    }
    void timeouts()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, mute);
        QFETCH(HttpClient::Timeouts, limits);
        QFETCH(QString, logged);
        QFETCH(int, status);
        if (!reply.isEmpty())
            server.setReply("/plain/slow", reply);
        const QString address =
            mute ? QString("https://127.0.0.1:%1/plain/slow").arg(server.listenerPort("mute"))
                 : url("/plain/slow");
        HttpClient http;
        http.setTimeouts(HttpClient::Timing::Short, limits);
        // The stall's own limit, shorter than the others only where the row is about it.
        http.setStallTimeout(reply.contains("stall") ? 1 : 60);
        QString body;
        {
            LogCapture log;
            QCOMPARE(http.get(address, body, QString(), QString()), status);
            QVERIFY2(!log.lines().filter(logged).isEmpty(), qPrintable(log.all()));
        }
        nextRequestWorks(http);
    }

    // Long requests are the ones a thread makes inside a LongRequests scope, and only those.
    void longRequestsInTheirScope()
    {
        server.setReply("/plain/slow", QJsonObject{{"delay", 1.0}, {"body", "late"}, {"auth", false}});
        HttpClient http;
        http.setTimeouts(HttpClient::Timing::Short, {5000, 300});
        http.setTimeouts(HttpClient::Timing::Long, {5000, 20000});
        QCOMPARE(http.timeouts(HttpClient::Timing::Short).totalMs, 300);
        QString body;
        QCOMPARE(HttpClient::timingOfThisThread(), HttpClient::Timing::Short);
        QCOMPARE(http.get(url("/plain/slow"), body, QString(), QString()), HttpClient::Unreachable);
        int otherThread = 1; // no status any request answers
        {
            HttpClient::LongRequests longer;
            {
                HttpClient::LongRequests nested;
            }
            QCOMPARE(HttpClient::timingOfThisThread(), HttpClient::Timing::Long);
            QCOMPARE(http.get(url("/plain/slow"), body, QString(), QString()), 200);
            QCOMPARE(body, QString("late"));
            // The scope is this thread's: another thread's requests stay short.
            QThread* t = QThread::create([&] {
                QString other;
                otherThread = http.get(url("/plain/slow"), other, QString(), QString());
            });
            t->start();
            QVERIFY(t->wait(testutils::untilTestLimit));
            delete t;
        }
        QCOMPARE(otherThread, HttpClient::Unreachable);
        QCOMPARE(HttpClient::timingOfThisThread(), HttpClient::Timing::Short);
        QCOMPARE(http.get(url("/plain/slow"), body, QString(), QString()), HttpClient::Unreachable);
    }

    // A redirect is followed only to HTTPS and only a few times; the plain listener would answer.
    void redirects_data()
    {
        QTest::addColumn<Call>("kind");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("reached"); // requests the target path received

        QTest::newRow("302 to plain http")
            << Call::Get << QJsonObject{{"location", "{plain}/plain/clear.json"}, {"auth", false}}
            << "/plain/clear.json" << 0;
        QTest::newRow("307 of a post to plain http")
            << Call::Post
            << QJsonObject{{"status", 307}, {"location", "{plain}/plain/clear.json"}, {"auth", false}}
            << "/plain/clear.json" << 0;
        QTest::newRow("endless redirects stop at the limit")
            << Call::Get << QJsonObject{{"location", "{server}/plain/moved"}, {"auth", false}}
            << "/plain/moved" << 6;
    }
    void redirects()
    {
        QFETCH(Call, kind);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, target);
        QFETCH(int, reached);
        server.setReply("/plain/moved", reply);
        server.setReply("/plain/clear.json", QJsonObject{{"body", "in clear"}, {"auth", false}});
        HttpClient http;
        QByteArray body;
        QCOMPARE(call(http, kind, url("/plain/moved"), body), 0);
        QVERIFY(!body.contains("in clear"));
        QCOMPARE(server.requests(target).size(), reached);
        nextRequestWorks(http);

        // The plain listener does answer a plain address asked for directly.
        QString direct;
        QCOMPARE(http.get(QString("http://127.0.0.1:%1/plain/clear.json").arg(server.listenerPort("plain")),
                          direct, QString(), QString()),
                 200);
        QCOMPARE(direct, QString("in clear"));
    }

    void bundleCopiedFromResources()
    {
        const QString bundle = HttpClient::caBundleFile();
        QDir(QFileInfo(bundle).absolutePath()).removeRecursively();
        // The later tests trust the test authority again, also when a check here fails.
        auto trusted = qScopeGuard([&] {
            QFile::remove(bundle);
            server.trustForCurl(bundle);
        });
        {
            HttpClient http;
            QFile f(bundle);
            QVERIFY2(f.open(QIODevice::ReadOnly), "the bundle folder is created and the copy made");
            QVERIFY(f.readAll().contains("-----BEGIN CERTIFICATE-----"));
            QVERIFY(f.permissions() & QFileDevice::WriteOwner);
            // Public roots do not vouch for the test authority: verification is really on.
            QString body;
            QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), HttpClient::Unreachable);
        }
        trusted.dismiss();
        QVERIFY(QFile::remove(bundle));
        QVERIFY(server.trustForCurl(bundle));
    }

    void bundleInAFolderWithAccents()
    {
        const QByteArray oldHome = qgetenv("HOME");
        const QString accented = home.filePath(QString::fromUtf8("Niccolò"));
        QVERIFY(QDir().mkpath(accented));
        qputenv("HOME", QFile::encodeName(accented));
        const QString bundle = HttpClient::caBundleFile();
        QVERIFY(bundle.contains(QString::fromUtf8("ò")));
        QVERIFY(server.trustForCurl(bundle));
        int status = 0;
        {
            HttpClient http;
            QString body;
            status = http.get(url("/plain/hello.json"), body, QString(), QString());
        }
        qputenv("HOME", oldHome);
        QCOMPARE(status, 200);
    }

    void oneRequestAtATime()
    {
        server.setReply("/plain/slow", QJsonObject{{"delay", 0.2}, {"body", "slow"}, {"auth", false}});
        HttpClient http;
        QString a, b;
        int sa = 0, sb = 0;
        QThread* t1 = QThread::create([&] { sa = http.get(url("/plain/slow"), a, QString(), QString()); });
        QThread* t2 =
            QThread::create([&] { sb = http.get(url("/plain/hello.json"), b, QString(), QString()); });
        t1->start();
        t2->start();
        QVERIFY(t1->wait(testutils::untilTestLimit));
        QVERIFY(t2->wait(testutils::untilTestLimit));
        delete t1;
        delete t2;
        QCOMPARE(sa, 200);
        QCOMPARE(a, QString("slow"));
        QCOMPARE(sb, 200);
        QVERIFY(b.contains("hello"));
    }

    // While a job's long transfer runs on another thread, the GUI thread's call and its settings
    // changes go through while it runs instead of queuing behind it.
    void screenCallsDoNotWaitForAJobTransfer()
    {
        server.setReply("/plain/long", QJsonObject{{"delay", 6.0}, {"body", "long"}, {"auth", false}});
        HttpClient http;
        http.setTimeouts(HttpClient::Timing::Short, {2000, 3000});
        QString job;
        int jobStatus = -1;
        QThread* t = QThread::create([&] {
            HttpClient::LongRequests longer;
            jobStatus = http.get(url("/plain/long"), job, QString(), QString());
        });
        t->start();
        // Also when a check fails: the thread uses this frame.
        auto joined = qScopeGuard([t] {
            t->wait();
            delete t;
        });
        QTRY_COMPARE_WITH_TIMEOUT(server.requests("/plain/long").size(), 1, testutils::untilTestLimit);

        http.setProxy(QString());
        http.setReplyLimit(HttpClient::defaultReplyLimit);
        QString body;
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 200);
        // Answered while the job's transfer still waits for its reply: a call queued behind it would
        // end only after it.
        QVERIFY2(t->isRunning(), "the job's transfer is still under way");

        QVERIFY(t->wait(testutils::untilTestLimit));
        QCOMPARE(jobStatus, 200);
        QCOMPARE(job, QString("long"));
    }

    // At the application's end a job's transfer that would go on for hours is given up, and no
    // thread's request reaches the server afterwards.
    void abandonedTransfers()
    {
        server.setReply("/plain/drip",
                        QJsonObject{{"drip", 0.2}, {"body", QString(100000, '0')}, {"auth", false}});
        HttpClient http;
        LogCapture log;
        int jobStatus = -1;
        const auto jobGet = [&](const QString& path) {
            return QThread::create([&http, &jobStatus, address = url(path)] {
                HttpClient::LongRequests longer;
                QString reply;
                jobStatus = http.get(address, reply, QString(), QString());
            });
        };
        QThread* t = jobGet("/plain/drip");
        t->start();
        // Also when a check fails: the thread uses this frame.
        auto joined = qScopeGuard([&t] {
            t->wait();
            delete t;
        });
        QTRY_COMPARE_WITH_TIMEOUT(server.requests("/plain/drip").size(), 1, testutils::untilTestLimit);
        http.abandonTransfers();
        QVERIFY(t->wait(testutils::untilTestLimit));
        QCOMPARE(jobStatus, 0);
        QVERIFY2(log.contains("HttpClient: request to " + url("/plain/drip") + " abandoned"),
                 qPrintable(log.all()));

        server.clear();
        delete t;
        t = jobGet("/plain/hello.json");
        t->start();
        QVERIFY(t->wait(testutils::untilTestLimit));
        QCOMPARE(jobStatus, 0);
        QString body;
        QCOMPARE(http.post(url("/plain/hello.json"), "application/json", "{}", body, QString(), QString()),
                 0);
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
