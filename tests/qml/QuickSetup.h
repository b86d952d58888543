#pragma once
// The start of every Qt Quick Test executable: test locations, the application's resources and
// identity (for screens also a scratch home folder and the application's style), then what the
// executable prepares: its fixtures, the application's context objects the screens read (objects) and
// the test objects it hands to QML by name (testObjects), beside the bound of the tests' waits
// (untilTestLimit). KPX_QUICK_TEST_MAIN runs the QML tests of one file or folder with such a set-up.

#include "AppQml.h"
#include "ApplicationModel.h"
#include "DizEvents.h"
#include "DizServices.h"
#include "GeneralMapCoords.h"
#include "HttpClient.h"
#include "ScreenProcess.h"
#include "TestLimit.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QVector>
#include <QtQuickTest>
#include <memory>

namespace testutils {

class QuickSetup : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        // Plain components: test-mode locations and the default style are enough.
        Components,
        // Whole screens: a scratch HOME as well (they write to the downloads or pictures folders)
        // and the application's style.
        Screens,
    };

    explicit QuickSetup(Kind kind = Kind::Screens) : kind(kind) {}

    // After the executable's own members, which may still use the HTTP client library.
    ~QuickSetup() override
    {
        if (httpClientStarted)
            HttpClient::globalCleanup();
    }

public slots:
    void applicationAvailable()
    {
        if (kind == Kind::Components) {
            useTestLocations();
            QCoreApplication::setOrganizationName("morak");
            QCoreApplication::setApplicationName("vindo");
            appqml::initResources();
        } else {
            prepareScreenProcess(homeDir.path());
            // No three-word look-up leaves the machine: the address refuses connections.
            kpx::GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:1");
        }
        prepare();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        appqml::registerQml(engine, objects);
        // The bound of the QML tests' waits, as of the others (tryCompare and tryVerify wait 5 s when
        // given none).
        engine->rootContext()->setContextProperty("untilTestLimit", untilTestLimit);
        for (auto it = testObjects.cbegin(); it != testObjects.cend(); ++it)
            engine->rootContext()->setContextProperty(it.key(), it.value());
    }

    // The tests have run: the service goes before the executable's data model, and no map item reads
    // the model any more.
    void cleanupTestCase()
    {
        services.reset();
        events.reset();
        setApplicationModel(nullptr);
    }

protected:
    // Makes the fixtures and fills objects and testObjects; a failure here is fatal. The members it
    // makes are declared in the order it makes them, so that they go in the reverse order.
    virtual void prepare() {}

    // The data model of the screens and of the map items.
    void useModel(VivIvodo* model)
    {
        setApplicationModel(model);
        objects.model = model;
    }

    void useEvents()
    {
        events = std::make_unique<DizEvents>();
        objects.events = events.get();
    }

    // The synchronisation service on the model, with the event hub.
    void useServices(VivIvodo* model)
    {
        if (!events)
            useEvents();
        services = std::make_unique<DizServices>(model, events.get());
        objects.services = services.get();
    }

    void startHttpClient()
    {
        HttpClient::globalInit();
        httpClientStarted = true;
    }

    void expose(const QString& name, QObject* object)
    {
        testObjects.insert(name, QVariant::fromValue(object));
    }

    appqml::ContextObjects objects;
    QVariantMap testObjects;

private:
    Kind kind;
    QTemporaryDir homeDir;
    bool httpClientStarted = false;
    std::unique_ptr<DizEvents> events;
    std::unique_ptr<DizServices> services;
};

// Runs the QML tests in input (a file or a folder) under the name, with the set-up.
inline int quickTestMain(int argc, char** argv, const char* name, const QByteArray& input, QuickSetup& setup)
{
    QVector<char*> args(argv, argv + argc);
    QByteArray inputFlag = "-input";
    QByteArray inputPath = input;
    args << inputFlag.data() << inputPath.data();
    return quick_test_main_with_setup(args.size(), args.data(), name, nullptr, &setup);
}

} // namespace testutils

// The main function of a Qt Quick Test executable: the tests in input, under the name, with a set-up of
// the class SetupClass (made with no arguments).
#define KPX_QUICK_TEST_MAIN(name, input, SetupClass)                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        SetupClass setup;                                                                                    \
        return testutils::quickTestMain(argc, argv, name, input, setup);                                     \
    }
