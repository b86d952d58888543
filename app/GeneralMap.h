#pragma once

#include "GisMap.h"

#include <QPointF>
#include <QString>
#include <QVariant>
#include <functional>

class VivIvodo;
class ThemeEntry;

namespace kpx {

class LayerVector;
class Source;

// The map item of the map screen ("GeneralMap" in KpxGis 1.0): a GisMap that shows and edits the
// survey data. Its set-up restores the saved view, starts three load workers with their own database
// connections, creates the survey sources and layers with their styles, themes, loaders and selection
// call-backs, and adds the two base maps. It reaches the data model through applicationModel() only.
//
// Threads: the invokables, the selection call-backs and the replies run on the GUI thread; the
// loaders and the worker-context call-backs on the load workers. The source values the loaders read
// ("filter", "notes_mode", "loadseq") are read and written under the source's lock word.
class GeneralMap : public GisMap
{
    Q_OBJECT

public:
    enum eFormatType
    {
        FormatProjected = 0,
        FormatLatLon = 1,
        FormatMonteMarioZone1 = 2,
        FormatMonteMarioZone2 = 3,
        FormatW3W = 4
    };
    Q_ENUM(eFormatType)

    explicit GeneralMap(QQuickItem* parent = nullptr);
    ~GeneralMap() override;

    void setupMap() override;

    // GisMapNotifications: one database connection per load worker.
    WorkerThreadContextBase* createWorkerContext(int workerIndex) override;
    void prepareWorkerContext(WorkerThreadContextBase* context, const QString& sourceText,
                              Source* source) override;

    // NetworkNotifications: the three-word address replies.
    bool unhandledReply(QNetworkReply* reply, QString attrName, int attrId) override;

    // The selection call-back of the pickable survey sources, run after each change of a source's
    // selection: updates the data model's selection and the scale bar's notes. Called on a load worker
    // (a reload dropped selected features), it runs again on the GUI thread.
    void onFeaturePicked(Source* source);

    static void formatCoordPair(QString& out, const QPointF& point, bool swap, int decimals);

    // View and reloads.
    Q_INVOKABLE bool saveCurrentView();
    Q_INVOKABLE bool restoreCurrentView();
    Q_INVOKABLE void processMapZoom();
    // GPS position and points of interest.
    Q_INVOKABLE bool addPoi(QString description);
    Q_INVOKABLE void setGPSPosition(double latitude, double longitude);
    Q_INVOKABLE void centerGPSPosition();
    // Coordinates and three-word addresses.
    Q_INVOKABLE QString getFormattedCoords(QPointF theCoordinates, eFormatType whatFormat);
    Q_INVOKABLE void gotoFormattedCoords(QString theCoordinates, eFormatType whatFormat);
    Q_INVOKABLE void setCurrentPickSource(QString srcName);
    Q_INVOKABLE void processReloads();
    // Nodes.
    Q_INVOKABLE QString nodesAdd(double x, double y);
    Q_INVOKABLE void nodesMove(int nodeId, double x, double y);
    Q_INVOKABLE QString nodesDelete(int nodeId);
    Q_INVOKABLE void setLinkStart(int nodeId);
    Q_INVOKABLE void setLinkEnd(int nodeId);
    Q_INVOKABLE int getNodesTheme();
    Q_INVOKABLE void setNodesTheme(int themeId);
    Q_INVOKABLE int getNodesFilter();
    Q_INVOKABLE void setNodesFilter(int newVal);
    // Segments.
    Q_INVOKABLE QString routeDelete(int routeId);
    Q_INVOKABLE QString routeSaveDrawn();
    Q_INVOKABLE bool routeEditDrawn();
    Q_INVOKABLE bool routeSaveEdited();
    Q_INVOKABLE QString routeSaveLinked(int nodeA, int nodeB);
    Q_INVOKABLE int getRoutesTheme();
    Q_INVOKABLE void setRoutesTheme(int themeId);
    Q_INVOKABLE int getRoutesFilter();
    Q_INVOKABLE void setRoutesFilter(int newVal);
    // Parcels and notes.
    Q_INVOKABLE bool setParcelList();
    Q_INVOKABLE int getShowAllNotes();
    Q_INVOKABLE void setShowAllNotes(int newVal);

    // For tests and the screen's helpers.
    Source* gpsSource() const { return m_gpsSource; }
    Source* routesSource() const { return m_routesSource; }
    Source* nodesSource() const { return m_nodesSource; }
    Source* parcelsSource() const { return m_parcelsSource; }
    Source* pniRoutesSource() const { return m_pniRoutesSource; }
    Source* pniPlanimetriaSource() const { return m_pniPlanimetriaSource; }
    Source* photoRoutesSource() const { return m_photoRoutesSource; }
    Source* photoNodesSource() const { return m_photoNodesSource; }
    int linkStartNode() const { return m_linkStartNode; }
    // The prefix of this item's worker connection names; the worker index follows it.
    const QString& workerConnectionPrefix() const { return m_connectionPrefix; }

signals:
    void w3wReadyGet(QString theWords);

private:
    using ModelLoader = std::function<bool(VivIvodo*, WorkerThreadContextBase*, Source*,
                                           const geos::geom::Envelope&, QString&)>;

    Source* createSurveySource(const QString& name, int geomType, ModelLoader loader, int loadMode,
                               int minZoom);
    LayerVector* createSurveyLayer(Source* source, const QString& description, const QString& original,
                                   bool visible, int minZoom);
    void createPhotoLayers();
    void attachSelection(Source* source);
    bool readNodePosition(int pkid, QPointF& point);
    void drawLink(int startNode, int endNode);

    QVariant sourceValue(Source* source, const QString& name);
    void setSourceValue(Source* source, const QString& name, const QVariant& value);
    void markForReload(Source* source);
    bool projectIsReadOnly();
    bool fillLineBuffer(const QVector<QPointF>& points);
    bool centreOnLatLon(double latitude, double longitude);

    Source* m_gpsSource = nullptr;
    LayerVector* m_gpsLayer = nullptr;
    Source* m_routesSource = nullptr;
    Source* m_nodesSource = nullptr;
    Source* m_parcelsSource = nullptr;
    Source* m_pniRoutesSource = nullptr;
    Source* m_pniPlanimetriaSource = nullptr;
    Source* m_photoRoutesSource = nullptr;
    Source* m_photoNodesSource = nullptr;
    LayerVector* m_routesLayer = nullptr;
    LayerVector* m_nodesLayer = nullptr;
    LayerVector* m_parcelsLayer = nullptr;
    LayerVector* m_pniRoutesLayer = nullptr;
    LayerVector* m_pniPlanimetriaLayer = nullptr;
    LayerVector* m_photoRoutesLayer = nullptr;
    LayerVector* m_photoNodesLayer = nullptr;
    int m_linkStartNode = 0;
    QString m_connectionPrefix;
};

} // namespace kpx
