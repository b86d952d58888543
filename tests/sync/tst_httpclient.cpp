// HttpClient against the test project server over real TLS on 127.0.0.1: statuses and bodies,
// credentials, redirects, POST then GET on one handle, certificate checks, stalls and one request
// at a time.
#include "HttpClient.h"
#include "TestServer.h"
#include "TestUtils.h"

#include <QThread>
#include <QtTest>

using testutils::TestServer;

class TstHttpClient : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;
    TestServer server;
    const QString user = "ignvcQVP";
    const QString password = "qvt418_rp";

    QString url(const QString& path) const { return server.address() + path; }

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

    void unknownHostGivesZero()
    {
        HttpClient http;
        QString body;
        QCOMPARE(http.get("https://no-such-host.invalid/x", body, user, password), 0);
        QVERIFY(body.isEmpty());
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

    void untrustedServerRefused()
    {
        TestServer other; // its own authority, which nobody trusts
        QVERIFY(other.start("server.json"));
        HttpClient http;
        QString body;
        QCOMPARE(http.get(other.address() + "/plain/hello.json", body, user, password), 0);
        QVERIFY(other.requests().isEmpty());
    }

    void stalledReplyEnds()
    {
        server.setReply("/plain/stall",
                        QJsonObject{{"stall", true}, {"body", QString(50, 'x')}, {"auth", false}});
        HttpClient http;
        http.setStallTimeout(1);
        QString body;
        QCOMPARE(http.get(url("/plain/stall"), body, QString(), QString()), 0);
        // The handle is still good for the next request.
        http.setStallTimeout(60);
        QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 200);
    }

    void bundleCopiedFromResources()
    {
        const QString bundle = HttpClient::caBundleFile();
        QDir(QFileInfo(bundle).absolutePath()).removeRecursively();
        {
            HttpClient http;
            QFile f(bundle);
            QVERIFY2(f.open(QIODevice::ReadOnly), "the bundle folder is created and the copy made");
            QVERIFY(f.readAll().contains("-----BEGIN CERTIFICATE-----"));
            QVERIFY(f.permissions() & QFileDevice::WriteOwner);
            // Public roots do not vouch for the test authority: verification is really on.
            QString body;
            QCOMPARE(http.get(url("/plain/hello.json"), body, QString(), QString()), 0);
        }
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
        QVERIFY(t1->wait(30000));
        QVERIFY(t2->wait(30000));
        delete t1;
        delete t2;
        QCOMPARE(sa, 200);
        QCOMPARE(a, QString("slow"));
        QCOMPARE(sb, 200);
        QVERIFY(b.contains("hello"));
    }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
