#pragma once

#include "GisMap.h"
#include "OfflineTilePlan.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kpx {

// The map item of the offline download screen ("OfflineMap" in KpxGis 1.0): shows the OpenStreetMap
// base map and downloads, for the area it shows, every tile of one provider at every zoom level into
// the tile cache, so that the application map can show them without a network. The screen drives the
// download one step at a time: startProcess(n) asks for one tile, processDone(n) says it is stored.
//
// Only the reply of the step being run is taken; a late reply of an earlier step or of a replaced plan
// is dropped. GUI thread only.
class OfflineMap : public GisMap
{
    Q_OBJECT

public:
    enum eProcessType
    {
        DownloadOfflineTiles = 0,
        ProcessUndefined = 1
    };
    Q_ENUM(eProcessType)

    explicit OfflineMap(QQuickItem* parent = nullptr);
    ~OfflineMap() override;

    void setupMap() override;

    // NetworkNotifications: the tiles and the imagery metadata of the process.
    void authenticationRequired(QNetworkReply* reply, QString attrName, int attrId,
                                QAuthenticator* authenticator) override;
    bool unhandledTiledImage(QNetworkReply* reply, QString attrName, int attrId, int rasterId, int tileX,
                             int tileY, int tileZ) override;
    bool unhandledReply(QNetworkReply* reply, QString attrName, int attrId) override;

    Q_INVOKABLE bool saveCurrentView();
    Q_INVOKABLE bool restoreCurrentView();
    // The number of steps of the new plan, the start-up step included; 0 for another process type and
    // for an area that cannot be planned (too many tiles: see getPlanTiles).
    Q_INVOKABLE int prepareProcess(eProcessType processType, QString processParams);
    // Plans the download of the area shown for a provider named in lower case ("osm", "bing"): the
    // start-up step, then every tile the cache does not hold yet. Answers the number of steps, or 0
    // when the area cannot be planned.
    int prepareTileSteps(const QString& providerName);
    Q_INVOKABLE void startProcess(int step);
    // The tiles the last planned area covers at every zoom, and the most a plan may hold; for the
    // screen's message when an area is too large. Numbers, as QML has no 64-bit integer.
    Q_INVOKABLE double getPlanTiles();
    Q_INVOKABLE double getPlanLimit();

    // Public tile and imagery services; tests point them at a local server. The tile base holds "%1"
    // for the subdomain.
    static QString osmTileBase();
    static void setOsmTileBase(const QString& base);
    static QString bingServiceBase();
    static void setBingServiceBase(const QString& base);

    // For tests.
    const QVector<TileStep>& plan() const { return m_plan.steps(); }
    int pendingStep() const { return m_pendingStep; }

signals:
    void processDoing(int step);
    void processDone(int step);
    void processFinish(bool wentGood);

private:
    void runTileStep(int n);
    void finishProcess(bool wentGood);

    OfflineTilePlan m_plan;
    bool m_planUsable = false;
    eProcessType m_processType = ProcessUndefined;
    QString m_processParams;
    QStringList m_osmSubdomains{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QString m_bingImageUrl;
    QStringList m_bingSubdomains;
    int m_rotation = 0;
    // The step whose reply is awaited; -1 while none is.
    int m_pendingStep = -1;
    // Never asked for: no request of this item is named "curProcess".
    QString m_authUser;
    QString m_authPassword;
};

} // namespace kpx
