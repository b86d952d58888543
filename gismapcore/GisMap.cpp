/*
 * Joins the map view, layers, sources, download manager and label engine in one Qt Quick item.
 * Changes of view or layers ask the sources to load what the view covers and schedule a repaint;
 * worker threads get the sources to fill and report back by a queued signal, which repaints again.
 * Load requests wait until componentComplete has run setupMap. The workers hold pointers to this
 * item, so leaving the scene, deferred deletion and the destructor all join them first.
 */
#include "GisMap.h"

#include "KpxLabelGeom.h"
#include "Layer.h"
#include "LayerGroup.h"
#include "MapLog.h"
#include "SharedGeometryFactory.h"
#include "Source.h"
#include "WorkerLoadThread.h"
#include "label_engine/src/LabelEngine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItemGrabResult>
#include <QScreen>
#include <QThread>

#include <cmath>

namespace kpx {

namespace {

// Defaults when no screen is attached (a headless platform without an output).
constexpr double kDefaultDpi = 96.0;
constexpr double kDefaultPixelRatio = 1.0;

// Each value replaces its default only when positive, so a screen that reports a size of zero
// still yields 96 dpi.
void screenMetrics(double& dpi, double& ratio)
{
    dpi = kDefaultDpi;
    ratio = kDefaultPixelRatio;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen->physicalDotsPerInch() > 0)
            dpi = screen->physicalDotsPerInch();
        if (screen->devicePixelRatio() > 0)
            ratio = screen->devicePixelRatio();
    }
}

// Metres on the ground per screen pixel at the view's centre. Web-Mercator metres stretch away from
// the equator by 1 / cos(latitude): at 45 degrees a projected metre is about 0.71 m on the ground.
double groundResolution(MapView& view)
{
    const double resolution = view.resolution();
    if (view.mapProjection().epsg != 3857)
        return resolution;
    constexpr double kEarthRadius = 6378137.0;
    // Inverse Web-Mercator: y = 5621521 divided by the radius is about 0.8814, its sinh about 1,
    // the arc tangent 45 degrees. A resolution of 10 then becomes about 7.07.
    const double latitude = std::atan(std::sinh(view.center().y / kEarthRadius));
    return resolution * std::cos(latitude);
}

} // namespace

// The factory reads m_precision, and the view and sources take the factory. Members are built in
// the order the class declares them, whatever this list says, so the declarations must keep that
// order.
GisMap::GisMap(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_precision(new geos::geom::PrecisionModel()),
      m_factory(sharedGeometryFactory(*m_precision, 0)), m_scaleBar(new ScaleBar(this)), m_proj(),
      m_view(this, m_factory, &m_proj), m_sources(this, m_factory), m_layers(this),
      m_download(new DownloadManager(this, this)), m_background(QStringLiteral("ivory")),
      m_labelEngine(new lbl::LabelEngine()), m_labelConverter(new LabelGeomConverter())
{
    m_proj4326 = *m_proj.getProjection(4326);
    m_scaleBar->setParentItem(this);
    m_scaleBar->setWidth(300);
    m_scaleBar->setHeight(100);
    m_scaleBar->setX(5);
    m_scaleBar->setY(20);
    QColor penColor(QStringLiteral("darkcyan"));
    penColor.setAlpha(128);
    m_mapPen = QPen(penColor, 3, Qt::SolidLine, Qt::RoundCap);
    setZ(0);
    m_scaleBar->setZ(1);
    // A Quick item accepts no mouse buttons by default; without this, presses would pass the map
    // by.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);

    // Lets a verb travel as the argument of a queued signal, as the download requests do when
    // emitted from a worker thread.
    qRegisterMetaType<eDownloadVerb>("eDownloadVerb");

    // These connections are automatic: a signal emitted on another thread is queued and its slot
    // runs on the item's thread, where the download manager lives.
    connect(this, &GisMap::askDownload, this, &GisMap::enqueueDownload);
    connect(this, &GisMap::askDownloadData, this, &GisMap::enqueueDownloadData);
    connect(this, &GisMap::askDownloadTiledImage, this, &GisMap::enqueueDownloadTiledImage);
    connect(this, &GisMap::startQueuedNetwork, this, &GisMap::doStartQueuedNetwork);
    connect(m_download.get(), &DownloadManager::downloadQueueIsEmpty, this, &GisMap::allDownloadsFinished);
    connect(&m_wheelTimer, &QTimer::timeout, this, &GisMap::wheelTimeout);
    m_wheelTimer.setSingleShot(true);

    m_throttleTimer.setSingleShot(true);
    // The clock restarts together with the repaint, so it measures from the last repaint this
    // timer issued.
    connect(&m_throttleTimer, &QTimer::timeout, this, [this]() {
        m_lastThrottledRepaint.restart();
        update();
    });

    m_view.setMaxZoom(21);

    m_fillStyle.pen = QPen(Qt::NoPen);
    QColor green(Qt::green);
    // The alpha must be set before the brush is made, because the brush copies the colour.
    green.setAlphaF(0.4);
    m_fillStyle.brush = QBrush(green, Qt::SolidPattern);

    m_lineStyle.pen = QPen(QBrush(Qt::blue), 4, Qt::DotLine);
    m_lineStyle.brush = QBrush(Qt::NoBrush);
    m_lineStyle.penVertexes = QPen(Qt::black);
    m_lineStyle.brushVertexes = QBrush(Qt::yellow, Qt::SolidPattern);
    m_lineStyle.pointSizeVertexes = 5;

    m_constructionStyle.pen = QPen(QBrush(Qt::blue), 1, Qt::DashLine);
    m_constructionStyle.brush = QBrush(Qt::NoBrush);
    m_constructionStyle.penVertexes = QPen(Qt::black);
    m_constructionStyle.brushVertexes = QBrush(Qt::yellow, Qt::SolidPattern);
    m_constructionStyle.pointSizeVertexes = 5;

    m_labelEngine->setSearchMethod(0);
    m_labelEngine->setDistanceUnit(1);

    // Comes last because the workers receive this item and m_sources and begin running at once.
    startLoadWorkers();
}

GisMap::~GisMap()
{
    // The workers are still running only for an item deleted directly (see itemChange).
    stopLoadWorkers();
    // The download manager calls back into this item; it goes while the item is still whole.
    m_download.reset();
    m_throttleTimer.stop();
    m_raster.close();
    clearLabelState();
    m_view.releaseBuffers();
}

void GisMap::logRefused(const char* where, const char* what) noexcept
{
    qCWarning(lcMap) << where << "refused:" << what;
}

// Does nothing here. It is called before m_complete is set, so layer changes made in it request no
// load.
void GisMap::setupMap() {}

bool GisMap::adjustEditPoint(QPointF& worldPoint)
{
    Q_UNUSED(worldPoint)
    return false;
}

void GisMap::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    guarded("kpx::GisMap::setupMap", [this]() { setupMap(); });
    // Lets load requests through from now on. Set after setupMap, so that a setup adding ten
    // layers does not ask for ten loads.
    m_complete = true;
    m_layers.refresh();
}

// Joins the workers when the item loses its window or parent and starts them again when it gains
// one. The constructor has already started a set, so the first joining must not add another:
// m_workersLeftWithItem is true only after a leave that really stopped workers.
void GisMap::itemChange(ItemChange change, const ItemChangeData& value)
{
    // Qt also reports a leave to a child item while an ancestor's destructor runs, when this item is
    // still whole.
    const bool leaving =
        (change == ItemSceneChange && !value.window) || (change == ItemParentHasChanged && !value.item);
    const bool joining =
        (change == ItemSceneChange && value.window) || (change == ItemParentHasChanged && value.item);
    // Leaving may be reported twice, for the parent and for the window; the second time the list
    // is empty and the flag stays as it is.
    if (leaving && !m_workers.isEmpty()) {
        stopLoadWorkers();
        m_workersLeftWithItem = true;
    } else if (joining && m_workersLeftWithItem) {
        startLoadWorkers();
    }
    QQuickPaintedItem::itemChange(change, value);
}

// Joins the workers before the base class deletes the item. Waiting for ~GisMap would be later: by
// then the destructor of a derived class has already run.
bool GisMap::event(QEvent* event)
{
    // QML's destroy() deletes an item this way, without taking it out of its parent first.
    if (event->type() == QEvent::DeferredDelete)
        stopLoadWorkers();
    return QQuickPaintedItem::event(event);
}

void GisMap::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    double dpi = kDefaultDpi;
    double ratio = kDefaultPixelRatio;
    screenMetrics(dpi, ratio);
    // Fractions are cut off: a width of 800.6 gives a view 800 wide.
    m_view.resize(int(width()), int(height()), dpi, ratio);
    m_scaleBar->setX(5);
    // Follows the bottom edge: at height 600 the bar's top lies at 530.
    m_scaleBar->setY(height() - 70);
    m_scaleBar->setWidth(width() - 10);
    m_labelEngine->setScreenDpi(int(dpi));
}

// --- notifications from the engine parts ---

void GisMap::sourcesChanged() {}

void GisMap::requestUpdate()
{
    // QQuickItem::update belongs to the item's thread. Other threads post the call with this item
    // as context, so a call still pending when the item is destroyed is discarded.
    if (QThread::currentThread() == thread())
        update();
    else
        QMetaObject::invokeMethod(
            this, [this]() { update(); }, Qt::QueuedConnection);
}

void GisMap::layersChanged()
{
    if (m_complete)
        requestLoadForView();
    m_redrawCaches = true;
    update();
    emit refreshLayerSelector();
}

void GisMap::viewChanged()
{
    // Done before the completeness check, so the scale bar also follows view changes made during
    // start-up.
    m_scaleBar->setScale(groundResolution(m_view), m_view.devicePixelRatio());
    // A resize makes new, blank pixmaps: they are drawn at the next paint whether complete or not.
    m_redrawCaches = true;
    if (!m_complete)
        return;
    requestLoadForView();
    update();
    emit refreshLayerSelector();
}

// This implementation keeps no state per worker: the context is null here, ignored by
// prepareWorkerContext and handed back unchanged by workerIdle.
WorkerThreadContextBase* GisMap::createWorkerContext(int workerIndex)
{
    Q_UNUSED(workerIndex)
    return nullptr;
}

void GisMap::prepareWorkerContext(WorkerThreadContextBase* context, const QString& sourceText, Source* source)
{
    Q_UNUSED(context)
    Q_UNUSED(sourceText)
    Q_UNUSED(source)
}

WorkerThreadContextBase* GisMap::workerIdle(WorkerThreadContextBase* context)
{
    return context;
}

// --- load workers ---

void GisMap::setLoadWorkers(int n)
{
    if (n == m_loadWorkers)
        return;
    // Must run while m_loadWorkers still has its old value, since stopLoadWorkers returns at once
    // when that is 0. Going from 4 to 0 with the assignment first would leave four threads
    // running.
    stopLoadWorkers();
    m_loadWorkers = n;
    startLoadWorkers();
    emit loadWorkersChanged();
}

void GisMap::startLoadWorkers()
{
    // Cleared on every start, so that joining a scene after setLoadWorkers ran outside one does
    // not add a second set.
    m_workersLeftWithItem = false;
    for (int i = 0; i < m_loadWorkers; ++i) {
        auto* worker = new WorkerLoadThread(this, this, &m_sources, i);
        m_workers.append(worker);
        connect(worker, &WorkerLoadThread::resultReady, this, &GisMap::onLoadedSource, Qt::QueuedConnection);
        // The deletion is posted to the item's thread. While stopLoadWorkers blocks that thread,
        // the pointers in m_workers therefore stay valid.
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start(QThread::InheritPriority);
    }
}

void GisMap::stopLoadWorkers()
{
    if (m_loadWorkers == 0)
        return;
    // All are asked before any is waited for, so they wind down side by side: three workers
    // needing two seconds each take about two, not six.
    for (WorkerLoadThread* worker : qAsConst(m_workers))
        worker->requestStop();
    for (WorkerLoadThread* worker : qAsConst(m_workers))
        worker->wait();
    // Nothing is deleted here, as finished workers delete themselves. With the list empty, a
    // further call does nothing, so the several teardown paths may each call this.
    m_workers.clear();
}

void GisMap::requestLoadForView()
{
    if (!m_complete)
        return;
    m_sources.requestLoad(m_view.envelope(), m_view.zoom(), m_view.resolution());
}

void GisMap::onLoadedSource()
{
    update();
}

void GisMap::allDownloadsFinished()
{
    update();
}

void GisMap::doStartQueuedNetwork()
{
    // Reached through the startQueuedNetwork signal, which brings a worker's request over to the
    // thread of the network access manager.
    m_download->startQueued();
}

// --- properties and small QML operations ---

void GisMap::setBasemapMask(bool mask)
{
    // An unchanged value stops here, so a QML binding that writes back what it read causes no
    // further signal.
    if (mask == m_basemapMask)
        return;
    m_basemapMask = mask;
    update();
    emit basemapMaskChanged();
}

// This and the next three give fixed answers without looking at the build or the platform; even on
// Android, getAndroidApi returns 0.
bool GisMap::isDebug()
{
    return false;
}

bool GisMap::isDesktop()
{
    return true;
}

int GisMap::getAndroidApi()
{
    return 0;
}

bool GisMap::isMobileDevice()
{
    return false;
}

void GisMap::setMapNote(QString value, QString valueAlt)
{
    m_scaleBar->setTexts(value, valueAlt);
}

void GisMap::zoomIn()
{
    if (m_view.zoomIn(1))
        update();
}

void GisMap::zoomOut()
{
    if (m_view.zoomOut(1))
        update();
}

void GisMap::setCenter(double x, double y)
{
    m_view.setCenter(x, y);
    update();
}

QPointF GisMap::getCenter()
{
    return QPointF(m_view.center().x, m_view.center().y);
}

void GisMap::setRotation(double rot)
{
    m_view.setRotation(rot);
    update();
}

QPointF GisMap::screenToWorld(double x, double y)
{
    return toMap(QPointF(x, y));
}

void GisMap::takeScreenshot(QQuickItemGrabResult* grabbed, QString filename)
{
    if (!grabbed)
        return;
    // A reserved word, not a path: a file of exactly this name cannot be written. Other names go
    // to saveToFile.
    if (filename == QLatin1String("clipboard")) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(grabbed->image());
        return;
    }
    if (!static_cast<const QQuickItemGrabResult*>(grabbed)->saveToFile(filename))
        qCWarning(lcMap) << "kpx::GisMap::takeScreenshot: could not save" << filename;
}

int GisMap::countFeatures(QString sourceName, bool onlySelected)
{
    // An unknown name counts as 0, which a caller cannot tell from an empty source.
    Source* source = m_sources.getSource(sourceName);
    if (!source)
        return 0;
    // A worker may be filling the source: read it under its lock word.
    SourceLocker locker(source);
    return onlySelected ? source->selectionCount() : source->countFeatures();
}

QVariantList GisMap::getGroups()
{
    QVariantList result;
    QVector<LayerGroup*> groups;
    m_layers.groups(groups);
    for (const LayerGroup* group : qAsConst(groups)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("name"), group->name);
        entry.insert(QStringLiteral("descr"), group->title);
        result.append(entry);
    }
    return result;
}

QVariantList GisMap::getGroupLayers(QString groupName)
{
    QVariantList result;
    guarded("kpx::GisMap::getGroupLayers", [&]() {
        LayerGroup* group = m_layers.geGroup(groupName);
        QVector<Layer*> layers;
        m_layers.layersOfGroup(group, layers);
        for (Layer* layer : qAsConst(layers)) {
            QString descr = layer->name;
            const int at = layer->settingsDescriptor.indexOf(QStringLiteral("description"));
            // Three cases: a layer without a description setting is listed under its own name, one
            // with a description under that text, and one whose description is empty is left out.
            // Emptying it is how addToLayerList hides a layer.
            if (at >= 0) {
                descr = layer->settings.value(at).toString();
                if (descr.isEmpty())
                    continue;
            }
            QVariantMap entry;
            entry.insert(QStringLiteral("name"), layer->name);
            entry.insert(QStringLiteral("isVisible"), layer->isVisible());
            // Tests the lower bound alone: zoom 12 with a minimum of 14 is out of zoom, while
            // zooming in too far is not reported.
            entry.insert(QStringLiteral("outOfZoom"), m_view.zoom() < layer->minZoom());
            entry.insert(QStringLiteral("descr"), descr);
            result.append(entry);
        }
    });
    return result;
}

void GisMap::setLayerVisible(QString layerName, bool setVisibile)
{
    if (Layer* layer = m_layers.getLayer(layerName))
        m_layers.setLayerVisible(layer, setVisibile);
    m_layers.refresh();
}

void GisMap::addToLayerList(QString layerName, bool addToList)
{
    Layer* layer = m_layers.getLayer(layerName);
    if (!layer)
        return;
    const int descrAt = layer->settingsDescriptor.indexOf(QStringLiteral("description"));
    const int originalAt = layer->settingsDescriptor.indexOf(QStringLiteral("description_original"));
    // Hiding erases the description and showing restores it from the original, so both settings
    // must exist; otherwise a hidden layer could not come back.
    if (descrAt < 0 || originalAt < 0)
        return;
    const QString descr = layer->settings.value(descrAt).toString();
    bool changed = false;
    // A layer already listed keeps its present description. If the original is empty too, the
    // layer stays hidden.
    if (addToList && descr.isEmpty()) {
        MetadataDescriptor::setValue(layer->settings, descrAt, layer->settings.value(originalAt).toString());
        changed = true;
    } else if (!addToList && !descr.isEmpty()) {
        MetadataDescriptor::setValue(layer->settings, descrAt, QString());
        changed = true;
    }
    if (changed)
        m_layers.refresh();
}

bool GisMap::isInLayerList(QString layerName)
{
    Layer* layer = m_layers.getLayer(layerName);
    if (!layer)
        return false;
    const int at = layer->settingsDescriptor.indexOf(QStringLiteral("description"));
    // Agrees with getGroupLayers, which lists layers lacking this setting.
    if (at < 0)
        return true;
    return !layer->settings.value(at).toString().isEmpty();
}

// --- coordinate helpers ---

QPointF GisMap::toScreen(double x, double y) const
{
    return m_view.transform(0).map(QPointF(x, y));
}

QPointF GisMap::toMap(const QPointF& screen) const
{
    return m_view.transform(1).map(screen);
}

double GisMap::selectionTolerance() const
{
    // Turns the radius from pixels into map units: at 2 units per pixel, a radius of 10 gives 20.
    return m_view.resolution() * m_selectionRadius;
}

} // namespace kpx
