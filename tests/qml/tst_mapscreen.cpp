// Runs the map screen's QML tests (mapscreen/formmap.qml) in a real Qt Quick engine, with the real data
// model on a fixture project, the map item types and a tile cache filled for the fixture. The file is
// not named tst_*.qml, so the runner of the other screens, which has no data model, leaves it alone.

#include "VivIvodo.h"
#include "app/CachedTiles.h"
#include "app/MapFixture.h"
#include "qml/QuickSetup.h"

#include <QDir>
#include <memory>

class Setup : public testutils::QuickSetup
{
protected:
    void prepare() override
    {
        model = std::make_unique<VivIvodo>("VINDO");
        const bool ready = model->openDb() && model->createDbStructure() &&
                           testutils::MapFixture::build(model.get()) &&
                           testutils::cacheFixtureTiles(1, 14, 19);
        if (!ready)
            qFatal("map screen tests: the fixture project could not be made");
        useModel(model.get());
        // A fresh clone has no screenshot folder yet; the grabs must not fail for that.
        const QString screenshots = qEnvironmentVariable("KPX_BINARY_DIR") + "/screenshots";
        QDir().mkpath(screenshots);
        testObjects.insert("screenshotDir", screenshots);
    }

private:
    std::unique_ptr<VivIvodo> model;
};

KPX_QUICK_TEST_MAIN("mapscreen", QUICK_TEST_SOURCE_DIR "/formmap.qml", Setup)
