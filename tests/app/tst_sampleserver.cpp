// The sample server of a build without a production server: the address the application takes from
// its environment, the Qt client trusting the bundle the libcurl client reads, and both clients reaching
// the sample project through the build's own bundle alone.

#include "DizEvents.h"
#include "DizServices.h"
#include "HttpClient.h"
#include "SampleServer.h"
#include "SampleServerRun.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QImage>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

class TstSampleServer : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void address_data();
    void address();
    void qtClientTakesTheBundle();
    void bothClientsReachTheSampleProject();
};

void TstSampleServer::initTestCase()
{
    QVERIFY(home.isValid());
    testutils::useTemporaryHome(home.path());
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    HttpClient::globalInit();
}

void TstSampleServer::cleanupTestCase()
{
    HttpClient::globalCleanup();
}

void TstSampleServer::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("taken");

    QTest::newRow("loopback") << "https://127.0.0.1:4443"
                              << "https://127.0.0.1:4443";
    QTest::newRow("localhost") << "https://localhost:4443"
                               << "https://localhost:4443";
    QTest::newRow("trailing slash") << "https://127.0.0.1:4443/"
                                    << "https://127.0.0.1:4443";
    QTest::newRow("plain HTTP") << "http://127.0.0.1:4443" << QString();
    QTest::newRow("another host") << "https://example.org:4443" << QString();
    QTest::newRow("loopback look-alike") << "https://127.0.0.1.example.org:4443" << QString();
    QTest::newRow("another loopback address") << "https://127.0.0.2:4443" << QString();
    QTest::newRow("credentials in the address") << "https://u:p@127.0.0.1:4443" << QString();
    QTest::newRow("no port") << "https://127.0.0.1" << QString();
    QTest::newRow("a path") << "https://127.0.0.1:4443/tessa" << QString();
    QTest::newRow("a query") << "https://127.0.0.1:4443?x=1" << QString();
    QTest::newRow("not an address") << "127.0.0.1:4443" << QString();
}

void TstSampleServer::address()
{
    QFETCH(QString, text);
    QFETCH(QString, taken);
    QCOMPARE(sampleserver::address(text), taken);
}

void TstSampleServer::qtClientTakesTheBundle()
{
    const QList<QSslCertificate> system = QSslCertificate::fromPath("/etc/ssl/certs/ca-certificates.crt");
    QVERIFY(system.size() > 2);
    QTemporaryDir dir;
    QFile bundle(dir.filePath("bundle.crt"));
    QVERIFY(bundle.open(QIODevice::WriteOnly));
    bundle.write(system.at(0).toPem() + system.at(1).toPem());
    bundle.close();

    QVERIFY(sampleserver::trustBundleForQt(bundle.fileName()));
    const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    QCOMPARE(trusted, (QList<QSslCertificate>{system.at(0), system.at(1)}));

    // A bundle without certificates leaves the Qt client as it was, rather than trusting nobody.
    QFile empty(dir.filePath("empty.crt"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!sampleserver::trustBundleForQt(empty.fileName()));
    QVERIFY(!sampleserver::trustBundleForQt(dir.filePath("missing.crt")));
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), trusted);
}

void TstSampleServer::bothClientsReachTheSampleProject()
{
#ifndef KPX_SAMPLE_AUTHORITY
    QSKIP("this build has a production server and no sample server");
#else
    testutils::SampleServerRun server;
    QVERIFY(server.start(KPX_SAMPLE_AUTHORITY));
    QVERIFY(server.printed().contains(server.password.toUtf8()));

    // A fresh data folder: the service copies the build's bundle there, and nothing else is trusted.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    VivIvodo model("VINDO", nullptr, server.address());
    DizEvents events;
    DizServices services(&model, &events);
    testutils::allowSlowConnections(services.httpClient());
    QVERIFY(sampleserver::trustBundleForQt(HttpClient::caBundleFile()));
    QVERIFY(model.openDb() && model.createDbStructure());

    // The libcurl client: the discovery, the seed and the lookup tables.
    QVERIFY(services.fetchAPIServer());
    QVERIFY(services.prepareSeed());
    QCOMPARE(model.decoGet("DECO_NODE_TYPES").size(), 6);

    // The Qt client: the printed user logs in; a wrong password does not.
    QSignalSpy done(&model, &DBase::loginCompleted);
    QVERIFY(model.doLogin(server.user, server.password, QString()));
    QVERIFY(done.wait(testutils::untilTestLimit));
    QCOMPARE(done.takeFirst().at(0).toBool(), true);
    QVERIFY(model.doLogin(server.user, server.password + "x", QString()));
    QVERIFY(done.wait(testutils::untilTestLimit));
    QCOMPARE(done.takeFirst().at(0).toBool(), false);

    // The sample project: a few hundred nodes and segments, and photos that are real JPEG pictures.
    const QJsonObject project = server.fixture().value("project").toObject();
    QVERIFY(project.value("nodes").toArray().size() >= 200);
    QVERIFY(project.value("routes").toArray().size() >= 200);
    const QJsonObject photos = project.value("photo_files").toObject();
    QVERIFY(photos.size() >= 10);
    for (const QString& key : photos.keys()) {
        QImage image;
        QVERIFY2(image.loadFromData(QByteArray::fromBase64(photos.value(key).toString().toLatin1()), "JPG"),
                 qPrintable(key));
        QCOMPARE(image.size(), QSize(160, 120));
    }
#endif
}

QTEST_MAIN(TstSampleServer)
#include "tst_sampleserver.moc"
