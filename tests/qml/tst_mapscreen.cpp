// Runs the map screen's QML tests (mapscreen/formmap.qml) in a real Qt Quick engine, with the real data
// model on a fixture project, the map item types and a tile cache filled for the fixture. The file is
// not named tst_*.qml, so the runner of the other screens, which has no data model, leaves it alone.

#include "ApplicationModel.h"
#include "GeneralMapCoords.h"
#include "VivIvodo.h"
#include "app/CachedTiles.h"
#include "app/MapFixture.h"
#include "qml/QuickSetup.h"

#include <QDir>
#include <memory>

class Setup : public testutils::QuickSetup
{
public:
    ~Setup() override
    {
        setApplicationModel(nullptr);
        model.reset();
    }

protected:
    void prepare() override
    {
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

    appqml::ContextObjects contextObjects() override
    {
        appqml::ContextObjects objects;
        objects.model = model.get();
        return objects;
    }

    void exposeTo(QQmlContext* context) override
    {
        // A fresh clone has no screenshot folder yet; the grabs must not fail for that.
        const QString screenshots = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
        QDir().mkpath(screenshots);
        context->setContextProperty("screenshotDir", screenshots);
    }

private:
    std::unique_ptr<VivIvodo> model;
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return testutils::quickTestMain(argc, argv, "mapscreen", QUICK_TEST_SOURCE_DIR "/formmap.qml", setup);
}
