// Runs the statistics and export screens' QML tests (statistics/statscreens.qml) in a real Qt Quick
// engine, with the real data model on the export fixture project, the event hub, and the
// synchronisation service talking to the test project server. A small helper object lets the QML
// tests look at the files the exports write, change the data and choose the server's report reply.
// The file is not named tst_*.qml, so the runner of the other screens leaves it alone.

#include "HttpClient.h"
#include "TestServer.h"
#include "VivIvodo.h"
#include "export/model/ExportFixture.h"
#include "qml/QuickSetup.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <memory>

class StatsModel : public VivIvodo
{
public:
    explicit StatsModel(const QString& server) : VivIvodo("VINDO", nullptr, server) {}

    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }
};

// What the QML tests may ask of the test process.
class StatsHelper : public QObject
{
    Q_OBJECT
public:
    StatsHelper(StatsModel* model, testutils::TestServer* server) : model(model), server(server) {}

    // A new empty folder.
    Q_INVOKABLE QString newFolder()
    {
        const QString path = folders.filePath(QString("out%1").arg(++count));
        QDir().mkpath(path);
        return path;
    }
    // Every entry under the folder, relative to it, sorted.
    Q_INVOKABLE QStringList files(const QString& folder) const
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(folder).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }
    Q_INVOKABLE bool removeFolder(const QString& folder) { return QDir(folder).removeRecursively(); }
    Q_INVOKABLE bool writeFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    Q_INVOKABLE QString readFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Q_INVOKABLE QString fileUrl(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }
    Q_INVOKABLE bool exec(const QString& sql) { return model->exec(sql); }
    // Every record as the server's copy: nothing waits for upload.
    Q_INVOKABLE bool clearPending()
    {
        bool ok = true;
        for (const char* table : {"nodes", "segments", "segment_details", "node_photos", "segment_photos"})
            ok = model->exec(QString("update %1 set id_master=1").arg(table)) && ok;
        return model->exec("update node_photos set bin_sent=1") &&
               model->exec("update segment_photos set bin_sent=1") &&
               model->exec("update net_reference set has_updates=0") && ok;
    }
    Q_INVOKABLE void reportFails()
    {
        server->setReply("report", QJsonObject{{"status", 500}, {"body", "error"}});
    }
    Q_INVOKABLE void reportServes(const QString& json)
    {
        server->setJson("report", QJsonDocument::fromJson(json.toUtf8()).object());
    }
    Q_INVOKABLE void resetServer() { server->reset(); }
    // A picture file of the device's, outside the export folders; its path.
    Q_INVOKABLE QString writePhoto(const QString& name)
    {
        const QString path = folders.filePath(name + ".jpg");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg(name)) < 0)
            return QString();
        return path;
    }
    // The server answers the photo's download with a picture; the folder fetched photos go to exists.
    Q_INVOKABLE void servePhoto(const QString& code)
    {
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        server->setReply("getPhoto", QJsonObject{{"body_b64", QString::fromLatin1(jpeg(code).toBase64())}},
                         QJsonObject{{"code", code}});
    }

private:
    // A whole picture whose bytes differ by the name.
    static QByteArray jpeg(const QString& name)
    {
        return testutils::jpeg(200 + name.size(), name.at(0).toLatin1());
    }

    StatsModel* model;
    testutils::TestServer* server;
    QTemporaryDir folders;
    int count = 0;
};

class Setup : public testutils::QuickSetup
{
protected:
    void prepare() override
    {
        startHttpClient();
        if (!server.start("server.json") || !server.trustForCurl(HttpClient::caBundleFile()))
            qFatal("statistics screen tests: the test server could not be started");
        server.trustForQt();
        model = std::make_unique<StatsModel>(server.address());
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") ||
            !exportfixture::fill(*model))
            qFatal("statistics screen tests: the fixture project could not be made");
        useServices(model.get());
        helper = std::make_unique<StatsHelper>(model.get(), &server);
        // The screens read the data model as a context object only; no map item needs it.
        objects.model = model.get();
        expose("testHelper", helper.get());
    }

private:
    testutils::TestServer server;
    std::unique_ptr<StatsModel> model;
    std::unique_ptr<StatsHelper> helper;
};

KPX_QUICK_TEST_MAIN("statscreens", QUICK_TEST_SOURCE_DIR "/statscreens.qml", Setup)

#include "tst_statscreens.moc"
