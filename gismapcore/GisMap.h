#pragma once

#include "DbBag.h"
#include "DownloadManager.h"
#include "DownloadVerb.h"
#include "GisMapNotifications.h"
#include "LabelGeomConverter.h"
#include "LayerBag.h"
#include "MapView.h"
#include "NetworkNotifications.h"
#include "Proj.h"
#include "RasterModel.h"
#include "ScaleBar.h"
#include "SourceBag.h"
#include "VectorStyle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPainterPath>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/PrecisionModel.h>

class QQuickItemGrabResult;
class QTouchEvent;

namespace geos {
namespace geom {
class Point;
class LineString;
class Polygon;
class Geometry;
} // namespace geom
} // namespace geos

class KpxLabelGeom;

namespace lbl {
class LabelEngine;
class Layer;
} // namespace lbl

namespace kpx {

class Feature;
class Layer;
class LayerRaster;
class LayerVector;
class Source;
class WorkerLoadThread;
class WorkerThreadContextBase;

// The map as a Qt Quick item. One item owns a whole engine instance: view, sources with their load
// queue and workers, layers, downloads, tile cache, label placement state, edit buffers and scale bar.
// It paints itself (three passes over the layers), turns pointer and key input into pans, zooms,
// selections and edit clicks, edits geometries and shows raster base maps.
class GisMap : public QQuickPaintedItem, public GisMapNotifications, public NetworkNotifications
{
    Q_OBJECT
    Q_PROPERTY(int loadWorkers READ getLoadWorkers WRITE setLoadWorkers NOTIFY loadWorkersChanged)
    Q_PROPERTY(bool basemapMask READ getBasemapMask WRITE setBasemapMask NOTIFY basemapMaskChanged)

public:
    enum eClickMode
    {
        ClickSelect = 0,
        ClickNotify = 1,
        ClickEditVertexes = 2,
        ClickFindNearest = 3,
        ClickDrawLineString = 4,
        ClickDrawBox = 5,
        ClickDrawPolygon = 6,
        ClickDrawPoint = 7
    };
    Q_ENUM(eClickMode)

    enum eSelectionMode
    {
        SelectionReplace = 0,
        SelectionAppend = 1,
        SelectionSingle = 2
    };
    Q_ENUM(eSelectionMode)

    enum eEditGeomType
    {
        EditLineString = 0,
        EditPolarMove = 1,
        EditBox = 2,
        EditPolygon = 3,
        EditPoint = 4
    };
    Q_ENUM(eEditGeomType)

    // A grip shown while vertices are edited: a vertex, or a midpoint where a vertex can be inserted.
    struct EditHandle
    {
        QPointF position; // map coordinates
        int vertexIndex = 0;
        int kind = 0; // 0 vertex, 1 midpoint
    };

    explicit GisMap(QQuickItem* parent = nullptr);
    ~GisMap() override;

    // Set-up hook run once when the item is complete, before any load is queued.
    virtual void setupMap();
    // Lets a derived map move an edit point (snapping) before it is used; the result is not used.
    virtual bool adjustEditPoint(QPointF& worldPoint);

    void paint(QPainter* painter) override;

    // GisMapNotifications
    void sourcesChanged() override;
    void requestUpdate() override;
    void layersChanged() override;
    void viewChanged() override;
    WorkerThreadContextBase* createWorkerContext(int workerIndex) override;
    void prepareWorkerContext(WorkerThreadContextBase* context, const QString& sourceText,
                              Source* source) override;
    WorkerThreadContextBase* workerIdle(WorkerThreadContextBase* context) override;

    // NetworkNotifications: tile images and the imagery metadata reply.
    bool tiledImageReady(QNetworkReply* reply, QString attrName, int attrId, int rasterId, int tileX,
                         int tileY, int tileZ) override;
    bool replyReady(QNetworkReply* reply, QString attrName, int attrId) override;

    int getLoadWorkers() const { return m_loadWorkers; }
    void setLoadWorkers(int n);
    bool getBasemapMask() const { return m_basemapMask; }
    void setBasemapMask(bool mask);

    void startLoadWorkers();
    // An item deleted directly (not through its window or parent, nor by deleteLater) still has its
    // workers when its destructors begin, and they call into it while each destructor changes its
    // virtual table: a subclass made in C++ and deleted so calls this in its own destructor. QML makes
    // an item as an instance of its own subclass of the registered type, whose destructor runs first:
    // whoever deletes such an item directly calls this before.
    void stopLoadWorkers();
    void requestLoadForView();

    // Base maps.
    LayerRaster* addOsmBasemap(bool downloadEnabled);
    LayerRaster* addBingBasemap(const QString& key, bool downloadEnabled);
    bool loadRasterSource(WorkerThreadContextBase* context, Source* source, const geos::geom::Envelope& area);
    int rasterZoomLevel(int first, int last, double latitude) const;
    static int rasterZoomLevel(int first, int last, double latitude, double resolution);
    bool applyBingMetadata(const QByteArray& body);
    static bool parseBingMetadata(const QByteArray& body, QString& imageUrl,
                                  std::vector<QString>& subdomains);
    // Base addresses of the public tile and metadata services; tests point them at a local server.
    static QString osmBaseUrl();
    static QString bingMetadataUrl();

    // Editing, for the application's map items.
    QVector<QPointF>& editLinePoints() { return m_editLine; }
    void prepareEdit(eEditGeomType geomType);
    void editVertexClick(const QPointF& mapPoint);
    void clickFindNearest(const QPointF& mapPoint);
    void handleClick(double x, double y);
    const QVector<EditHandle>& editHandles() const { return m_handles; }
    int pickedHandle() const { return m_pickedHandle; }
    eClickMode clickMode() const { return m_clickMode; }

    // Painters, used by the passes and by derived maps.
    void paintPoint(QPainter* painter, const VectorStyle& style, const geos::geom::Point* point,
                    const Feature* feature);
    void paintLineString(QPainter* painter, const VectorStyle& style, const geos::geom::LineString* line);
    void paintPolygon(QPainter* painter, const VectorStyle& style, const geos::geom::Polygon* polygon);
    void paintArrows(QPainter* painter, const VectorStyle& style, const QPolygonF& points);
    void paintRasterLayer(QPainter* painter, Layer* layer);
    void drawAnchoredText(QPainter* painter, double x, double y, const VectorStyle& style,
                          const QString& text);
    double pointRotation(const VectorStyle& style, const Feature* feature) const;

    const VectorStyle* chooseStyle(LayerVector* layer, const Feature* feature, bool selected) const;
    QString labelText(const VectorStyle& style, const Feature* feature) const;
    // Paints with at most one repaint per 300 ms; a request inside that window is deferred, not lost.
    void updateThrottled();

    // Engine parts, for derived map items and tests.
    MapView& view() { return m_view; }
    SourceBag& sourceBag() { return m_sources; }
    LayerBag& layerBag() { return m_layers; }
    Proj& proj() { return m_proj; }
    RasterModel& rasterModel() { return m_raster; }
    DownloadManager* downloadManager() { return m_download.get(); }
    ScaleBar* scaleBar() { return m_scaleBar.get(); }
    geos::geom::GeometryFactory* geometryFactory() { return m_factory; }
    bool isComplete() const { return m_complete; }
    bool gestureInProgress() const { return m_gesture; }
    int pendingZoomSteps() const { return m_pendingZoom; }
    const lbl::LabelEngine* labelEngine() const { return m_labelEngine.get(); }
    int labelGeometryCount() const { return m_labelGeoms.size(); }
    // The most labelled features one pass places; a pass over a view that holds more draws its features
    // without the placed labels, so a dense view repaints in bounded time. The default keeps a full-screen
    // view's placement near 100 ms (bench/bench_labelrepaint measures the curve).
    int labelLimit() const { return m_labelLimit; }
    void setLabelLimit(int limit) { m_labelLimit = limit; }
    static constexpr int kDefaultLabelLimit = 2500;

signals:
    void loadWorkersChanged();
    void basemapMaskChanged();
    void askDownload(QUrl url, eDownloadVerb verb, QString attrName, int attrId);
    void askDownloadData(QUrl url, eDownloadVerb verb, QString attrName, int attrId, QByteArray data,
                         QString contentType);
    void askDownloadTiledImage(QUrl url, eDownloadVerb verb, QString attrName, int attrId, int rasterId,
                               int tileX, int tileY, int tileZ);
    void refreshLayerSelector();
    void clickedOnPoint(double x, double y);
    void optionsOnPoint(double x, double y);
    void startQueuedNetwork();

public slots:
    void onLoadedSource();
    void enqueueDownload(QUrl url, eDownloadVerb verb, QString attrName, int attrId);
    void enqueueDownloadData(QUrl url, eDownloadVerb verb, QString attrName, int attrId, QByteArray data,
                             QString contentType);
    void enqueueDownloadTiledImage(QUrl url, eDownloadVerb verb, QString attrName, int attrId, int rasterId,
                                   int tileX, int tileY, int tileZ);
    void allDownloadsFinished();
    void doStartQueuedNetwork();
    void wheelTimeout();

public:
    Q_INVOKABLE bool isDebug();
    Q_INVOKABLE bool isDesktop();
    Q_INVOKABLE int getAndroidApi();
    Q_INVOKABLE void setMapNote(QString value, QString valueAlt);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void setCenter(double x, double y);
    Q_INVOKABLE QPointF getCenter();
    Q_INVOKABLE void setRotation(double rot);
    Q_INVOKABLE void takeScreenshot(QQuickItemGrabResult* grabbed, QString filename);
    Q_INVOKABLE void setClickMode(eClickMode mode, eEditGeomType geomType);
    Q_INVOKABLE void setClickMode(eClickMode mode);
    Q_INVOKABLE void setSelectionRadius(double radiusPixels);
    Q_INVOKABLE void setSelectionMode(eSelectionMode mode);
    Q_INVOKABLE eSelectionMode getSelectionMode();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void clearSelection(QString sourceName);
    Q_INVOKABLE int countFeatures(QString sourceName, bool onlySelected);
    Q_INVOKABLE QPointF screenToWorld(double x, double y);
    Q_INVOKABLE QVariantList getGroups();
    Q_INVOKABLE QVariantList getGroupLayers(QString groupName);
    Q_INVOKABLE void setLayerVisible(QString layerName, bool setVisibile);
    Q_INVOKABLE void addToLayerList(QString layerName, bool addToList);
    Q_INVOKABLE bool isInLayerList(QString layerName);
    Q_INVOKABLE bool isMobileDevice();
    Q_INVOKABLE void editClear(eEditGeomType geomType);
    Q_INVOKABLE int editCountVertexes(eEditGeomType geomType);
    Q_INVOKABLE int editSuggestAngle(eEditGeomType geomType);
    Q_INVOKABLE void editAddPoint(eEditGeomType geomType, double x, double y);
    Q_INVOKABLE void editSetDist(eEditGeomType geomType, int pointIndex, double distance);
    Q_INVOKABLE void editSetAngle(eEditGeomType geomType, double angle);
    Q_INVOKABLE void editAddPoint3D(eEditGeomType geomType, double x, double y, double z);
    Q_INVOKABLE void editUndo(eEditGeomType geomType);
    Q_INVOKABLE QString editGetKWT(eEditGeomType geomType);
    Q_INVOKABLE void editSetKWT(eEditGeomType geomType, QString theWKT);

protected:
    void componentComplete() override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // The load workers call back into the item: they end when it leaves its window or parent, or when
    // its deferred deletion arrives, so that they are joined before its destruction begins, and start
    // again when it joins a window or parent after such an end.
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void touchUpdate(QTouchEvent* event);

    // The three label-layer slots (points, lines, polygons) of the map layer being painted.
    using LabelSlots = lbl::Layer* [3];

    void paintPass(QPainter* painter, int pass, int zoom);
    void paintVectorLayer(QPainter* painter, LayerVector* layer);
    void paintMultiPointLayer(QPainter* painter, LayerVector* layer);
    void paintMultiLineStringLayer(QPainter* painter, LayerVector* layer);
    void paintMultiPolygonLayer(QPainter* painter, LayerVector* layer);
    template <typename Draw> void paintLayerFeatures(QPainter* painter, LayerVector* layer, Draw&& draw);
    void addFeatureLabel(QPainter* painter, const VectorStyle& style, const Feature* feature,
                         LabelSlots& labelSlots, Layer* layer);
    void placeAndDrawLabels(QPainter* painter);
    void clearLabelState();
    // The pass went over the label limit: what it registered goes, and it registers no more.
    void leaveOutPassLabels();

    void paintEditLine(QPainter* painter);
    void paintEditPolar(QPainter* painter);
    void paintEditBox(QPainter* painter);
    void paintEditPolygon(QPainter* painter);
    void paintEditPoint(QPainter* painter);
    void paintVertexMarker(QPainter* painter, const VectorStyle& style, const QPointF& screen);
    void paintHandles(QPainter* painter);

    // Runs f and logs any exception instead of letting it reach the event loop or QML.
    template <typename F> static bool guarded(const char* where, F&& f) noexcept
    {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            logRefused(where, e.what());
        } catch (...) {
            logRefused(where, "unknown exception");
        }
        return false;
    }
    static void logRefused(const char* where, const char* what) noexcept;

    QPointF toScreen(double x, double y) const;
    QPointF toScreen(const QPointF& map) const { return toScreen(map.x(), map.y()); }
    QPointF toMap(const QPointF& screen) const;
    double selectionTolerance() const;
    void resetGesture();
    void editBufferChanged(eEditGeomType geomType);
    void editSetKWTUnchecked(eEditGeomType geomType, const QString& theWKT);

    // Members, in the order they are built.
    std::unique_ptr<geos::geom::PrecisionModel> m_precision;
    geos::geom::GeometryFactory* m_factory; // shared, lives as long as the process
    std::unique_ptr<ScaleBar> m_scaleBar;
    Proj m_proj;
    MapView m_view;
    SourceBag m_sources;
    LayerBag m_layers;
    std::unique_ptr<DownloadManager> m_download;
    RasterModel m_raster;
    DbBag m_dbBag;
    ProjDef m_proj4326;
    QPen m_mapPen;
    QColor m_background;
    bool m_basemapMask = false;
    bool m_redrawCaches = false;
    int m_loadWorkers = 0;
    QVector<WorkerLoadThread*> m_workers;
    // The workers were ended because the item left its window or parent.
    bool m_workersLeftWithItem = false;

    eClickMode m_clickMode = ClickNotify;
    eSelectionMode m_selectionMode = SelectionReplace;
    double m_selectionRadius = 10.0;

    QTimer m_wheelTimer;
    QPointF m_anchor;
    bool m_mouseDown = false;
    bool m_gesture = false;
    QPointF m_screenDrag;
    QPointF m_mapDrag;
    int m_pendingZoom = 0;
    // The current touch sequence already ended its gesture or tap when a first finger was lifted.
    bool m_touchHandled = false;

    QVector<QPointF> m_editLine;
    QVector<QPointF> m_editPolar;
    QVector<double> m_editPolarDistances;
    double m_editPolarAngle = 0.0;
    QVector<QPointF> m_editBox;
    QVector<QPointF> m_editPolygon;
    QVector<QPointF> m_editPoint;
    int m_editGeomType = EditLineString;
    QVector<EditHandle> m_handles;
    int m_pickedHandle = -1;

    VectorStyle m_fillStyle;
    VectorStyle m_lineStyle;
    VectorStyle m_constructionStyle;

    std::unique_ptr<lbl::LabelEngine> m_labelEngine;
    std::unique_ptr<LabelGeomConverter> m_labelConverter;
    QVector<KpxLabelGeom*> m_labelGeoms;
    // Keyed by label layer name and feature id: two map layers may hold features with the same id.
    using LabelKey = QPair<QString, int>;
    QHash<LabelKey, VectorStyle> m_labelStyles;
    // The text with its size in the style's font, measured once when the label is registered.
    QHash<LabelKey, QPair<QString, QSizeF>> m_labelTexts;
    int m_labelLimit = kDefaultLabelLimit;
    // Labelled features of the pass being painted, and whether they went over the limit.
    int m_passLabels = 0;
    bool m_passOverLabelLimit = false;
    // Screen points of the line or ring being drawn and the polygon's path, kept from one feature to
    // the next so that a dense view does not allocate per feature.
    QPolygonF m_screenPoints;
    QPainterPath m_screenPath;

    bool m_complete = false;

    // Repaint throttle of this item.
    QElapsedTimer m_lastThrottledRepaint;
    QTimer m_throttleTimer;
    // Set by a pass that left out a busy source: the item asks for one more paint.
    bool m_skippedBusySource = false;
};

} // namespace kpx
