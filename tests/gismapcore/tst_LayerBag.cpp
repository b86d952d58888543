// Layers and the layer bag: groups, drawing order, exclusive base maps and the source counters.
#include "FeatureRaster.h"
#include "GisMapNotifications.h"
#include "KpxException.h"
#include "LayerBag.h"
#include "LayerRaster.h"
#include "LayerVector.h"
#include "SourceBag.h"
#include "TestUtils.h"

#include <geos/geom/GeometryFactory.h>

#include <QtTest>

namespace {

// Counts layersChanged calls. An owner can be handed to both a source bag and a layer bag, so an
// exact count shows that neither of them raised the notification at some other moment.
struct Owner : kpx::GisMapNotifications
{
    int layersChanges = 0;
    void layersChanged() override { ++layersChanges; }
};

// Runs f and turns the outcome into a string, so a test can compare the full message. The text is
// copied while the exception is still alive. An exception of another type is not caught here and
// goes on to the test runner.
QString thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const kpx::KpxException& e) {
        return QString::fromUtf8(e.what());
    }
    // A null string means nothing was thrown; it differs from any non-empty expected message, so a
    // missing error fails the comparison.
    return QString();
}

// Keeps the order of the given list, which lets the drawing order be compared as a plain list of
// names.
QStringList names(const QVector<kpx::Layer*>& layers)
{
    QStringList out;
    for (const kpx::Layer* l : layers)
        out << l->name;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own. The slots build their bags as locals, so no
// layers, sources or counters carry over from one to the next.
class TestLayerBag : public QObject
{
    Q_OBJECT

private:
    // Source bags get this as a raw pointer. As a member it outlives the bags, which are locals of
    // the slots.
    geos::geom::GeometryFactory::Ptr factory = geos::geom::GeometryFactory::create();

private slots:
    void groups()
    {
        Owner owner;
        kpx::LayerBag bag(&owner);
        QVector<kpx::LayerGroup*> groups;
        bag.groups(groups);
        QCOMPARE(groups.size(), 3);
        QStringList rows;
        for (const kpx::LayerGroup* g : groups)
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(g->name, g->title)
                        .arg(g->exclusive)
                        .arg(g->basemap)
                        .arg(g->order);
        // A fresh bag already has these three groups. They come out by name, not by drawing order:
        // the last column reads 0, 2, 1. Bools print as 1 or 0, so only basemap is exclusive.
        QCOMPARE(rows,
                 (QStringList{"basemap|Basemap|1|1|0", "overlay|Overlay|0|0|2", "vectormap|Map|0|0|1"}));

        QCOMPARE(thrown([&] { bag.createGroup("overlay"); }),
                 QStringLiteral("Error on kpx::LayerBag::createGroup: group overlay already exists"));
        // An unknown group name throws, whereas getLayer answers an unknown layer name with null.
        QCOMPARE(thrown([&] { bag.geGroup("labels"); }),
                 QStringLiteral("Error on kpx::LayerBag::geGroup: group labels does not exists"));
        kpx::LayerGroup* extra = bag.createGroup("extra");
        QCOMPARE(bag.geGroup("extra"), extra);
        QVERIFY(!extra->exclusive && !extra->basemap && extra->order == 0 && extra->title.isEmpty());
    }

    void creationErrors()
    {
        kpx::SourceBag sources(nullptr, factory.get());
        kpx::Source* osm = sources.createRasterSource("osm", true, nullptr);
        kpx::Source* nodes = sources.createSource("nodes", nullptr, 0);
        kpx::LayerBag bag(nullptr);
        QCOMPARE(
            thrown([&] { bag.createLayerRaster("n", nodes, "basemap"); }),
            QStringLiteral(
                "Error on kpx::LayerBag::createLayerRaster: only raster sources can create LayerRaster"));
        QCOMPARE(
            thrown([&] { bag.createLayerVector("o", osm, "vectormap"); }),
            QStringLiteral(
                "Error on kpx::LayerBag::createLayerVector: only non raster sources can create LayerVector"));
        bag.createLayerVector("nodes", nodes, "vectormap");
        // Layer names are unique across the whole bag: another group does not make "nodes" free
        // again, and neither does the other kind of layer tried next.
        QCOMPARE(thrown([&] { bag.createLayerVector("nodes", nodes, "overlay"); }),
                 QStringLiteral("Error on kpx::LayerBag::createLayerVector: layer nodes already exists"));
        QCOMPARE(thrown([&] { bag.createLayerRaster("nodes", osm, "basemap"); }),
                 QStringLiteral("Error on kpx::LayerBag::createLayerRaster: layer nodes already exists"));
        QCOMPARE(thrown([&] { bag.createLayerVector("x", nodes, "nowhere"); }),
                 QStringLiteral("Error on kpx::LayerBag::geGroup: group nowhere does not exists"));
        QCOMPARE(nodes->users(), 1); // failed creations counted nobody
        QCOMPARE(nodes->layers().size(), 1);
    }

    void drawingOrder()
    {
        kpx::SourceBag sources(nullptr, factory.get());
        kpx::Source* nodes = sources.createSource("nodes", nullptr, 0);
        kpx::Source* osm = sources.createRasterSource("osm", true, nullptr);
        kpx::Source* ortho = sources.createRasterSource("ortho", false, nullptr);
        kpx::LayerBag bag(nullptr);
        // Names chosen against the expected order, so the name order cannot produce it by chance.
        bag.createLayerVector("a_vector_map", nodes, "vectormap");
        bag.createLayerVector("b_overlay", nodes, "overlay");
        bag.createLayerVector("c_vector_in_basemap", nodes, "basemap");
        bag.createLayerRaster("d_osm", osm, "basemap");
        bag.createLayerRaster("e_raster_in_map", ortho, "vectormap");
        bag.createLayerVector("f_older_is_lower", nodes, "vectormap");
        bag.createLayerVector("g_default_group", nodes, "");
        // Lowest layer first. Groups follow their order value, so vectormap (1) comes before
        // overlay (2). Inside a group rasters go below vectors: e_raster_in_map precedes
        // a_vector_map although it was created later. Between equals the older is lower, which
        // puts a_vector_map before f_older_is_lower.
        QCOMPARE(names(bag.orderedLayers()),
                 (QStringList{"d_osm", "c_vector_in_basemap", "g_default_group", "e_raster_in_map",
                              "a_vector_map", "f_older_is_lower", "b_overlay"}));
        kpx::Layer* def = bag.getLayer("g_default_group");
        QCOMPARE(def->group(), bag.defaultGroup());
        QVERIFY(def->group()->name.isEmpty() && !def->group()->exclusive && !def->group()->basemap);
        QCOMPARE(def->priority(), 1000);
        QCOMPARE(bag.getLayer("d_osm")->priority(), 0);
        QCOMPARE(bag.getLayer("d_osm")->kind, int(kpx::Layer::KindRaster));
        // Insertion numbers start at 1, not 0.
        QCOMPARE(bag.getLayer("a_vector_map")->insertionOrder(), 1);
        QVERIFY(!bag.getLayer("missing"));

        QVector<kpx::Layer*> map;
        // Gives the group's layers in the same relative order as orderedLayers, not in order of
        // creation, which would put a_vector_map first.
        bag.layersOfGroup(bag.geGroup("vectormap"), map);
        QCOMPARE(names(map), (QStringList{"e_raster_in_map", "a_vector_map", "f_older_is_lower"}));

        // The cast is unchecked; it holds because this name was created with createLayerVector
        // above.
        auto* vector = static_cast<kpx::LayerVector*>(bag.getLayer("a_vector_map"));
        QCOMPARE(vector->selectedStyle.pen.color(), QColor(Qt::yellow));
        QCOMPARE(vector->style.pen.color(), QColor(Qt::blue));
    }

    void exclusiveBaseMaps()
    {
        Owner owner;
        kpx::SourceBag sources(&owner, factory.get());
        kpx::Source* osm = sources.createRasterSource("osm", true, nullptr);
        kpx::Source* bing = sources.createRasterSource("bing", true, nullptr);
        kpx::LayerBag bag(&owner);
        kpx::Layer* osmLayer = bag.createLayerRaster("OpenStreetMap", osm, "basemap");
        kpx::Layer* bingLayer = bag.createLayerRaster("Bing", bing, "basemap");
        // The group is exclusive, so the first layer created in it is shown and the second starts
        // hidden, with no count on its source.
        QVERIFY(osmLayer->isVisible());
        QVERIFY(!bingLayer->isVisible());
        QCOMPARE(osm->basemapUsers(), 1);
        QCOMPARE(bing->basemapUsers(), 0);

        // Bing is never queued while hidden.
        const geos::geom::Envelope view(0, 100, 0, 100);
        sources.requestLoad(view, 15);
        QCOMPARE(sources.queuedCount(), 1);
        kpx::LoadRequest r = sources.takeRequest();
        QCOMPARE(r.source, osm);
        // Completes a load by hand: a tile, a result stored under the source's current generation,
        // then the unlock. Without this content the checks after the switch would hold even if
        // nothing were dropped.
        osm->addFeature(osm->createFeatureRaster(geos::geom::Envelope(0, 1, 0, 1), 0));
        osm->storeLoadResult(true, view, osm->loadGeneration());
        sources.unlockSource(osm);

        // Showing one layer of an exclusive group hides the other. That takes the osm count from 1
        // to 0, and the source then loses its tile and its loaded state.
        bag.setLayerVisible(bingLayer, true);
        QVERIFY(!osmLayer->isVisible());
        QVERIFY(bingLayer->isVisible());
        QCOMPARE(osm->countFeatures(), 0);
        QVERIFY(!osm->isLoaded());
        QCOMPARE(bing->basemapUsers(), 1);

        // Showing the visible base map again passes its count through 0: its tiles are dropped.
        bing->addFeature(bing->createFeatureRaster(geos::geom::Envelope(0, 1, 0, 1), 0));
        bing->setLoaded(true);
        bag.setLayerVisible(bingLayer, true);
        QCOMPARE(bing->basemapUsers(), 1);
        QCOMPARE(bing->countFeatures(), 0);
        QVERIFY(!bing->isLoaded());

        bag.refresh();
        // Exactly one: creating layers and switching visibility did not notify the owner, the
        // refresh did.
        QCOMPARE(owner.layersChanges, 1);
    }

    void visibilityCounts()
    {
        kpx::SourceBag sources(nullptr, factory.get());
        kpx::Source* nodes = sources.createSource("nodes", nullptr, 0);
        kpx::LayerBag bag(nullptr);
        kpx::Layer* a = bag.createLayerVector("a", nodes, "vectormap");
        bag.createLayerVector("b", nodes, "overlay");
        QCOMPARE(nodes->userCount(), 2);
        // Setting the state a layer already has must not count again. The count runs 2, 2, 1, 1,
        // 0; a repeated hide that subtracted once more would reach 0 while b is still visible.
        a->setVisible(true);
        QCOMPARE(nodes->userCount(), 2);
        bag.setLayerVisible(a, false);
        QCOMPARE(nodes->userCount(), 1);
        a->setVisible(false);
        QCOMPARE(nodes->userCount(), 1);
        bag.setLayerVisible(bag.getLayer("b"), false);
        QCOMPARE(nodes->userCount(), 0);
    }

    void refreshSortsWhenDirty()
    {
        Owner owner;
        kpx::SourceBag sources(nullptr, factory.get());
        kpx::Source* nodes = sources.createSource("nodes", nullptr, 0);
        kpx::LayerBag bag(&owner);
        bag.createLayerVector("a", nodes, "overlay");
        kpx::Layer* b = bag.createLayerVector("b", nodes, "vectormap");
        QCOMPARE(names(bag.orderedLayers()), (QStringList{"b", "a"}));
        b->group()->order = 5; // moved after creation: takes effect at the next refresh of a dirty bag
        bag.refresh();
        // The bag was clean, so this refresh kept the old sorting even though vectormap (5) now
        // ranks above overlay (2).
        QCOMPARE(names(bag.orderedLayers()), (QStringList{"b", "a"}));
        bag.markDirty();
        bag.refresh();
        QCOMPARE(names(bag.orderedLayers()), (QStringList{"a", "b"}));
        // Both refreshes notified the owner, including the one that sorted nothing.
        QCOMPARE(owner.layersChanges, 2);
    }

    void destructionReleasesSources()
    {
        kpx::SourceBag sources(nullptr, factory.get());
        kpx::Source* nodes = sources.createSource("nodes", nullptr, 0);
        {
            // Declared after the source bag, and here in an inner scope, so the layers go first
            // and can still sign off from living sources.
            kpx::LayerBag bag(nullptr);
            bag.createLayerVector("a", nodes, "vectormap");
            kpx::Layer* hidden = bag.createLayerVector("b", nodes, "vectormap");
            hidden->setVisible(false);
            // Hiding drops a layer's user count but not its registration with the source.
            QCOMPARE(nodes->layers().size(), 2);
        }
        QCOMPARE(nodes->layers().size(), 0);
        // The visible layer gave back its one count; the hidden one had none left, and subtracting
        // again would have gone below 0.
        QCOMPARE(nodes->userCount(), 0);
    }
};

QTEST_MAIN(TestLayerBag)
#include "tst_LayerBag.moc"
