// The application's end while a job step is blocked, in a process of its own: the service is
// destroyed while its step waits on a server that never finishes its reply, or on something no
// transfer flag reaches (a pipe with no writer). Either way the process ends: the transfer is
// abandoned and the process ends normally, or it ends at once with a failure status and a warning.
#include "DizEvents.h"
#include "DizServices.h"
#include "KilledChild.h"
#include "ModelFixture.h"
#include "TestLimit.h"
#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using testutils::TestServer;

namespace {

// A service whose steps wait for a writer on a pipe, which never comes.
class PipeServices : public DizServices
{
public:
    PipeServices(VivIvodo* model, DizEvents* events, const QString& pipe)
        : DizServices(model, events), pipe(pipe)
    {
    }

protected:
    void runStep(WorkerThread::eJobKind, int) override
    {
        std::printf("blocked\n");
        std::fflush(stdout);
        QFile reader(pipe);
        reader.open(QIODevice::ReadOnly);
    }

private:
    const QString pipe;
};

// The child: the service on the database of the home folder given, a project-load step started
// (its discovery, or the pipe), and the service destroyed when the test writes a line.
int quitChild(const QString& home, const QString& server, const QString& blocker)
{
    testutils::useTemporaryHome(home);
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    HttpClient::globalInit();
    {
        VivIvodo model("VINDO", nullptr, server);
        if (!model.openDb())
            return 3;
        DizEvents events;
        std::unique_ptr<DizServices> services;
        if (blocker == "pipe")
            services = std::make_unique<PipeServices>(&model, &events, QDir(home).filePath("pipe"));
        else
            services = std::make_unique<DizServices>(&model, &events);
        if (!services->loadDo(0))
            return 4;
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 5;
        services.reset();
        std::printf("ended\n");
        std::fflush(stdout);
    }
    HttpClient::globalCleanup();
    return 0;
}

} // namespace

class TstQuitDuringStep : public QObject
{
    Q_OBJECT

    testutils::ModelFixture f;
    TestServer server;

private slots:
    void initTestCase()
    {
        QVERIFY(f.prepare());
        HttpClient::globalInit();
        QVERIFY(server.start("server.json"));
        QVERIFY(f.setUp(testutils::ModelFixture::Start::Seeded, server.address()));
        QVERIFY(server.trustForCurl(HttpClient::caBundleFile()));
        f.tearDown();
        QCOMPARE(::mkfifo(QFile::encodeName(f.home.filePath("pipe")).constData(), 0600), 0);
    }
    void cleanupTestCase()
    {
        server.stop();
        HttpClient::globalCleanup();
    }

    void processEnds_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("log"); // on the child's standard error

        QTest::newRow("a reply that never ends is abandoned")
            << "transfer" << 0 << "/tessa/services/vindo/ver abandoned";
        QTest::newRow("a step no flag reaches ends the process")
            << "pipe" << int(EXIT_FAILURE) << "a job step still running";
    }
    void processEnds()
    {
        QFETCH(QString, blocker);
        QFETCH(int, exitCode);
        QFETCH(QString, log);
        server.reset();
        // The discovery's reply: a few bytes a second, fast enough for the stall limit, done in hours.
        if (blocker == "transfer")
            server.setReply("ver", QJsonObject{{"drip", 0.2}, {"body", QString(100000, '0')}});

        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", f.home.path(), server.address(), blocker});
        auto stop = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(10000); // the killed child's end: the test has failed already
            }
        });
        QVERIFY(child.waitForStarted(testutils::untilTestLimit));
        QByteArray output;
        if (blocker == "transfer")
            QTRY_COMPARE_WITH_TIMEOUT(server.requests("ver").size(), 1, testutils::untilTestLimit);
        else
            QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("blocked\n"),
                                     testutils::untilTestLimit);

        // The application quits while the step is blocked.
        QVERIFY(child.write("quit\n") == 5);
        QVERIFY(child.waitForBytesWritten(testutils::untilTestLimit));
        QVERIFY2(child.waitForFinished(testutils::untilTestLimit), "the process has not ended");
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == exitCode, qPrintable(errors.right(2000)));
        QVERIFY2(errors.contains(log), qPrintable(errors.right(2000)));
        // The service's destructor returned only when nothing of it was in use any more.
        output += child.readAllStandardOutput();
        QCOMPARE(output.contains("ended\n"), exitCode == 0);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (killedchild::isChild(argc, argv))
        return argc == 5 ? quitChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                     QString::fromLocal8Bit(argv[4]))
                         : 2;
    TstQuitDuringStep test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitduringstep.moc"
