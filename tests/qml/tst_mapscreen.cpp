// Runs the map screen's QML tests (mapscreen/formmap.qml) in a real Qt Quick engine, with the real data
// model on a fixture project, the map item types and a tile cache filled for the fixture. The file is
// not named tst_*.qml, so the runner of the other screens, which has no data model, leaves it alone.

#include "FeatureRaster.h"
#include "GisMap.h"
#include "Layer.h"
#include "LayerBag.h"
#include "Source.h"
#include "VivIvodo.h"
#include "app/CachedTiles.h"
#include "app/MapFixture.h"
#include "qml/QuickSetup.h"

#include <QDir>
#include <QPair>
#include <QVector>
#include <memory>

// Whether a map item shows the fixture whole, as the screenshots want it: the nodes, the segments and the
// base map loaded for the view, every tile the cache holds with its picture, and each layer drawn since
// its last change.
class MapShown : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool shown(QObject* item)
    {
        auto* map = qobject_cast<kpx::GisMap*>(item);
        if (!map)
            return false;
        for (const char* name : {"nodes", "routes", "osm"}) {
            kpx::Layer* layer = map->layerBag().getLayer(name);
            if (!layer)
                return false;
            kpx::Source* source = layer->source();
            QVector<QPair<int, kpx::TileKey>> waiting; // raster and key of each tile without a picture
            {
                kpx::SourceLocker locker(source);
                if (!source->isLoaded() || source->countFeatures() == 0 ||
                    layer->drawnRevision() != source->revision())
                    return false;
                QVector<int> ids;
                if (source->isRaster())
                    source->search(geos::geom::Envelope(-1e9, 1e9, -1e9, 1e9), ids, nullptr);
                for (int id : qAsConst(ids)) {
                    const kpx::FeatureRaster* tile = source->getFeatureRasterById(id);
                    if (tile && !tile->isLoaded())
                        waiting.append({tile->rasterId(), tile->tileKey()});
                }
            }
            // A tile without a picture is complete only when the cache has none for it.
            for (const auto& tile : qAsConst(waiting)) {
                int cached = 0;
                const kpx::TileKey& key = tile.second;
                if (map->rasterModel().getTileId(tile.first, key.x, key.y, key.zoom, cached) && cached != 0)
                    return false;
            }
        }
        return true;
    }
};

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
        expose("mapShown", &mapShown);
    }

private:
    std::unique_ptr<VivIvodo> model;
    MapShown mapShown;
};

KPX_QUICK_TEST_MAIN("mapscreen", QUICK_TEST_SOURCE_DIR "/formmap.qml", Setup)

#include "tst_mapscreen.moc"
