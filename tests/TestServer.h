#pragma once
// Starts and drives the test project server (tests/server/project_server.py): HTTPS on 127.0.0.1
// with a certificate authority made for the run, replies from a fixture file, every request recorded;
// it keeps each project's records as the clients upload them and the tests change them. Every wait for
// the server lasts until it answers or ends: the test's own limit bounds it.

#include "TestLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

namespace testutils {

class TestServer
{
public:
    // The API account of the server's fixtures.
    static constexpr const char* apiUser = "ignvcQVP";
    static constexpr const char* apiPassword = "qvt418_rp";

    TestServer() = default;
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer() { stop(); }

    // A fixture path relative to tests/server/fixtures, or an absolute path.
    bool start(const QString& fixture)
    {
        stop();
        const QString source = qEnvironmentVariable("KPX_SOURCE_DIR");
        const QString script = source + "/tests/server/project_server.py";
        if (source.isEmpty() || !QFile::exists(script)) {
            qWarning() << "TestServer: server script not found; is KPX_SOURCE_DIR set?";
            return false;
        }
        const QString fixturePath = fixtureFile(fixture);
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.setReadChannel(QProcess::StandardOutput);
        proc.start(KPX_PYTHON, {script, "--fixture", fixturePath, "--workdir", work.path()});
        if (!proc.waitForStarted(untilTestLimit))
            return false;
        const QByteArray line = readLine();
        if (!line.startsWith("READY ")) {
            qWarning() << "TestServer: did not start:" << line << proc.readAllStandardError();
            return false;
        }
        serverPort = line.mid(6).trimmed().toInt();
        return serverPort > 0;
    }

    void stop()
    {
        if (proc.state() == QProcess::NotRunning)
            return;
        // A grace before the kill, and a wait for the killed server: what the test asked of it is done,
        // and a server that ends slowly changes nothing of the outcome.
        proc.closeWriteChannel();
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }

    int port() const { return serverPort; }
    // "https://127.0.0.1:<port>"; with host "localhost" the same server under another host name.
    QString address(const QString& host = "127.0.0.1") const
    {
        return QString("https://%1:%2").arg(host).arg(serverPort);
    }
    QString caFile() const { return work.filePath("ca.pem"); }
    QByteArray caPem() const
    {
        QFile f(caFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every request since the start or the last clear, oldest first.
    QJsonArray requests() { return command(QJsonObject{{"cmd", "requests"}}).value("requests").toArray(); }
    // The recorded requests of one endpoint ("ver", "getDeco", ...) or of one plain path.
    QJsonArray requests(const QString& endpoint)
    {
        QJsonArray out;
        for (const QJsonValue v : requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("endpoint").toString() == endpoint || r.value("path").toString() == endpoint)
                out.append(r);
        }
        return out;
    }
    // "/path?query" of each recorded request, in order.
    QStringList addresses()
    {
        QStringList out;
        for (const QJsonValue v : requests()) {
            const QJsonObject r = v.toObject();
            const QString q = r.value("query").toString();
            out << r.value("path").toString() + (q.isEmpty() ? QString() : "?" + q);
        }
        return out;
    }
    // The exact bytes a recorded request carried.
    static QByteArray bodyOf(const QJsonObject& request)
    {
        return QByteArray::fromBase64(request.value("body_b64").toString().toLatin1());
    }
    void clear() { command(QJsonObject{{"cmd", "clear"}}); }
    void reset() { command(QJsonObject{{"cmd", "reset"}}); }
    // Serves a generated project of this size as project pkid until the next reset (see
    // project_records.py); making a large one takes a while.
    bool generateProject(int pkid, int nodes, int segments, int details)
    {
        const QJsonObject cmd{{"cmd", "generate"},
                              {"pkid", pkid},
                              {"nodes", nodes},
                              {"segments", segments},
                              {"details", details}};
        return command(cmd).value("ok").toBool();
    }

    // Changes a row of a project on the server between two synchronisations (see change_sets.py):
    // the members, in the download form, are written over the row of that code (null removes one),
    // or make a new row. what is "nodes", "routes", "route_details", "node_photos" or
    // "segment_photos". Answers {"ok": true, "pkid": server id, "dt_master": its new master time}.
    QJsonObject changeRow(int pkid, const QString& what, const QString& code, const QJsonObject& row)
    {
        return command(
            QJsonObject{{"cmd", "change"}, {"pkid", pkid}, {"what", what}, {"code", code}, {"row", row}});
    }
    // Deletes a node ("nodes") or a segment ("routes" or "route_details") on the server as an
    // uploaded deletion does: the row stays, with "src" 3, and comes with the next download.
    QJsonObject deleteRow(int pkid, const QString& what, const QString& code)
    {
        return command(
            QJsonObject{{"cmd", "change"}, {"pkid", pkid}, {"what", what}, {"code", code}, {"delete", true}});
    }
    // The server's time, as its syncTime endpoint answers it now ("yyyyMMddHHmmss").
    QString clock() { return command(QJsonObject{{"cmd", "clock"}}).value("now").toString(); }

    // Answers the endpoint (or plain path) with this reply from now on; see the server script for
    // the reply's members. times < 0: always.
    void setReply(const QString& endpoint, const QJsonObject& reply, const QJsonObject& match = {},
                  int times = -1)
    {
        QJsonObject cmd{{"cmd", "reply"}, {"endpoint", endpoint}, {"reply", reply}, {"match", match}};
        if (times >= 0)
            cmd.insert("times", times);
        command(cmd);
    }
    void setJson(const QString& endpoint, const QJsonObject& json, const QJsonObject& match = {})
    {
        setReply(endpoint, QJsonObject{{"json", json}}, match);
    }

    // The listeners beside the HTTPS server (tests/server/hostile_replies.py): "plain" serves the
    // same replies over plain HTTP, "mute" accepts connections and never sends a byte.
    int listenerPort(const QString& name)
    {
        return command(QJsonObject{{"cmd", "ports"}}).value(name).toInt();
    }

    // Makes both HTTP clients of this process trust the server's authority: the libcurl client reads
    // the bundle file in the application data folder, the Qt client the default TLS configuration.
    bool trustForCurl(const QString& bundlePath) const
    {
        QDir().mkpath(QFileInfo(bundlePath).absolutePath());
        QFile f(bundlePath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(caPem()) > 0;
    }
    void trustForQt() const
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromData(caPem(), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(conf);
    }

private:
    static QString fixtureFile(const QString& fixture)
    {
        return QDir::isAbsolutePath(fixture)
                   ? fixture
                   : qEnvironmentVariable("KPX_SOURCE_DIR") + "/tests/server/fixtures/" + fixture;
    }

    QJsonObject command(const QJsonObject& cmd)
    {
        proc.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
        proc.waitForBytesWritten(untilTestLimit);
        const QByteArray line = readLine();
        const QJsonObject answer = QJsonDocument::fromJson(line).object();
        if (answer.contains("error") || answer.isEmpty())
            qWarning() << "TestServer: command failed:" << cmd << line;
        return answer;
    }

    // A whole line, or nothing once the server has ended.
    QByteArray readLine()
    {
        while (!proc.canReadLine()) {
            if (!proc.waitForReadyRead(untilTestLimit))
                return {};
        }
        return proc.readLine();
    }

    QProcess proc;
    QTemporaryDir work;
    int serverPort = 0;
};

} // namespace testutils
