/*
 * Builds the map of a survey project on top of the generic map item: a GPS overlay, vector layers
 * filled from the project database by worker threads, and raster base maps. setupMap creates the
 * sources and layers in drawing order and ties the loaded ones to VivIvodo load methods through a
 * wrapper that turns exceptions and error texts into a plain failure. Style functions look up each
 * feature's theme value in the model's ThemeStore. Selection changes on attached sources reach
 * onFeaturePicked, which runs on the GUI thread, updates the model and puts the description in the
 * scale bar. Source settings are read and written under the source's lock.
 */
#include "GeneralMap.h"

#include "AppLog.h"
#include "ApplicationModel.h"
#include "Feature.h"
#include "LayerRaster.h"
#include "LayerVector.h"
#include "Source.h"
#include "ThemeStore.h"
#include "VivIvodo.h"
#include "WorkDbContext.h"

#include <QMetaObject>
#include <QThread>
#include <atomic>

namespace kpx {

namespace {

// Each map item gets its own worker connection names, so that two items (or a new one built while an
// old one is still going) never share or replace a connection.
std::atomic<int> g_mapItems{0};

const char kGpsStyle[] =
    R"({"brush":{"color":{"b":192,"g":192,"r":192},"style":1},"pen":{"color":{"b":255,"g":0,"r":0},"style":1},"point_size":10})";

// GEOS geometry type ids of the sources.
constexpr int kPoint = 0;
constexpr int kLineString = 1;
// The jump from 1 to 5 follows GEOS's own numbering, where 2, 3 and 4 are linear ring, polygon and
// multipoint.
constexpr int kMultiLineString = 5;
constexpr int kMultiPolygon = 6;

// The style of a feature's "theme" value in one theme map; null (the layer's own style) when the value
// has no entry.
const VectorStyle* themeStyle(const QMap<int, ThemeEntry>& entries, const Source* source,
                              const Feature* feature)
{
    if (!feature || !source)
        return nullptr;
    // Looked up by name because the position differs between sources: "theme" comes first in
    // "theme,notes" but second in the photo sources' "code,theme".
    const int at = source->attributeDescriptor.indexOf(QStringLiteral("theme"));
    // Covers both a source without the column and a feature that carries fewer values than its
    // descriptor lists.
    if (at < 0 || at >= feature->values.size())
        return nullptr;
    // An unconvertible value also yields 0, so without the flag it would wrongly take the style of
    // an entry with key 0.
    bool ok = false;
    const int value = feature->values.at(at).toInt(&ok);
    if (!ok)
        return nullptr;
    const auto it = entries.constFind(value);
    // The result points into the entry map and is not a copy, so it must not be kept after that
    // entry is removed or the map replaced.
    return it == entries.constEnd() ? nullptr : &it.value().style;
}

QPen coloredPen(const QColor& color, int width)
{
    QPen pen(color);
    pen.setWidth(width);
    return pen;
}

} // namespace

// The atomic pre-increment gives the first item the prefix WORK_1_ and the next WORK_2_.
// createWorkerContext appends the worker index, so index 2 of the first item is named WORK_1_2.
GeneralMap::GeneralMap(QQuickItem* parent)
    : GisMap(parent), m_connectionPrefix(QStringLiteral("WORK_%1_").arg(++g_mapItems))
{
}

// Stopping must happen in this destructor, because the members the workers rely on are destroyed
// before the base class destructor runs.
GeneralMap::~GeneralMap()
{
    // The workers call back into this item. They ended when it left its window or its deletion
    // arrived; an item deleted directly still has them.
    stopLoadWorkers();
}

// Within each block the order matters: a descriptor has to be created before its column positions
// are looked up for the theme store, and a style has to be complete before it is copied to the
// selected style.
void GeneralMap::setupMap()
{
    guarded("kpx::GeneralMap::setupMap", [this] {
        VivIvodo* model = applicationModel();
        if (!model) {
            qCWarning(lcApp) << "kpx::GeneralMap::setupMap"
                             << "no data model: the survey layers are not created";
            return;
        }

        // 1. View: the saved one, else centred on the first feature indexed (a node, else a segment,
        // else an area) at the default zoom.
        const QString saved = model->getMetadata(QStringLiteral("initial_view"));
        if (!saved.isEmpty()) {
            m_view.fromJson(saved);
        } else {
            const QPointF centre = model->getInitialCenter();
            m_view.setCenter(centre.x(), centre.y());
        }

        // 2. Interaction and workers.
        setClickMode(ClickSelect, EditLineString);
        setSelectionMode(SelectionSingle);
        // Each worker index gets its own context and connection name, so this number also bounds
        // the database connections this item's workers use.
        setLoadWorkers(3);

        ThemeStore& themes = model->themeStore;

        // 3. and 4. Sources and layers, in drawing order, and their themes.
        m_gpsSource = createSurveySource(QStringLiteral("gps"), kPoint, nullptr, 0, 0);
        m_gpsLayer = createSurveyLayer(m_gpsSource, QStringLiteral("Posizione GPS"), QString(), true, 0);
        m_gpsLayer->setOverlay(true);
        m_gpsLayer->style.fromJson(QString::fromLatin1(kGpsStyle));

        // Parcels are not passed to attachSelection, so picking one updates neither the model's
        // selection nor the scale bar texts.
        m_parcelsSource = createSurveySource(
            QStringLiteral("parcels"), kMultiPolygon,
            [](VivIvodo* m, WorkerThreadContextBase* c, Source* s, const geos::geom::Envelope& e,
               QString& err) { return m->loadParcels(c, s, e, err); },
            2, 0);
        m_parcelsLayer =
            createSurveyLayer(m_parcelsSource, QStringLiteral("Particelle"), QString(), false, 0);
        m_parcelsLayer->style.pen = coloredPen(Qt::black, 1);
        // Starting from a copy keeps the two looks alike except for the changes made next. Later
        // edits to style do not carry over to selectedStyle.
        m_parcelsLayer->selectedStyle = m_parcelsLayer->style;
        m_parcelsLayer->selectedStyle.pen.setWidth(2);
        // An alpha of 150 out of 255 is about 59 percent opaque, so what lies beneath a selected
        // parcel stays visible.
        m_parcelsLayer->selectedStyle.brush = QBrush(QColor(255, 255, 0, 150), Qt::SolidPattern);

        // The last argument is the source's minimum zoom. The layer below gets the same 16, and
        // the two should be changed together so that loading and drawing keep one threshold.
        m_pniPlanimetriaSource = createSurveySource(
            QStringLiteral("pni_planimetria"), kMultiLineString,
            [](VivIvodo* m, WorkerThreadContextBase* c, Source* s, const geos::geom::Envelope& e,
               QString& err) { return m->loadPniPlanimetria(c, s, e, err); },
            2, 16);
        attachSelection(m_pniPlanimetriaSource);
        m_pniPlanimetriaLayer = createSurveyLayer(m_pniPlanimetriaSource, QString(), QString(), false, 16);
        m_pniPlanimetriaLayer->style.pen = coloredPen(QColor(150, 150, 150), 1);
        m_pniPlanimetriaLayer->selectedStyle = m_pniPlanimetriaLayer->style;
        m_pniPlanimetriaLayer->selectedStyle.pen.setColor(Qt::yellow);

        m_pniRoutesSource = createSurveySource(
            QStringLiteral("pni_routes"), kMultiLineString,
            [](VivIvodo* m, WorkerThreadContextBase* c, Source* s, const geos::geom::Envelope& e,
               QString& err) { return m->loadPniRoutes(c, s, e, err); },
            2, 15);
        m_pniRoutesSource->attributeDescriptor.create(QStringLiteral("theme"));
        attachSelection(m_pniRoutesSource);
        m_pniRoutesLayer = createSurveyLayer(m_pniRoutesSource, QString(), QString(), true, 15);
        m_pniRoutesLayer->style.pen = coloredPen(QColor(60, 60, 60), 2);
        m_pniRoutesLayer->selectedStyle = m_pniRoutesLayer->style;
        m_pniRoutesLayer->selectedStyle.pen.setColor(Qt::yellow);
        // The entries are read on every call, so a changed theme needs no new function here. The
        // model is captured as a raw pointer and must outlive the layer.
        m_pniRoutesLayer->styleFunction = [model](LayerVector* layer, const Feature* f) {
            return themeStyle(model->themeStore.pniRouteEntries, layer->source(), f);
        };
        themes.initRoutesPni(m_pniRoutesSource->attributeDescriptor.indexOf(QStringLiteral("theme")));

        m_routesSource = createSurveySource(
            QStringLiteral("routes"), kMultiLineString,
            [](VivIvodo* m, WorkerThreadContextBase* c, Source* s, const geos::geom::Envelope& e,
               QString& err) { return m->loadRoutes(c, s, e, err); },
            2, 0);
        m_routesSource->settingsDescriptor.create(QStringLiteral("notes_mode,filter"));
        // Values follow the order of the descriptor, so both notes_mode and filter start at 0
        // here. The nodes below start with filter at 1.
        m_routesSource->settings = {0, 0};
        m_routesSource->attributeDescriptor.create(QStringLiteral("theme,notes"));
        attachSelection(m_routesSource);
        m_routesLayer = createSurveyLayer(m_routesSource, QStringLiteral("Tratte"), QString(), true, 0);
        m_routesLayer->style.pen = coloredPen(Qt::blue, 2);
        m_routesLayer->selectedStyle = m_routesLayer->style;
        m_routesLayer->selectedStyle.pen.setColor(Qt::yellow);
        m_routesLayer->styleFunction = [model](LayerVector* layer, const Feature* f) {
            return themeStyle(model->themeStore.routeEntries, layer->source(), f);
        };
        // With "theme,notes" these positions are 0 and 1. Passing looked-up positions lets the
        // column list be reordered without a matching change here.
        themes.initRoutes(m_routesSource->attributeDescriptor.indexOf(QStringLiteral("theme")),
                          m_routesSource->attributeDescriptor.indexOf(QStringLiteral("notes")));

        m_nodesSource = createSurveySource(
            QStringLiteral("nodes"), kPoint,
            [](VivIvodo* m, WorkerThreadContextBase* c, Source* s, const geos::geom::Envelope& e,
               QString& err) { return m->loadNodes(c, s, e, err); },
            2, 0);
        m_nodesSource->settingsDescriptor.create(QStringLiteral("notes_mode,filter"));
        m_nodesSource->settings = {0, 1};
        m_nodesSource->attributeDescriptor.create(QStringLiteral("theme,notes"));
        attachSelection(m_nodesSource);
        m_nodesLayer = createSurveyLayer(m_nodesSource, QStringLiteral("Nodi"), QString(), true, 0);
        m_nodesLayer->style.pen = coloredPen(Qt::blue, 1);
        m_nodesLayer->style.brush = QBrush(Qt::yellow, Qt::SolidPattern);
        m_nodesLayer->style.pointSize = 6;
        m_nodesLayer->selectedStyle = m_nodesLayer->style;
        m_nodesLayer->selectedStyle.brush = QBrush(QColor("pink"), Qt::SolidPattern);
        m_nodesLayer->selectedStyle.pointSize = 8;
        m_nodesLayer->styleFunction = [model](LayerVector* layer, const Feature* f) {
            return themeStyle(model->themeStore.nodeEntries, layer->source(), f);
        };
        themes.initNodes(m_nodesSource->attributeDescriptor.indexOf(QStringLiteral("theme")),
                         m_nodesSource->attributeDescriptor.indexOf(QStringLiteral("notes")));

        createPhotoLayers();

        // 5. Base maps; only cached tiles when the project works offline.
        const bool downloads = model->getMetadata(QStringLiteral("mapsOffline")) != QLatin1String("Y");
        // This is the one base map switched on here, and only if a layer was returned. The Bing
        // layer keeps whatever visibility addBingBasemap gave it.
        LayerRaster* osm = addOsmBasemap(downloads);
        addBingBasemap(QStringLiteral(KPX_IMAGERY_KEY), downloads);
        if (osm)
            m_layers.setLayerVisible(osm, true);
    });
}

// The two photo layers differ only in names, loader and target members, so one table drives both.
// The model is used without a null check, which makes setupMap's own check a precondition for
// calling this.
void GeneralMap::createPhotoLayers()
{
    VivIvodo* model = applicationModel();
    struct PhotoLayerDef
    {
        QString name;
        QString original;
        // Holds the address of the member to fill, so the loop can assign m_photoNodesSource and
        // the others. They must be set before initPhotos reads them after the loop.
        Source** source;
        LayerVector** layer;
        bool nodes;
    };
    const PhotoLayerDef photoLayers[] = {{QStringLiteral("ph_nodes"), QStringLiteral("Foto nodi"),
                                          &m_photoNodesSource, &m_photoNodesLayer, true},
                                         {QStringLiteral("ph_routes"), QStringLiteral("Foto tratte"),
                                          &m_photoRoutesSource, &m_photoRoutesLayer, false}};
    for (const PhotoLayerDef& def : photoLayers) {
        // Every lambda has a type of its own, so both branches are wrapped in ModelLoader to give
        // the conditional one common type.
        ModelLoader loader = def.nodes ? ModelLoader([](VivIvodo* m, WorkerThreadContextBase* c, Source* s,
                                                        const geos::geom::Envelope& e, QString& err) {
            return m->loadPhotosNodes(c, s, e, err);
        })
                                       : ModelLoader([](VivIvodo* m, WorkerThreadContextBase* c, Source* s,
                                                        const geos::geom::Envelope& e, QString& err) {
                                             return m->loadPhotosRoutes(c, s, e, err);
                                         });
        // Photos use load mode 1, unlike the other loaded sources, which use 2. The geometry type
        // is switched to lines before a layer is attached.
        Source* source = createSurveySource(def.name, kPoint, loader, 1, 0);
        // Each photo is drawn as its direction line.
        source->setGeomType(kLineString);
        // No starting value is assigned for loadseq here, unlike the settings of routes and nodes.
        source->settingsDescriptor.create(QStringLiteral("loadseq"));
        source->attributeDescriptor.create(QStringLiteral("code,theme"));
        attachSelection(source);
        LayerVector* layer = createSurveyLayer(source, QString(), def.original, false, 0);
        layer->styleFunction = [model](LayerVector* l, const Feature* f) {
            return themeStyle(model->themeStore.photoNodeEntries, l->source(), f);
        };
        layer->selectedStyleFunction = [model](LayerVector* l, const Feature* f) {
            return themeStyle(model->themeStore.photoRouteEntries, l->source(), f);
        };
        *def.source = source;
        *def.layer = layer;
    }
    // With "code,theme" both positions are 1, not 0 as for routes and nodes.
    model->themeStore.initPhotos(m_photoNodesSource->attributeDescriptor.indexOf(QStringLiteral("theme")),
                                 m_photoRoutesSource->attributeDescriptor.indexOf(QStringLiteral("theme")));
}

// Adapts a model loader, which reports through a result and an error text, to the engine's loader,
// which returns only true or false.
Source* GeneralMap::createSurveySource(const QString& name, int geomType, ModelLoader loader, int loadMode,
                                       int minZoom)
{
    Source::Loader engineLoader;
    if (loader) {
        // The loader is captured by value because the engine calls this lambda long after
        // createSurveySource has returned.
        engineLoader = [loader](WorkerThreadContextBase* context, Source* source,
                                const geos::geom::Envelope& area) {
            // Fetched at each load rather than captured, so a load that starts when there is no
            // model fails cleanly and leaves the source unloaded.
            VivIvodo* model = applicationModel();
            if (!model)
                return false;
            // Success needs both a true result and an empty text: a loader that returns true but
            // leaves a message still counts as failed.
            QString error;
            bool ok = false;
            // An exception that escaped a worker thread's function would end the whole program, so
            // it becomes an error text and ok stays false.
            try {
                ok = loader(model, context, source, area, error);
            } catch (const std::exception& e) {
                // Passing both strings to one arg call fills them in a single pass, so a percent
                // sign in the source name or message is not taken for a placeholder.
                error =
                    QStringLiteral("Error on %1: %2").arg(source->name(), QString::fromLocal8Bit(e.what()));
            }
            if (!ok)
                qCDebug(lcApp).noquote() << error;
            // A loader that fails without a text has still failed: the source stays unloaded.
            return ok && error.isEmpty();
        };
    }
    Source* source = m_sources.createSource(name, engineLoader, geomType);
    source->setLoadMode(loadMode);
    source->setMinZoom(minZoom);
    return source;
}

LayerVector* GeneralMap::createSurveyLayer(Source* source, const QString& description,
                                           const QString& original, bool visible, int minZoom)
{
    LayerVector* layer = m_layers.createLayerVector(source->name(), source, QStringLiteral("overlay"));
    layer->settingsDescriptor.create(QStringLiteral("description,description_original"));
    // The order must match the descriptor created just above: first description, then
    // description_original.
    layer->settings = {description, original};
    // A visible layer stays as createLayerVector made it; only hiding takes a call.
    if (!visible)
        m_layers.setLayerVisible(layer, false);
    layer->setMinZoom(minZoom);
    return layer;
}

// Allocates the context and hands the pointer to the caller. Only the name and path are set here;
// the connection is opened later, in prepareWorkerContext. Without a model the path keeps its
// default.
WorkerThreadContextBase* GeneralMap::createWorkerContext(int workerIndex)
{
    auto* context = new WorkDbContext(workerIndex, m_connectionPrefix + QString::number(workerIndex));
    if (VivIvodo* model = applicationModel())
        context->dbFilePath = model->getDbFilePath();
    return context;
}

// The source does not matter because a worker uses the same connection for all of them. A context
// of another type is left untouched.
void GeneralMap::prepareWorkerContext(WorkerThreadContextBase* context, const QString& sourceText,
                                      Source* source)
{
    Q_UNUSED(sourceText)
    Q_UNUSED(source)
    // A connection that does not open makes the loader fail with its own error text.
    if (auto* work = dynamic_cast<WorkDbContext*>(context))
        work->open();
}

void GeneralMap::attachSelection(Source* source)
{
    // Captures this as a raw pointer and can be called from a worker, which is another reason why
    // the destructor stops the workers first.
    source->onSelectionChanged = [this](Source* changed) { onFeaturePicked(changed); };
}

// Handles one source per call and describes only the first selected feature, even when several are
// selected. For sources with a model selection, an empty selection is stored as id 0.
void GeneralMap::onFeaturePicked(Source* source)
{
    // The queued call is bound to this item, so Qt drops it if the item is deleted first. When it
    // runs, it reads the selection afresh and so reflects the state at that moment, not at the
    // time of queuing.
    if (QThread::currentThread() != thread()) {
        // A reload on a worker dropped selected features: the model and the notes belong to the GUI
        // thread.
        QMetaObject::invokeMethod(
            this, [this, source] { onFeaturePicked(source); }, Qt::QueuedConnection);
        return;
    }
    VivIvodo* model = applicationModel();
    if (!model || !source)
        return;
    int count = 0;
    int first = 0;
    {
        // One lock covers both reads so that the count and the id belong together. It is released
        // at the end of the block, before the model is called. The id is used only when the count
        // is above 0.
        SourceLocker locker(source, Source::LockSelection);
        count = source->selectionCount();
        first = source->firstSelectedId();
    }

    QString text, textAlt;
    if (source == m_nodesSource) {
        if (count > 0) {
            // A non-zero start node means a link is waiting for its other end. With start node 12
            // and a pick of node 40, drawLink gets 12 and 40, and node 40 then becomes the model's
            // selected node.
            if (m_linkStartNode != 0)
                drawLink(m_linkStartNode, first);
            model->setSelNode(first);
            // The description is asked for the model's selected node, so setSelNode has to come
            // first. The route and photo branches depend on the same order.
            model->mapGetDescriptionNodes(model->getSelectedNode(), text, textAlt);
        } else {
            model->setSelNode(0);
        }
    } else if (source == m_routesSource) {
        if (count > 0) {
            model->setSelRoute(first);
            model->mapGetDescriptionRoutes(model->getSelectedRoute(), text, textAlt);
        } else {
            model->setSelRoute(0);
        }
    } else if (source == m_pniRoutesSource) {
        if (count > 0) {
            model->setSelPNIRoute(first);
            model->mapGetDescriptionPNIRoutes(model->getSelectedPNIRoute(), text, textAlt);
        } else {
            model->setSelPNIRoute(0);
        }
    } else if (source == m_pniPlanimetriaSource) {
        // The model's selection is not touched for this source, so the id goes straight to the
        // description and there is nothing to reset.
        if (count > 0)
            model->mapGetDescriptionPNIPlanimetria(first, text, textAlt);
    } else if (source == m_photoNodesSource) {
        if (count > 0) {
            model->setSelPhotoNode(first);
            model->mapGetDescriptionPhotoNodes(model->getSelectedPhotoNode(), text, textAlt);
        } else {
            model->setSelPhotoNode(0);
        }
    } else if (source == m_photoRoutesSource) {
        if (count > 0) {
            model->setSelPhotoRoute(first);
            model->mapGetDescriptionPhotoRoutes(model->getSelectedPhotoRoute(), text, textAlt);
        } else {
            model->setSelPhotoRoute(0);
        }
    } else {
        // Any other source leaves early, so the scale bar keeps the texts it was showing.
        return;
    }
    if (count == 0) {
        text.clear();
        textAlt.clear();
    }
    // With nothing selected both texts are empty, and passing them on removes the previous
    // description.
    if (ScaleBar* bar = scaleBar())
        bar->setTexts(text, textAlt);
}

// Returns an invalid QVariant for a null source, an unknown name or a setting that has no value
// yet. For the nodes source, "filter" is position 1 and reads 1 after setup.
QVariant GeneralMap::sourceValue(Source* source, const QString& name)
{
    if (!source)
        return QVariant();
    const int at = source->settingsDescriptor.indexOf(name);
    if (at < 0)
        return QVariant();
    SourceLocker locker(source);
    return source->settings.value(at);
}

// A null source or unknown name is ignored without a message. Writing does not mark the source for
// reload, so features already loaded under the old value need a markForReload call as well.
void GeneralMap::setSourceValue(Source* source, const QString& name, const QVariant& value)
{
    if (!source)
        return;
    const int at = source->settingsDescriptor.indexOf(name);
    if (at < 0)
        return;
    SourceLocker locker(source);
    MetadataDescriptor::setValue(source->settings, at, value);
}

// Call it after setSourceValue, not before, so that a load triggered by the mark already sees the
// new settings. A null source is ignored.
void GeneralMap::markForReload(Source* source)
{
    if (source)
        source->setLoaded(false);
}

} // namespace kpx
