#pragma once

#include "LoadRequest.h"
#include "Source.h"
#include "SourceBagNotifications.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

class QPixmap;

namespace geos {
namespace geom {
class GeometryFactory;
}
} // namespace geos

namespace kpx {

class GisMapNotifications;

// The map's sources and the meeting point of the GUI thread and the load workers: it queues a load
// request per source that needs one after a view change, hands requests to the workers, lends tile
// pixmaps from a pool of at most 60, runs selection over the pickable sources and takes sources'
// lock words.
//
// Lock order: the queue mutex, then a source's lock word. A thread holding a lock word never takes the
// queue mutex.
class SourceBag : public SourceBagNotifications
{
public:
    static constexpr int kMaxPooledPixmaps = 60;
    static constexpr unsigned long kWaitMs = 5000;

    SourceBag(GisMapNotifications* owner, geos::geom::GeometryFactory* factory);
    ~SourceBag() override;
    SourceBag(const SourceBag&) = delete;
    SourceBag& operator=(const SourceBag&) = delete;

    Source* createSource(const QString& name, Source::Loader loader, const int& geomType);
    Source* createRasterSource(const QString& name, bool useTileCache, Source::Loader loader);
    Source* getSource(const QString& name) const;
    const QMap<QString, Source*>& sources() const { return m_sources; }

    // GUI thread: queue loads for the view envelope at the zoom level.
    void requestLoad(const geos::geom::Envelope& view, int zoom, double resolution = 0.0);
    // Workers: wait for a wake (at most 5000 ms) while nothing is queued and the worker's stop flag is
    // down; false once it is up. The flag is read here and raised by raiseStop, both under the queue
    // mutex, and the wake is sent under it: a worker about to wait cannot miss a stop.
    bool waitForRequest(const bool& stopFlag);
    // Takes the oldest request, its source locked.
    LoadRequest takeRequest();
    // Raises a worker's stop flag and wakes every waiting worker.
    void raiseStop(bool& stopFlag);
    bool isStopRaised(const bool& stopFlag) const;
    // Wakes every waiting worker.
    void wakeAllWorkers();
    int queuedCount() const;
    // The workers asleep waiting for a request.
    int waitingWorkers() const;

    QPixmap* acquirePixmap();
    void releasePixmap(QPixmap* pixmap) override;
    int pixmapsCreated() const;

    int selectAt(double x, double y, double tolerance, bool toggle, bool nearestOnly);
    int clearSelection();
    void setPickSource(const QString& name);

    bool tryLockSource(Source* source);
    void lockSource(Source* source);
    // Releases the lock word and delivers a change notification held back while it was taken.
    void unlockSource(Source* source);

    void sourcesChanged() override;
    void requestUpdate();

private:
    GisMapNotifications* m_owner;
    mutable QMutex m_queueMutex;
    QWaitCondition m_requestCondition;
    QMap<QString, Source*> m_sources;
    geos::geom::GeometryFactory* m_factory;
    QVector<LoadRequest> m_queue;
    int m_waitingWorkers = 0;
    mutable QMutex m_poolMutex;
    int m_pixmapsCreated = 0;
    QVector<QPixmap*> m_freePixmaps;
};

} // namespace kpx
