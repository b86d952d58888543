/*
 * Runs a tile download as a chain of steps over a plan built by prepareProcess. A step that needs
 * the network records its number in m_pendingStep, emits a download request and returns; the reply
 * comes back through unhandledReply for the imagery metadata or unhandledTiledImage for a tile.
 * Those store the result and emit processDone, after which the next step can be started. Step 0 of
 * a Bing plan has to succeed before its tiles, as it supplies their address and subdomains.
 * processFinish ends the run, with true once the step number passes the last step and false on a
 * failure.
 */
#include "OfflineMap.h"

#include "AppLog.h"
#include "LayerRaster.h"
#include "MetadataDescriptor.h"
#include "SavedView.h"
#include "Source.h"
#include "TileMath.h"

#include <QAuthenticator>
#include <QNetworkReply>
#include <QUrl>

namespace kpx {

namespace {

const QString kBingStartup = QStringLiteral("dwn_BingStartup");

QString g_osmTileBase = QStringLiteral("https://%1.tile.openstreetmap.org");
QString g_bingServiceBase = QStringLiteral("https://dev.virtualearth.net");

} // namespace

OfflineMap::OfflineMap(QQuickItem* parent) : GisMap(parent) {}

OfflineMap::~OfflineMap()
{
    // The workers call back into this item. They ended when it left its window or its deletion
    // arrived; an item deleted directly still has them.
    stopLoadWorkers();
}

QString OfflineMap::osmTileBase()
{
    return g_osmTileBase;
}

void OfflineMap::setOsmTileBase(const QString& base)
{
    g_osmTileBase = base;
}

QString OfflineMap::bingServiceBase()
{
    return g_bingServiceBase;
}

void OfflineMap::setBingServiceBase(const QString& base)
{
    g_bingServiceBase = base;
}

void OfflineMap::setupMap()
{
    guarded("kpx::OfflineMap::setupMap", [this] {
        m_view.setCenter(1475303, 5183527);
        setLoadWorkers(2);
        LayerRaster* osm = addOsmBasemap(true);
        if (!osm)
            return;
        // The base map shown comes from the same tile servers as the download.
        Source* source = m_sources.getSource(QStringLiteral("osm"));
        // The setting is found through its position in the descriptor; without a "baseurl" entry
        // the source keeps the address it has.
        const int at = source ? source->settingsDescriptor.indexOf(QStringLiteral("baseurl")) : -1;
        if (at >= 0)
            MetadataDescriptor::setValue(source->settings, at, osmTileBase());
        m_layers.setLayerVisible(osm, true);
        m_layers.refresh();
        update();
    });
}

bool OfflineMap::saveCurrentView()
{
    bool ok = false;
    guarded("kpx::OfflineMap::saveCurrentView", [&] { ok = SavedView::save(m_view); });
    return ok;
}

bool OfflineMap::restoreCurrentView()
{
    bool ok = false;
    guarded("kpx::OfflineMap::restoreCurrentView", [&] { ok = SavedView::restore(m_view); });
    return ok;
}

int OfflineMap::prepareProcess(eProcessType processType, QString processParams)
{
    int steps = 0;
    guarded("kpx::OfflineMap::prepareProcess", [&] {
        m_processType = processType;
        m_processParams = processParams.toLower();
        m_pendingStep = -1; // a reply of the replaced plan is no longer awaited
        if (processType == DownloadOfflineTiles) {
            steps = prepareTileSteps(m_processParams);
        } else {
            // With no usable plan, startProcess ends at once with processFinish(false).
            m_planUsable = false;
            m_plan.clear();
        }
    });
    return steps;
}

// The old plan is dropped before anything can fail, so a failed attempt never leaves it runnable.
// The cache is opened first because planning consults it for the tiles it already holds.
int OfflineMap::prepareTileSteps(const QString& providerName)
{
    m_planUsable = false;
    m_plan.clear();
    if (!m_raster.open()) {
        qCWarning(lcApp) << "kpx::OfflineMap::prepareProcess"
                         << "the tile cache cannot be opened";
        return 0;
    }
    m_planUsable =
        m_plan.build(m_view.envelope(), providerName, m_proj, m_raster) == OfflineTilePlan::PlanReady;
    return m_planUsable ? m_plan.steps().size() : 0;
}

double OfflineMap::getPlanTiles()
{
    return double(m_plan.areaTiles());
}

double OfflineMap::getPlanLimit()
{
    return double(OfflineTilePlan::kTileLimit);
}

void OfflineMap::startProcess(int step)
{
    if (m_processType != DownloadOfflineTiles || !m_planUsable) {
        finishProcess(false);
        return;
    }
    // A false answer from guarded still ends the run, so the screen is not left waiting for a
    // signal.
    if (!guarded("kpx::OfflineMap::startProcess", [&] { runTileStep(step); }))
        finishProcess(false);
}

// The pending step is cleared before the signal: a slot may start a new run at once, and clearing
// afterwards would wipe the step it had just set.
void OfflineMap::finishProcess(bool wentGood)
{
    m_pendingStep = -1;
    emit processFinish(wentGood);
}

void OfflineMap::runTileStep(int n)
{
    const QVector<TileStep>& steps = m_plan.steps();
    // With 5 steps the valid numbers are 0 to 4, and step 5 reports success. A usable plan without
    // steps succeeds at step 0.
    if (n >= steps.size()) {
        finishProcess(true);
        return;
    }
    if (n < 0) {
        finishProcess(false);
        return;
    }
    // A copy stays valid even if a slot called by a signal below rebuilds the plan.
    const TileStep step = steps.at(n);
    if (step.kind == 0) {
        m_rotation = 0;
        // Provider 1 has its subdomains built in, so its start-up step is done without a request.
        if (step.provider == 1) {
            emit processDone(n);
            return;
        }
        if (step.provider != 2) {
            // No tile server is known for the provider: nothing could ever be downloaded.
            finishProcess(false);
            return;
        }
        // Percent-encoding keeps a character such as "&" in the key from ending the query value.
        const QString key = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(KPX_IMAGERY_KEY)));
        const QUrl url(bingServiceBase() +
                       QStringLiteral("/REST/V1/Imagery/Metadata/Aerial?output=json&key=%1").arg(key));
        // Set before the request is emitted, because a reply delivered during the emit would
        // otherwise be dropped as not awaited.
        m_pendingStep = n;
        emit askDownload(url, VerbGet, kBingStartup, n);
        emit processDoing(n);
        return;
    }
    if (step.kind != 1) {
        finishProcess(false);
        return;
    }
    QString address;
    QString name;
    if (step.provider == 1 && !m_osmSubdomains.isEmpty()) {
        // The index moves before it is used: starting from 0, the subdomains a, b, c are taken in
        // the order b, c, a, which spreads the requests over the servers.
        m_rotation = (m_rotation + 1) % m_osmSubdomains.size();
        address = osmTileBase().arg(m_osmSubdomains.at(m_rotation)) +
                  QStringLiteral("/%1/%2/%3.png").arg(step.zoom).arg(step.x).arg(step.y);
        name = QStringLiteral("dwn_osm");
    } else if (step.provider == 2 && !m_bingSubdomains.isEmpty() && !m_bingImageUrl.isEmpty()) {
        m_rotation = (m_rotation + 1) % m_bingSubdomains.size();
        // Both values are filled in one pass, the subdomain at the lowest numbered marker of the
        // address and the quadkey at the next.
        address = m_bingImageUrl.arg(m_bingSubdomains.at(m_rotation), tileQuadKey(step.x, step.y, step.zoom));
        name = QStringLiteral("dwn_bing");
    } else {
        finishProcess(false);
        return;
    }
    m_pendingStep = n;
    emit askDownloadTiledImage(QUrl(address), VerbGet, name, n, step.provider, step.x, step.y, step.zoom);
    emit processDoing(n);
}

void OfflineMap::authenticationRequired(QNetworkReply* reply, QString attrName, int attrId,
                                        QAuthenticator* authenticator)
{
    Q_UNUSED(reply)
    Q_UNUSED(attrId)
    if (attrName == QLatin1String("curProcess") && authenticator) {
        authenticator->setUser(m_authUser);
        authenticator->setPassword(m_authPassword);
    }
}

// False is returned only together with processFinish(false). True means that the tile was stored
// or that the reply was not the awaited one.
bool OfflineMap::unhandledTiledImage(QNetworkReply* reply, QString attrName, int attrId, int rasterId,
                                     int tileX, int tileY, int tileZ)
{
    if (!attrName.startsWith(QLatin1String("dwn_")))
        return true;
    // Only the step being run: a late reply of an earlier step or plan is dropped.
    if (attrId != m_pendingStep || m_pendingStep < 0)
        return true;
    // Cleared before processDone, since a slot may start the next step directly and set it again.
    // A second reply for this step then fails the check above.
    m_pendingStep = -1;
    bool stored = false;
    guarded("kpx::OfflineMap::unhandledTiledImage", [&] {
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || rasterId == 0)
            return;
        // The cache keeps only bodies that decode as an image.
        QByteArray body;
        int tileId = 0;
        // The order matters: the tile id has to be found or created before the body can be stored
        // under it, and the first failure skips the rest.
        stored = DownloadManager::readBody(reply, body) && m_raster.open() &&
                 m_raster.getOrCreateTileId(rasterId, tileX, tileY, tileZ, tileId) &&
                 m_raster.createTile(tileId, body);
    });
    if (!stored) {
        qCWarning(lcApp) << "kpx::OfflineMap::unhandledTiledImage"
                         << "tile" << tileZ << tileX << tileY << "of step" << attrId << "not stored";
        // One tile that cannot be stored ends the whole run. Tiles stored earlier stay in the
        // cache, so a new plan can leave them out.
        finishProcess(false);
        return false;
    }
    emit processDone(attrId);
    return true;
}

bool OfflineMap::unhandledReply(QNetworkReply* reply, QString attrName, int attrId)
{
    if (attrName != kBingStartup)
        return true;
    if (attrId != m_pendingStep || m_pendingStep < 0)
        return true;
    m_pendingStep = -1;
    bool read = false;
    guarded("kpx::OfflineMap::unhandledReply", [&] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        QString imageUrl;
        std::vector<QString> subdomains;
        QByteArray body;
        if (!DownloadManager::readBody(reply, body) || !parseBingMetadata(body, imageUrl, subdomains))
            return;
        // The members change only after the whole reply has parsed, so a bad reply keeps the
        // earlier values. Emptying the list first stops a second run from holding every subdomain
        // twice.
        m_bingImageUrl = imageUrl;
        m_bingSubdomains.clear();
        for (const QString& name : subdomains)
            m_bingSubdomains << name;
        read = true;
    });
    if (!read) {
        finishProcess(false);
        return false;
    }
    emit processDone(attrId);
    return true;
}

} // namespace kpx
