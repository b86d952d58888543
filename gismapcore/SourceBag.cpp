/*
 * Connects the GUI thread, which asks for loads as the view changes, with the workers that carry
 * them out. requestLoad decides which sources must be filled for a view and keeps at most one
 * queued request per source; a worker calls waitForRequest and then takeRequest, which hands over
 * the request with its source already locked. The queue, its condition and the count of sleeping
 * workers share one mutex, while the pixmap pool has its own, so lending tiles does not contend
 * with queueing. Selection locks one source at a time and adds up the results.
 */
#include "SourceBag.h"

#include "GisMapNotifications.h"
#include "KpxException.h"
#include "Layer.h"
#include "MapLog.h"

#include <QPixmap>

#include <algorithm>

namespace kpx {

SourceBag::SourceBag(GisMapNotifications* owner, geos::geom::GeometryFactory* factory)
    : m_owner(owner), m_factory(factory)
{
}

SourceBag::~SourceBag()
{
    // Sources first: their tiles give pooled pixmaps back to the free list.
    qDeleteAll(m_sources);
    m_sources.clear();
    qDeleteAll(m_freePixmaps);
    m_freePixmaps.clear();
}

Source* SourceBag::createSource(const QString& name, Source::Loader loader, const int& geomType)
{
    // Checked before anything is allocated, so a duplicate name throws with the map unchanged.
    // Inserting regardless would replace the stored pointer and lose the earlier source, which the
    // destructor could then no longer delete.
    if (m_sources.contains(name))
        throw KpxException(QStringLiteral("Error on %1: source %2 already exists")
                               .arg(QStringLiteral("kpx::SourceBag::createSource"), name));
    auto* source = new Source(m_factory, std::move(loader), name, this);
    source->setGeomType(geomType);
    m_sources.insert(name, source);
    return source;
}

Source* SourceBag::createRasterSource(const QString& name, bool useTileCache, Source::Loader loader)
{
    Source* source = createSource(name, std::move(loader), 0);
    source->setRaster(useTileCache);
    // Mode 2 ties loading to the area: requestLoad queues a raster again whenever its loaded
    // envelope differs from the view at all.
    source->setLoadMode(2);
    return source;
}

Source* SourceBag::getSource(const QString& name) const
{
    return m_sources.value(name, nullptr);
}

void SourceBag::requestLoad(const geos::geom::Envelope& view, int zoom, double resolution)
{
    int needed = 0;
    int queued = 0;
    {
        QMutexLocker guard(&m_queueMutex);
        bool grownReady = false;
        geos::geom::Envelope grown;
        for (Source* source : qAsConst(m_sources)) {
            if (source->userCount() == 0)
                continue;
            if (zoom < source->minZoom()) {
                qCDebug(lcMap).noquote() << "under z" << source->name();
                continue;
            }
            // Mode 0 is never queued here, mode 1 loads once and again only after the source is
            // marked unloaded, mode 2 also depends on the area already loaded, and other values
            // load on every call.
            const int mode = source->loadMode();
            if (mode == 0)
                continue;
            bool need = false;
            if (mode == 1) {
                need = !source->isLoaded();
            } else if (mode == 2) {
                if (!source->isLoaded())
                    need = true;
                else if (source->isRaster())
                    need = !(source->loadedEnvelope() == view);
                else
                    need = !source->loadedEnvelope().covers(&view);
            } else {
                need = true;
            }
            if (!need)
                continue;
            ++needed;

            geos::geom::Envelope envelope = view;
            if (!source->isRaster()) {
                if (!grownReady) {
                    // Each vector load covers the view plus 30 % of its larger side all round, so
                    // small pans are served without loading again.
                    grown = view;
                    // A view 1000 wide and 600 high gives a margin of 300 on each side, so the
                    // request covers 1600 by 1200. The result is computed once and shared by the
                    // vector sources of this call; rasters keep the exact view, as their loaded
                    // area is compared for equality.
                    const double margin = 0.3 * std::max(view.getWidth(), view.getHeight());
                    grown.expandBy(margin, margin);
                    grownReady = true;
                }
                envelope = grown;
            }
            // A source still waiting in the queue gets the newest envelope and resolution in
            // place. It keeps its turn, and rapid view changes do not pile up loads for views
            // already left behind.
            auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                   [source](const LoadRequest& r) { return r.source == source; });
            if (it != m_queue.end()) {
                it->envelope = envelope;
                it->resolution = resolution;
            } else {
                m_queue.append(LoadRequest{envelope, source, resolution});
            }
        }
        queued = m_queue.size();
        if (needed == 0)
            return;
        // One queued request needs one worker; with two or more, all sleepers are woken and those
        // that find the queue empty get a blank request.
        if (queued < 2)
            m_requestCondition.wakeOne();
        else
            m_requestCondition.wakeAll();
    }
}

bool SourceBag::waitForRequest(const bool& stopFlag)
{
    QMutexLocker guard(&m_queueMutex);
    // A request queued before this worker began to wait (a worker just started, or one that was busy)
    // has spent its wake-up already: take it now instead of sleeping for the whole wait.
    if (!stopFlag && m_queue.isEmpty()) {
        ++m_waitingWorkers;
        m_requestCondition.wait(&m_queueMutex, kWaitMs);
        --m_waitingWorkers;
    }
    // True does not promise a request: the wait may have timed out, or another worker may have
    // emptied the queue first. The caller has to cope with what takeRequest returns then.
    return !stopFlag;
}

LoadRequest SourceBag::takeRequest()
{
    QMutexLocker guard(&m_queueMutex);
    // An empty queue yields a default-constructed request instead of waiting, so callers check its
    // source before using it.
    if (m_queue.isEmpty())
        return LoadRequest();
    LoadRequest request = m_queue.first();
    // The word is taken while the request is still queued and the queue mutex held, so no other
    // worker can take the same request meanwhile. This may sleep until the present holder lets go,
    // and requestLoad blocks for as long. The caller must release the word after the load.
    if (request.source)
        request.source->lock(Source::LockLoader);
    m_queue.removeFirst();
    return request;
}

void SourceBag::raiseStop(bool& stopFlag)
{
    QMutexLocker guard(&m_queueMutex);
    stopFlag = true;
    m_requestCondition.wakeAll();
}

bool SourceBag::isStopRaised(const bool& stopFlag) const
{
    QMutexLocker guard(&m_queueMutex);
    return stopFlag;
}

void SourceBag::wakeAllWorkers()
{
    QMutexLocker guard(&m_queueMutex);
    m_requestCondition.wakeAll();
}

int SourceBag::queuedCount() const
{
    QMutexLocker guard(&m_queueMutex);
    return m_queue.size();
}

int SourceBag::waitingWorkers() const
{
    QMutexLocker guard(&m_queueMutex);
    return m_waitingWorkers;
}

// Reuses a returned pixmap before creating one. The creation count never goes down, so once 60
// exist and none is free the result is null, and callers must handle that.
QPixmap* SourceBag::acquirePixmap()
{
    QMutexLocker guard(&m_poolMutex);
    if (!m_freePixmaps.isEmpty())
        return m_freePixmaps.takeLast();
    if (m_pixmapsCreated >= kMaxPooledPixmaps) {
        qCDebug(lcMap) << "pixamp cache is full";
        return nullptr;
    }
    ++m_pixmapsCreated;
    return new QPixmap();
}

void SourceBag::releasePixmap(QPixmap* pixmap)
{
    if (!pixmap)
        return;
    QMutexLocker guard(&m_poolMutex);
    // A pixmap given back twice is listed once; otherwise two tiles could be lent the same one and
    // the destructor would delete it twice.
    if (!m_freePixmaps.contains(pixmap))
        m_freePixmaps.append(pixmap);
}

int SourceBag::pixmapsCreated() const
{
    QMutexLocker guard(&m_poolMutex);
    return m_pixmapsCreated;
}

int SourceBag::selectAt(double x, double y, double tolerance, bool toggle, bool nearestOnly)
{
    int sum = 0;
    for (Source* source : qAsConst(m_sources)) {
        if (source->userCount() == 0 || source->isRaster() || !source->isPickable())
            continue;
        // Released at the end of each pass, so a source's held-back change notification goes out
        // before the next source is locked.
        SourceLocker locker(source, Source::LockSelection);
        // Clears this source even when none of its layers is visible, so an earlier pick does not
        // linger there.
        if (nearestOnly)
            source->clearSelection();
        // One pick per source, however many visible layers draw it: a second layer would toggle the
        // same features straight back.
        for (Layer* layer : source->layers()) {
            if (layer->isVisible()) {
                sum += source->selectAt(x, y, tolerance, toggle, nearestOnly, layer);
                break;
            }
        }
    }
    return sum;
}

int SourceBag::clearSelection()
{
    int sum = 0;
    for (Source* source : qAsConst(m_sources)) {
        if (source->userCount() == 0 || source->isRaster() || !source->isPickable())
            continue;
        SourceLocker locker(source, Source::LockSelection);
        sum += source->clearSelection();
    }
    return sum;
}

void SourceBag::setPickSource(const QString& name)
{
    // At most one source stays pickable, as names are unique; a name that matches none turns
    // picking off for all of them.
    for (Source* source : qAsConst(m_sources))
        source->setPickable(source->name() == name);
}

bool SourceBag::tryLockSource(Source* source)
{
    return source->tryLock(Source::LockPainter);
}

void SourceBag::lockSource(Source* source)
{
    source->lock(Source::LockGui);
}

void SourceBag::unlockSource(Source* source)
{
    source->unlockAndNotify();
}

void SourceBag::sourcesChanged()
{
    if (m_owner)
        m_owner->sourcesChanged();
}

void SourceBag::requestUpdate()
{
    if (m_owner)
        m_owner->requestUpdate();
}

} // namespace kpx
