// Runs the map screen's QML tests (mapscreen/formmap.qml) in a real Qt Quick engine, with the real data
// model on a fixture project, the map item types and a tile cache filled for the fixture. The file is
// not named tst_*.qml, so the runner of the other screens, which has no data model, leaves it alone.

#include "AppQml.h"
#include "ApplicationModel.h"
#include "GeneralMapCoords.h"
#include "TestUtils.h"
#include "VivIvodo.h"
#include "app/CachedTiles.h"
#include "app/MapFixture.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

class Setup : public QObject
{
    Q_OBJECT
public:
    ~Setup() override
    {
        setApplicationModel(nullptr);
        model.reset();
    }

public slots:
    void applicationAvailable()
    {
        testutils::useTemporaryHome(home.path());
        appqml::initResources();
        // The screens' own style and colours, from the controls configuration of the resources.
        qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
        model = std::make_unique<VivIvodo>("VINDO");
        const bool ready = model->openDb() && model->createDbStructure() &&
                           testutils::MapFixture::build(model.get()) &&
                           testutils::cacheFixtureTiles(1, 14, 19);
        if (!ready)
            qFatal("map screen tests: the fixture project could not be made");
        setApplicationModel(model.get());
        // No three-word look-up leaves the machine: the address refuses connections.
        kpx::GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:1");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        appqml::ContextObjects objects;
        objects.model = model.get();
        appqml::registerQml(engine, objects);
        // A fresh clone has no screenshot folder yet; the grabs must not fail for that.
        const QString screenshots = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
        QDir().mkpath(screenshots);
        engine->rootContext()->setContextProperty("screenshotDir", screenshots);
    }

private:
    QTemporaryDir home;
    std::unique_ptr<VivIvodo> model;
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    QVector<char*> args(argv, argv + argc);
    QByteArray input = QByteArray(QUICK_TEST_SOURCE_DIR) + "/formmap.qml";
    QByteArray inputFlag = "-input";
    args << inputFlag.data() << input.data();
    return quick_test_main_with_setup(args.size(), args.data(), "mapscreen", nullptr, &setup);
}

#include "tst_mapscreen.moc"
