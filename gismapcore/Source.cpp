/*
 * Owns the features of a map source, keyed by id, with a spatial index over their boxes and a set
 * of selected ids. Features enter through addFeature, and search and selectAt find them through
 * the index. The lock word serialises longer operations such as loads; the load state has a mutex
 * of its own, so it can be read while the word is held. A selection change is reported at once
 * when the word is free; otherwise it is flagged and reported by unlockAndNotify, so a holder that
 * calls plain unlock has to act on its result.
 */
#include "Source.h"

#include "Feature.h"
#include "FeatureRaster.h"
#include "KpxException.h"
#include "SourceBagNotifications.h"

#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFactory.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LinearRing.h>
#include <geos/geom/Point.h>
#include <geos/geom/Polygon.h>

#include <algorithm>
#include <limits>

namespace kpx {

namespace {

// Box of a geometry for the index; false for an empty geometry, which is kept but never indexed.
bool indexBox(const geos::geom::Geometry* geometry, double min[2], double max[2])
{
    if (!geometry || geometry->isEmpty())
        return false;
    const geos::geom::Envelope* e = geometry->getEnvelopeInternal();
    if (!e || e->isNull())
        return false;
    min[0] = e->getMinX();
    min[1] = e->getMinY();
    max[0] = e->getMaxX();
    max[1] = e->getMaxY();
    return true;
}

} // namespace

Source::Source(geos::geom::GeometryFactory* factory, Loader loader, const QString& name,
               SourceBagNotifications* bag)
    : m_name(name), m_factory(factory), m_loader(std::move(loader)), m_bag(bag)
{
}

Source::~Source()
{
    // No call-backs from here: the map item that would receive them is being torn down.
    clearAll();
    m_selection.clear();
}

// ---------------------------------------------------------------------------------------------
// Features

Feature* Source::createFeature(int id, geos::geom::Geometry* geometry)
{
    return new Feature(id, geometry);
}

// The first corner is repeated as the fifth point because a GEOS ring has to be closed. The caller
// owns the polygon.
std::unique_ptr<geos::geom::Polygon> Source::envelopePolygon(const geos::geom::Envelope& e) const
{
    auto seq = m_factory->getCoordinateSequenceFactory()->create(std::size_t(5), std::size_t(2));
    seq->setAt(geos::geom::Coordinate(e.getMinX(), e.getMinY()), 0);
    seq->setAt(geos::geom::Coordinate(e.getMinX(), e.getMaxY()), 1);
    seq->setAt(geos::geom::Coordinate(e.getMaxX(), e.getMaxY()), 2);
    seq->setAt(geos::geom::Coordinate(e.getMaxX(), e.getMinY()), 3);
    seq->setAt(geos::geom::Coordinate(e.getMinX(), e.getMinY()), 4);
    return m_factory->createPolygon(m_factory->createLinearRing(std::move(seq)));
}

FeatureRaster* Source::createFeatureRaster(const geos::geom::Envelope& envelope, int id)
{
    if (!m_raster)
        throw KpxException(QStringLiteral("Error on %1: operation not allowed if this is not a raster layer")
                               .arg(QStringLiteral("kpx::Source::createFeatureRaster")));
    return new FeatureRaster(id, envelopePolygon(envelope).release(), m_bag);
}

// After success the source owns the feature and frees it in destroyFeature. Both checks come
// before any change, so when one throws, the source is as before and the feature is still the
// caller's to delete.
void Source::addFeature(Feature* feature)
{
    const int type = feature->geometry ? int(feature->geometry->getGeometryTypeId()) : -1;
    if (type != m_geomType)
        throw KpxException(QStringLiteral("Error on %1: feature with id=%2, type=%3 is not of type %4")
                               .arg(QStringLiteral("kpx::Source::addFeature"))
                               .arg(feature->id)
                               .arg(type)
                               .arg(m_geomType));
    if (feature->id != 0 && m_features.contains(feature->id))
        throw KpxException(QStringLiteral("Error on %1: feature with id=%2 is already in features")
                               .arg(QStringLiteral("kpx::Source::addFeature"))
                               .arg(feature->id));
    // Id 0 asks for the next free id. With a highest id of 7, a feature with id 12 raises it to
    // 12, and the next one with id 0 becomes 13.
    if (feature->id == 0)
        feature->id = ++m_maxId;
    else if (feature->id > m_maxId)
        m_maxId = feature->id;

    m_features.insert(feature->id, feature);
    double min[2];
    double max[2];
    if (indexBox(feature->geometry, min, max))
        m_index.insert(min, max, feature->id);
    ++m_revision;
}

// The geometry goes back to the factory that this source was given, so that factory must outlive
// the source. The pointer is cleared before the delete, so the Feature destructor finds no
// geometry.
void Source::destroyFeature(Feature* feature)
{
    if (feature->geometry)
        m_factory->destroyGeometry(feature->geometry);
    feature->geometry = nullptr;
    delete feature; // a raster tile gives a pooled pixmap back to the pool
}

void Source::removeFeatures(const QVector<int>& ids)
{
    if (ids.isEmpty())
        return;
    bool selectionChanged = false;
    for (int id : ids) {
        Feature* feature = m_features.take(id);
        if (!feature)
            continue;
        if (m_selection.remove(id))
            selectionChanged = true;
        double min[2];
        double max[2];
        // The box is computed again from the geometry, so this must come before destroyFeature,
        // and the geometry must not change while it is indexed.
        if (indexBox(feature->geometry, min, max))
            m_index.remove(min, max, id);
        destroyFeature(feature);
    }
    ++m_revision;
    if (selectionChanged)
        announceChange();
}

// Leaves the selection, the highest id and the revision to the caller. The table is cleared last
// because it holds dangling pointers once the features are destroyed.
void Source::clearAll()
{
    m_index.removeAll();
    m_features.forEach([this](int, Feature* feature) { destroyFeature(feature); });
    m_features.clear();
}

// With notify false the selected ids stay, so a feature that returns under the same id is still
// selected; pruneSelection drops the others.
void Source::clearFeatures(bool notify)
{
    if (m_features.isEmpty()) {
        m_maxId = 0;
        return;
    }
    if (notify && !m_selection.isEmpty()) {
        m_selection.clear();
        ++m_revision;
        announceChange();
    }
    clearAll();
    ++m_revision;
    m_maxId = 0;
}

int Source::tileKeys(QSet<TileKey>& keys) const
{
    m_features.forEach([&keys](int, Feature* feature) {
        if (auto* tile = dynamic_cast<FeatureRaster*>(feature))
            keys.insert(tile->tileKey());
    });
    // The set is added to, not emptied first, so the size includes keys the caller already had in
    // it.
    return keys.size();
}

void Source::removeTiles(const QSet<TileKey>& keys)
{
    QVector<int> ids;
    // The ids are collected first because removing features inside forEach would change the table
    // while it is being walked.
    m_features.forEach([&](int id, Feature* feature) {
        auto* tile = dynamic_cast<FeatureRaster*>(feature);
        if (tile && keys.contains(tile->tileKey()))
            ids.append(id);
    });
    std::sort(ids.begin(), ids.end()); // removed in id order, whatever the table's order
    removeFeatures(ids);
}

Feature* Source::getFeatureById(int id) const
{
    return m_features.value(id);
}

FeatureRaster* Source::getFeatureRasterById(int id) const
{
    if (!m_raster)
        throw KpxException(QStringLiteral("Error on %1: operation not allowed if this is not a raster layer")
                               .arg(QStringLiteral("kpx::Source::getFeatureRasterById")));
    return dynamic_cast<FeatureRaster*>(m_features.value(id));
}

int Source::search(const geos::geom::Envelope& envelope, QVector<int>& out, Layer* layer) const
{
    Q_UNUSED(layer) // every layer draws all features of its source
    out.clear();
    if (envelope.isNull())
        return 0;
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    return m_index.search(min, max, [&out](int id) {
        out.append(id);
        return true;
    });
}

// The ids sit in a member that the next call overwrites; the const overload fills the caller's own
// vector instead.
int Source::search(const geos::geom::Envelope& envelope, Layer* layer)
{
    return search(envelope, m_searchResult, layer);
}

// ---------------------------------------------------------------------------------------------
// Selection

int Source::selectAt(double x, double y, double tolerance, bool toggle, bool nearestOnly, Layer* layer)
{
    // The pick area is a square: (10, 20) with tolerance 2 covers x 8 to 12 and y 18 to 22.
    const geos::geom::Envelope box(x - tolerance, x + tolerance, y - tolerance, y + tolerance);
    QVector<int> hits;
    if (search(box, hits, layer) == 0)
        return 0;

    const auto pickBox = envelopePolygon(box);
    QVector<Feature*> counting;
    // The index compares boxes only. A diagonal line whose box covers the square without the line
    // crossing it is dropped here.
    for (int id : qAsConst(hits)) {
        Feature* feature = m_features.value(id);
        if (feature && feature->geometry && feature->geometry->intersects(pickBox.get()))
            counting.append(feature);
    }

    int count = 0;
    if (nearestOnly) {
        const std::unique_ptr<geos::geom::Point> point(m_factory->createPoint(geos::geom::Coordinate(x, y)));
        Feature* nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (Feature* feature : qAsConst(counting)) {
            const double d = feature->geometry->distance(point.get());
            // Strictly less, so among equal distances, such as overlapping polygons that all
            // contain the point, the first hit wins.
            if (d < best) {
                best = d;
                nearest = feature;
            }
        }
        if (!nearest)
            return 0;
        // The nearest feature replaces the whole selection; toggle has no effect in this mode.
        m_selection.clear();
        m_selection.insert(nearest->id);
        count = 1;
    } else {
        for (Feature* feature : qAsConst(counting)) {
            if (!m_selection.contains(feature->id))
                m_selection.insert(feature->id);
            else if (toggle)
                m_selection.remove(feature->id);
            ++count;
        }
    }
    if (count != 0) {
        ++m_revision;
        announceChange();
    }
    return count;
}

int Source::clearSelection()
{
    if (m_selection.isEmpty())
        return 0;
    const int n = m_selection.size();
    m_selection.clear();
    ++m_revision;
    announceChange();
    return n;
}

// 0 means nothing is selected, since addFeature never leaves a feature with id 0.
int Source::firstSelectedId() const
{
    return m_selection.isEmpty() ? 0 : *m_selection.cbegin();
}

// Announces nothing: true tells the caller that the selection shrank.
bool Source::pruneSelection()
{
    const int before = m_selection.size();
    for (auto it = m_selection.begin(); it != m_selection.end();) {
        if (!m_features.contains(*it))
            it = m_selection.erase(it);
        else
            ++it;
    }
    if (m_selection.size() == before)
        return false;
    ++m_revision;
    return true;
}

void Source::notifyChanged()
{
    if (onSelectionChanged)
        onSelectionChanged(this);
    if (m_bag)
        m_bag->sourcesChanged();
}

// The word is not recursive, so a call-back that locked the source while this thread held it would
// wait forever. Setting the flag puts the call-backs off until the release.
void Source::announceChange()
{
    if (m_lockWord.load(std::memory_order_acquire) != LockFree)
        m_notifyPending.store(true, std::memory_order_release);
    else
        notifyChanged();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool Source::load(WorkerThreadContextBase* context, const geos::geom::Envelope& envelope)
{
    if (!m_loader)
        return false;
    return m_loader(context, this, envelope);
}

void Source::setGeomType(const int& type)
{
    if (!m_features.isEmpty())
        throw KpxException(QStringLiteral("Error on %1: features is not empty")
                               .arg(QStringLiteral("kpx::Source::setGeomType")));
    m_geomType = type;
}

void Source::setRaster(bool useTileCache)
{
    if (!m_features.isEmpty())
        throw KpxException(QStringLiteral("Error on %1: features is not empty")
                               .arg(QStringLiteral("kpx::Source::setGeomType")));
    m_raster = true;
    m_useTileCache = useTileCache;
    // addFeature compares this with the GEOS type id, where 3 is a polygon, the shape
    // createFeatureRaster builds.
    m_geomType = 3;
}

void Source::setLoadMode(const int& mode)
{
    if (mode == m_loadMode)
        return;
    m_loadMode = mode;
    // Changing to mode 0 keeps the load state; another new mode marks the source as not loaded.
    if (mode != 0)
        setLoaded(false);
}

// Unloading also raises the generation, which makes storeLoadResult refuse a load that is still
// under way.
void Source::setLoaded(bool loaded)
{
    QMutexLocker guard(&m_stateMutex);
    if (!loaded)
        ++m_loadGeneration;
    m_loaded = loaded;
}

void Source::setLoadedEnvelope(const geos::geom::Envelope& envelope)
{
    QMutexLocker guard(&m_stateMutex);
    m_loadedEnvelope = envelope;
}

quint64 Source::loadGeneration() const
{
    QMutexLocker guard(&m_stateMutex);
    return m_loadGeneration;
}

// The generation is the one read before the load began. If it was 4 and setLoaded(false) has made
// it 5 since, the result is refused and the source stays unloaded. A failed load keeps the
// previous envelope.
bool Source::storeLoadResult(bool ok, const geos::geom::Envelope& envelope, quint64 generation)
{
    QMutexLocker guard(&m_stateMutex);
    if (generation != m_loadGeneration) {
        m_loaded = false;
        return false;
    }
    m_loaded = ok;
    if (ok)
        m_loadedEnvelope = envelope;
    return ok;
}

geos::geom::Envelope Source::loadedEnvelope() const
{
    QMutexLocker guard(&m_stateMutex);
    return m_loadedEnvelope;
}

bool Source::isLoaded() const
{
    QMutexLocker guard(&m_stateMutex);
    return m_loaded;
}

// ---------------------------------------------------------------------------------------------
// Users and layers

int Source::addLayer(Layer* layer)
{
    m_layers.append(layer);
    return m_layers.size();
}

int Source::removeLayer(Layer* layer)
{
    m_layers.removeOne(layer);
    return m_layers.size();
}

void Source::addBasemapUsers(int delta)
{
    m_basemapUsers += delta;
    if (m_basemapUsers == 0 && m_raster) {
        // No base-map layer shows the tiles any more: drop them, so they are loaded again when one
        // does. A load may be running: wait for it, and leave the source unloaded afterwards.
        SourceLocker locker(this);
        clearFeatures(true);
        setLoaded(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Lock word

bool Source::tryLock(int code)
{
    // A fresh local each time, as a failed exchange overwrites it with the current holder's code.
    // The code passed in must differ from LockFree, or the word would still read as free.
    int expected = LockFree;
    return m_lockWord.compare_exchange_strong(expected, code, std::memory_order_acq_rel);
}

void Source::lock(int code)
{
    if (tryLock(code))
        return;
    // The word is tried again under the wait mutex, and a release signals under it: a release
    // between a failed try and the sleep cannot be missed.
    std::unique_lock<std::mutex> guard(m_lockWaitMutex);
    ++m_lockWaiters;
    // The predicate takes the word itself, so the lock is held when wait returns. Of several woken
    // waiters one succeeds and the rest sleep again.
    m_lockReleased.wait(guard, [this, code] { return tryLock(code); });
    --m_lockWaiters;
}

bool Source::unlock()
{
    // Only the holder raises the flag, so take it before letting the next holder in.
    const bool pending = m_notifyPending.exchange(false, std::memory_order_acq_rel);
    // The release store pairs with the acquire in tryLock, so the next holder sees the changes
    // made under the lock.
    m_lockWord.store(LockFree, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_lockWaitMutex);
    if (m_lockWaiters > 0)
        m_lockReleased.notify_all();
    return pending;
}

int Source::lockWaiters() const
{
    std::lock_guard<std::mutex> guard(m_lockWaitMutex);
    return m_lockWaiters;
}

// Releases first, so that the call-backs can lock the source themselves.
void Source::unlockAndNotify()
{
    if (unlock())
        notifyChanged();
}

} // namespace kpx
