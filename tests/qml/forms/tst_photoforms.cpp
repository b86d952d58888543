// Runs one photo screen's QML tests (the file FORMS_TEST_INPUT, chosen by the build) in a real Qt Quick
// engine, with the real data model on the forms' fixture project (see FormFixture.h), the event hub, and
// the synchronisation service talking to the test project server, which serves the photo files. The
// object "photoHelper" writes fixture pictures and makes the server answer a photo request with one.

#include "FormFixture.h"
#include "HttpClient.h"
#include "NamedPipe.h"
#include "TestServer.h"
#include "qml/QuickSetup.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

class PhotoHelper : public QObject
{
    Q_OBJECT
public:
    explicit PhotoHelper(testutils::TestServer* server) : server(server) {}

    // A JPEG picture of this size with this file name in a scratch folder of its own; its path.
    Q_INVOKABLE QString picture(const QString& fileName, int width, int height)
    {
        const QString folder = scratch.filePath(QString("pictures%1").arg(++folders));
        const QString path = folder + "/" + fileName;
        if (!QDir().mkpath(folder) || !jpeg(width, height).save(path, "JPG"))
            return QString();
        return path;
    }

    // A named pipe with this file name in a scratch folder of its own, where a photo's file is expected;
    // its path. A reader still waiting on it after a while is let go, so that the screens go on.
    Q_INVOKABLE QString pipe(const QString& fileName)
    {
        const QString folder = scratch.filePath(QString("pictures%1").arg(++folders));
        if (!QDir().mkpath(folder))
            return QString();
        pipes.push_back(std::make_unique<testutils::NamedPipe>(folder + "/" + fileName));
        return pipes.back()->isMade() ? pipes.back()->path() : QString();
    }

    // Removes the pipes; whether a reader was found waiting on one of them.
    Q_INVOKABLE bool removePipes()
    {
        bool waitedOn = false;
        for (const auto& pipe : pipes)
            waitedOn = waitedOn || pipe->wasWaitedOn();
        pipes.clear();
        return waitedOn;
    }

    // The file address of a path, as a file chooser gives it.
    Q_INVOKABLE QString fileUrl(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }

    // The local path of a file address, read by Qt itself.
    Q_INVOKABLE QString localPath(const QUrl& address) const { return address.toLocalFile(); }

    // The local path of a photo provider's address ("image://photo/" and the path percent-encoded);
    // empty for another address.
    Q_INVOKABLE QString providedPath(const QUrl& address) const
    {
        if (address.scheme() != "image" || address.host() != "photo")
            return QString();
        return QUrl::fromPercentEncoding(address.path(QUrl::FullyEncoded).mid(1).toUtf8());
    }

    Q_INVOKABLE bool exists(const QString& path) const { return QFileInfo::exists(path); }

    // The server answers the file request of this photo code with a JPEG of this size, or with all of
    // it but its end marker.
    Q_INVOKABLE void servePhoto(const QString& code, int width, int height, bool cut = false)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        jpeg(width, height).save(&buffer, "JPG");
        if (cut)
            bytes.chop(2);
        server->setReply(
            "getPhoto",
            QJsonObject{{"body_b64", QString::fromLatin1(bytes.toBase64())}, {"content_type", "image/jpeg"}},
            QJsonObject{{"code", code}});
    }

    // The file requests the server has seen since the last reset.
    Q_INVOKABLE int photoRequests() { return server->requests("getPhoto").size(); }

    Q_INVOKABLE void resetServer() { server->reset(); }

private:
    static QImage jpeg(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 110, 60));
        QPainter painter(&image);
        painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(230, 200, 40));
        return image;
    }

    testutils::TestServer* server;
    QTemporaryDir scratch;
    int folders = 0;
    std::vector<std::unique_ptr<testutils::NamedPipe>> pipes;
};

class Setup : public testutils::QuickSetup
{
protected:
    void prepare() override
    {
        // A desktop has a pictures folder; the fetched photos go there.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        startHttpClient();
        if (!server.start("server.json") || !server.trustForCurl(HttpClient::caBundleFile()))
            qFatal("photo screen tests: the test server could not be started");
        model = std::make_unique<FormModel>(server.address());
        fixture = std::make_unique<FormFixture>(model.get());
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") ||
            model->getSeed() != "ab" || !fixture->reset())
            qFatal("photo screen tests: the fixture project could not be made");
        helper = std::make_unique<PhotoHelper>(&server);
        useModel(model.get());
        useServices(model.get());
        expose("fixture", fixture.get());
        expose("photoHelper", helper.get());
    }

private:
    testutils::TestServer server;
    std::unique_ptr<FormModel> model;
    std::unique_ptr<FormFixture> fixture;
    std::unique_ptr<PhotoHelper> helper;
};

KPX_QUICK_TEST_MAIN(FORMS_TEST_NAME, FORMS_TEST_DIR "/" FORMS_TEST_INPUT, Setup)

#include "tst_photoforms.moc"
