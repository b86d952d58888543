#pragma once

#include "FeatureTable.h"
#include "MetadataDescriptor.h"
#include "RTree.h"
#include "TileKey.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <geos/geom/Envelope.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace geos {
namespace geom {
class Geometry;
class GeometryFactory;
class Polygon;
} // namespace geom
} // namespace geos

namespace kpx {

class Feature;
class FeatureRaster;
class Layer;
class SourceBagNotifications;
class WorkerThreadContextBase;

// A named in-memory collection of features of one geometry type, with an R-tree over their boxes, a
// selection, the loader that fills it on a load worker and the state that tells the load queue when
// to fill it again.
//
// Threads: the GUI thread and the load workers share a source; its lock word serialises them. Every
// operation that changes features, index or selection is called by the holder of the lock word. While
// the word is held, change notifications (the selection-changed function and the bag's
// sourcesChanged) are held back and delivered after it is released, never under it.
class Source
{
public:
    using Loader = std::function<bool(WorkerThreadContextBase*, Source*, const geos::geom::Envelope&)>;

    // Holders of the lock word.
    enum LockCode
    {
        LockFree = 0,
        LockLoader = 1,
        LockPainter = 3,
        LockGui = 4,
        LockSelection = 5
    };

    Source(geos::geom::GeometryFactory* factory, Loader loader, const QString& name,
           SourceBagNotifications* bag);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    MetadataDescriptor settingsDescriptor;
    QVector<QVariant> settings;
    MetadataDescriptor attributeDescriptor;
    QString sourceText;
    std::function<void(Source*)> onSelectionChanged;

    const QString& name() const { return m_name; }

    // Features
    Feature* createFeature(int id, geos::geom::Geometry* geometry);
    FeatureRaster* createFeatureRaster(const geos::geom::Envelope& envelope, int id);
    void addFeature(Feature* feature);
    void removeFeatures(const QVector<int>& ids);
    void clearFeatures(bool notify);
    void removeTiles(const QSet<TileKey>& keys);
    int tileKeys(QSet<TileKey>& keys) const;
    Feature* getFeatureById(int id) const;
    FeatureRaster* getFeatureRasterById(int id) const;
    int countFeatures() const { return m_features.size(); }
    int search(const geos::geom::Envelope& envelope, QVector<int>& out, Layer* layer) const;
    int search(const geos::geom::Envelope& envelope, Layer* layer);
    const QVector<int>& searchResult() const { return m_searchResult; }
    void clearSearchResult() { m_searchResult.clear(); }
    std::unique_ptr<geos::geom::Polygon> envelopePolygon(const geos::geom::Envelope& envelope) const;

    // Selection
    int selectAt(double x, double y, double tolerance, bool toggle, bool nearestOnly, Layer* layer);
    int clearSelection();
    bool isSelected(int id) const { return m_selection.contains(id); }
    int selectionCount() const { return m_selection.size(); }
    const QSet<int>& selection() const { return m_selection; }
    int firstSelectedId() const;
    bool pruneSelection();
    void notifyChanged();

    // Loading
    bool load(WorkerThreadContextBase* context, const geos::geom::Envelope& envelope);
    // The view resolution of the load being run, set by the worker from its request before load().
    void setLoadResolution(double resolution) { m_loadResolution = resolution; }
    double loadResolution() const { return m_loadResolution; }
    void setGeomType(const int& type);
    void setRaster(bool useTileCache);
    void setLoadMode(const int& mode);
    // false asks for a new load; a load already running then cannot mark the source loaded.
    void setLoaded(bool loaded);
    void setLoadedEnvelope(const geos::geom::Envelope& envelope);
    // Stamp of the requests to reload; read when a load starts and handed to storeLoadResult.
    quint64 loadGeneration() const;
    // Stores a finished load: loaded and its area, unless a reload was asked for since the load
    // started (then the source stays unloaded). Returns whether the source is now loaded.
    bool storeLoadResult(bool ok, const geos::geom::Envelope& envelope, quint64 generation);
    void setMinZoom(int zoom) { m_minZoom = zoom; }
    void setDownloadEnabled(bool enabled) { m_downloadEnabled = enabled; }
    void setPickable(bool pickable) { m_pickable = pickable; }
    void touch() { ++m_revision; }

    // Users and layers
    int addLayer(Layer* layer);
    int removeLayer(Layer* layer);
    void addUsers(int delta) { m_users += delta; }
    void addBasemapUsers(int delta);
    int userCount() const { return m_basemapUsers + m_users; }
    int basemapUsers() const { return m_basemapUsers; }
    int users() const { return m_users; }

    // Lock word
    bool tryLock(int code);
    // Takes the word, waiting (asleep) until its holder releases it.
    void lock(int code);
    // Releases the word and wakes the threads waiting for it; true when a change notification was
    // held back meanwhile (it is then the caller's to deliver).
    bool unlock();
    // The threads asleep in lock().
    int lockWaiters() const;
    // Releases the word and delivers a held-back notification on this thread.
    void unlockAndNotify();
    int lockHolder() const { return m_lockWord.load(std::memory_order_acquire); }

    geos::geom::GeometryFactory* getGeometryFactory() const { return m_factory; }
    int geomType() const { return m_geomType; }
    bool isPickable() const { return m_pickable; }
    bool isRaster() const { return m_raster; }
    bool useTileCache() const { return m_useTileCache; }
    const QVector<Layer*>& layers() const { return m_layers; }
    geos::geom::Envelope loadedEnvelope() const;
    bool isLoaded() const;
    int loadMode() const { return m_loadMode; }
    int minZoom() const { return m_minZoom; }
    bool isDownloadEnabled() const { return m_downloadEnabled; }
    int revision() const { return m_revision.load(std::memory_order_relaxed); }
    int maxId() const { return m_maxId; }

private:
    void announceChange();
    void destroyFeature(Feature* feature);
    void clearAll();

    FeatureTable m_features;
    QString m_name;
    std::atomic<int> m_lockWord{0};
    std::atomic<bool> m_notifyPending{false};
    // A blocking acquisition sleeps on the condition, which every release signals.
    mutable std::mutex m_lockWaitMutex;
    std::condition_variable m_lockReleased;
    int m_lockWaiters = 0; // guarded by m_lockWaitMutex
    geos::geom::GeometryFactory* m_factory;
    int m_geomType = 0;
    int m_basemapUsers = 0;
    int m_users = 0;
    int m_minZoom = 0;
    int m_loadMode = 0;
    mutable QMutex m_stateMutex; // guards the three load-state members below
    bool m_loaded = true;
    geos::geom::Envelope m_loadedEnvelope;
    quint64 m_loadGeneration = 0;
    bool m_downloadEnabled = true;
    RTree<int, double, 2, double, 8, 4> m_index;
    QVector<int> m_searchResult;
    int m_maxId = 0;
    std::atomic<int> m_revision{0};
    bool m_pickable = false;
    Loader m_loader;
    bool m_raster = false;
    bool m_useTileCache = false;
    double m_loadResolution = 0.0;
    QSet<int> m_selection;
    SourceBagNotifications* m_bag;
    QVector<Layer*> m_layers;
};

// Holds a source's lock word for one scope, waiting for it if need be, and releases it however the
// scope ends, delivering the change notification held back meanwhile. The painter's try-lock is taken
// by hand, as it must not wait.
class SourceLocker
{
public:
    explicit SourceLocker(Source* source, int code = Source::LockGui) : m_source(source)
    {
        m_source->lock(code);
    }
    ~SourceLocker() { m_source->unlockAndNotify(); }
    SourceLocker(const SourceLocker&) = delete;
    SourceLocker& operator=(const SourceLocker&) = delete;

private:
    Source* m_source;
};

} // namespace kpx
