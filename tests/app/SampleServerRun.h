#pragma once
// Starts the sample server (tests/server/sample_project.py) as scripts/run.sh does: the sample project on
// 127.0.0.1 with a certificate signed by this build's sample authority, the sample user and password
// kept beside its work folder. It stops when this object goes. Every wait for the server lasts until it
// answers or ends: the test's own limit bounds it.

#include "HttpClient.h"
#include "TestLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace testutils {

// The sample server is trusted through the build's whole bundle. Under the sanitizers every allocation
// is traced, and a new TLS connection spends seconds loading that bundle; on a busy machine more than
// the few seconds a screen's request may take to connect. Here each request gets a minute for that.
inline void allowSlowConnections(HttpClient& http)
{
    http.setTimeouts(HttpClient::Timing::Short, {60000, 120000});
    http.setTimeouts(HttpClient::Timing::Long, {60000, http.timeouts(HttpClient::Timing::Long).totalMs});
}

class SampleServerRun
{
public:
    SampleServerRun() = default;
    SampleServerRun(const SampleServerRun&) = delete;
    SampleServerRun& operator=(const SampleServerRun&) = delete;
    ~SampleServerRun()
    {
        if (proc.state() == QProcess::NotRunning)
            return;
        // The server stops when its standard input closes, as at the end of run.sh. A grace before the
        // kill, and a wait for the killed server: the test is done with it.
        proc.closeWriteChannel();
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }

    // authority: the folder of the build's sample authority.
    bool start(const QString& authority)
    {
        const QString script = qEnvironmentVariable("KPX_SOURCE_DIR") + "/tests/server/sample_project.py";
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.setReadChannel(QProcess::StandardOutput);
        proc.start(KPX_PYTHON, {script, "serve", "--ca", authority, "--workdir", work.filePath("run")});
        if (!proc.waitForStarted(testutils::untilTestLimit))
            return false;
        const QByteArray line = readLine();
        if (!line.startsWith("READY ")) {
            qWarning() << "sample server did not start:" << line << proc.readAllStandardError();
            return false;
        }
        serverPort = line.mid(6).trimmed().toInt();
        QFile f(work.filePath("account.json"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject account = QJsonDocument::fromJson(f.readAll()).object();
        user = account.value("user").toString();
        password = account.value("password").toString();
        return serverPort > 0 && !user.isEmpty() && !password.isEmpty();
    }

    QString address() const { return QString("https://127.0.0.1:%1").arg(serverPort); }
    // What the server printed for the person who started it.
    QByteArray printed() { return proc.readAllStandardError(); }
    // The fixture the server made and serves.
    QJsonObject fixture() const
    {
        QFile f(work.filePath("run/sample.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

    // The requests the server answered, oldest first (its "requests" command).
    QJsonArray requests()
    {
        proc.write("{\"cmd\": \"requests\"}\n");
        return QJsonDocument::fromJson(readLine()).object().value("requests").toArray();
    }

    QString user;
    QString password;

private:
    // A whole line, or nothing once the server has ended.
    QByteArray readLine()
    {
        while (!proc.canReadLine()) {
            if (!proc.waitForReadyRead(testutils::untilTestLimit))
                return {};
        }
        return proc.readLine();
    }

    QProcess proc;
    QTemporaryDir work;
    int serverPort = 0;
};

} // namespace testutils
