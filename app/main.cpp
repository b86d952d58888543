// Entry point: builds the running system in a fixed order and tears it down in reverse.

#include "AppLog.h"
#include "AppQml.h"
#include "ApplicationModel.h"
#include "DataFolderLock.h"
#include "DizEvents.h"
#include "DizServices.h"
#include "FontAwesome.h"
#include "HttpClient.h"
#include "MessageHandler.h"
#include "QuitOnSignal.h"
#include "SampleServer.h"
#include "VivIvodo.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <memory>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(messageHandler);
    qCInfo(lcApp, "Startup");

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QStringLiteral("vindo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("morak.example"));
    QCoreApplication::setOrganizationName(QStringLiteral("morak"));

    int result = -1;
    {
        // Declared in creation order, so leaving the block destroys them in reverse.
        QGuiApplication app(argc, argv);
        // Without a display (the offscreen platform) there is no OpenGL to draw with: the screens are
        // drawn in software there, unless a renderer was chosen for the run.
        if ((app.platformName() == QLatin1String("offscreen") ||
             app.platformName() == QLatin1String("minimal")) &&
            qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // A stop request of the session before the event loop runs is served when it starts.
        QuitOnSignal quitOnSignal;
        // One process per data folder: a second start ends here, before anything touches the database.
        DataFolderLock folderLock(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        if (!folderLock.acquire())
            return 1;
        appqml::initResources();
        HttpClient::globalInit();
        {
#ifdef KPX_SAMPLE_SERVER
            // Only a build without a production server: the sample server that run.sh started.
            const QString sampleServer = sampleserver::addressFromEnvironment();
#else
            const QString sampleServer;
#endif
            auto model = std::make_unique<VivIvodo>(QStringLiteral("VINDO"), nullptr, sampleServer);
            auto events = std::make_unique<DizEvents>();
            auto services = std::make_unique<DizServices>(model.get(), events.get());
            // The service has copied the bundle into place: the Qt client trusts the same authorities.
            if (!sampleServer.isEmpty())
                sampleserver::trustBundleForQt(HttpClient::caBundleFile());

            if (model->openDb() && !model->createDbStructure())
                model->closeDb();

            auto engine = std::make_unique<QQmlApplicationEngine>();
            setApplicationModel(model.get());

            auto fonts = std::make_unique<FontAwesome>();
            fonts->registerFont(QStringLiteral(":/font-awesome-qml/fa-solid-900.ttf"));
            fonts->registerFont(QStringLiteral(":/font-awesome-qml/fa-regular-400.ttf"));
            fonts->registerFont(QStringLiteral(":/font-awesome-qml/fa-brands-400.ttf"));

            appqml::registerQml(engine.get(), {fonts.get(), model.get(), services.get(), events.get()});

            engine->load(QUrl(QStringLiteral("qrc:/main.qml")));
            if (!engine->rootObjects().isEmpty())
                result = app.exec();

            fonts.reset();
            engine.reset();
            services.reset();
            events.reset();
            model.reset();
        }
    }
    HttpClient::globalCleanup();
    return result;
}
