/*
 * Projects coordinates between EPSG systems with PROJ. A system is set up once by getProjection()
 * or internalInitProjections(), which keep its handle and definition; project() then finds or
 * builds a transformer for the ordered pair from those definitions. The array form of project()
 * does the work, the point and envelope forms call it, and the geometry form passes a copy through
 * GeosProjector. One mutex guards the maps and each transformer has its own, so different pairs
 * can run in parallel. Setting up a system throws on failure, while project() logs and returns
 * false.
 */
#include "Proj.h"

#include "GeosProjector.h"
#include "KpxException.h"
#include "MapLog.h"

#include <QMutexLocker>
#include <cmath>
#include <geos/geom/CoordinateSequence.h>
#include <geos/geom/CoordinateSequenceFilter.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/Geometry.h>
#include <proj.h>
#include <vector>

namespace kpx {

namespace {

// One supported system: definition is the PROJ string that transforms are built from, while wkt is
// text handed out by getWKT() and has no part in projecting.
struct System
{
    int epsg;
    const char* definition;
    const char* wkt;
};

// The definitions are fixed in the program: no PROJ resource file decides what a code means.
const System kSystems[] = {
    {3003,
     "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=1500000 +y_0=0 +ellps=intl "
     "+towgs84=-104.1,-49.1,-9.9,0.971,-2.917,0.714,-11.68 +units=m +no_defs",
     R"wkt(PROJCS["Monte Mario / Italy zone 1",GEOGCS["Monte Mario",DATUM["Monte_Mario",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],TOWGS84[-104.1,-49.1,-9.9,0.971,-2.917,0.714,-11.68],AUTHORITY["EPSG","6265"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4265"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",1500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["X",EAST],AXIS["Y",NORTH],AUTHORITY["EPSG","3003"]])wkt"},
    {3004,
     "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=2520000 +y_0=0 +ellps=intl "
     "+towgs84=-104.1,-49.1,-9.9,0.971,-2.917,0.714,-11.68 +units=m +no_defs",
     R"wkt(PROJCS["Monte Mario / Italy zone 2",GEOGCS["Monte Mario",DATUM["Monte_Mario",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],TOWGS84[-104.1,-49.1,-9.9,0.971,-2.917,0.714,-11.68],AUTHORITY["EPSG","6265"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4265"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",2520000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["X",EAST],AXIS["Y",NORTH],AUTHORITY["EPSG","3004"]])wkt"},
    {3044, "+proj=utm +zone=32 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs",
     R"wkt(PROJCS["ETRS89 / ETRS-TM32",GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.01745329251994328,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4258"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],AUTHORITY["EPSG","3044"],AXIS["Easting",EAST],AXIS["Northing",NORTH]])wkt"},
    {3045, "+proj=utm +zone=33 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs",
     R"wkt(PROJCS["ETRS89 / ETRS-TM33",GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.01745329251994328,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4258"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],AUTHORITY["EPSG","3045"],AXIS["Easting",EAST],AXIS["Northing",NORTH]])wkt"},
    {3857, "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext +no_defs", R"wkt(PROJCS["WGS 84 / Pseudo-Mercator",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["X",EAST],AXIS["Y",NORTH],EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext  +no_defs"],AUTHORITY["EPSG","3857"]])wkt"},
    {4326, "+proj=longlat +datum=WGS84 +no_defs",
     R"wkt(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])wkt"},
    {32632, "+proj=utm +zone=32 +ellps=WGS84 +datum=WGS84 +units=m +no_defs",
     R"wkt(PROJCS["WGS 84 / UTM zone 32N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32632"]])wkt"},
    {32633, "+proj=utm +zone=33 +ellps=WGS84 +datum=WGS84 +units=m +no_defs",
     R"wkt(PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32633"]])wkt"},
};

// Returns null for a code outside the table, which both callers turn into an exception.
const System* findSystem(int epsg)
{
    for (const System& system : kSystems) {
        if (system.epsg == epsg)
            return &system;
    }
    return nullptr;
}

QString errorText(PJ_CONTEXT* context)
{
    // The error number belongs to the context, so a shared context must be locked while it is
    // read. Zero means that PROJ left no reason.
    const int code = proj_context_errno(context);
    const char* text = code != 0 ? proj_context_errno_string(context, code) : nullptr;
    return text ? QString::fromLatin1(text) : QStringLiteral("unknown error");
}

bool isGeographic(PJ_CONTEXT* context, PJ* crs)
{
    PJ_TYPE type = proj_get_type(crs);
    // A definition with +towgs84 can become a bound system, a wrapper that carries the datum
    // shift. Its own type does not say whether it is geographic, so the wrapped system is asked;
    // for 3003 that is a projected one, giving false.
    if (type == PJ_TYPE_BOUND_CRS) {
        PJ* base = proj_get_source_crs(context, crs);
        type = base ? proj_get_type(base) : PJ_TYPE_UNKNOWN;
        proj_destroy(base);
    }
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

// Reads the coordinates of a geometry in the order a read-write pass visits them.
class CoordinateReader : public geos::geom::CoordinateSequenceFilter
{
public:
    void filter_ro(const geos::geom::CoordinateSequence& seq, std::size_t i) override
    {
        xy.emplace_back(seq.getX(i), seq.getY(i));
    }
    bool isDone() const override { return false; }
    bool isGeometryChanged() const override { return false; }

    std::vector<std::pair<double, double>> xy;
};

// Writes x and y back in the same order, leaving z alone.
class CoordinateWriter : public geos::geom::CoordinateSequenceFilter
{
public:
    // Keeps a reference, so the vector must outlive the writer.
    explicit CoordinateWriter(const std::vector<std::pair<double, double>>& xy) : m_xy(xy) {}
    void filter_rw(geos::geom::CoordinateSequence& seq, std::size_t i) override
    {
        // The index i starts again at 0 in each coordinate sequence, so m_next counts across them:
        // after an outer ring of 5 points, the first point of a hole takes entry 5.
        seq.setOrdinate(i, geos::geom::CoordinateSequence::X, m_xy[m_next].first);
        seq.setOrdinate(i, geos::geom::CoordinateSequence::Y, m_xy[m_next].second);
        ++m_next;
    }
    bool isDone() const override { return m_next >= m_xy.size(); }
    bool isGeometryChanged() const override { return true; }

private:
    const std::vector<std::pair<double, double>>& m_xy;
    std::size_t m_next = 0;
};

} // namespace

// One transformer per pair of systems, with its own PROJ context: PROJ objects must not be used by
// two threads at once, so every use holds `mutex`.
struct Proj::Transformer
{
    ~Transformer()
    {
        // The transformation was made in the context, so it goes first.
        proj_destroy(pj);
        proj_context_destroy(context);
    }

    QMutex mutex;
    PJ_CONTEXT* context = nullptr;
    PJ* pj = nullptr;
};

Proj::Proj() : m_context(proj_context_create())
{
    proj_log_level(m_context, PJ_LOG_NONE); // failures are reported by our own log lines
}

Proj::~Proj()
{
    // Transformers have contexts of their own; the system handles belong to m_context and must be
    // destroyed before it. No project() call may still be running, as it uses a transformer
    // without holding m_mutex.
    m_transformers.clear();
    for (auto& entry : m_defs)
        proj_destroy(entry.second.handle);
    proj_context_destroy(m_context);
}

// Returns the stored system, setting it up on first use; the entry stays owned by Proj. A code
// added earlier through internalInitProjections() is found here even when the table lacks it, and
// other unknown codes throw.
ProjDef* Proj::getProjection(int epsg)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_defs.find(epsg);
    if (it != m_defs.end() && it->second.handle)
        return &it->second;
    const System* system = findSystem(epsg);
    if (!system) {
        throw KpxException(QStringLiteral("Error on %1: projection %2 not implemented")
                               .arg(QStringLiteral("kpx::Proj::getProjection"), QString::number(epsg)));
    }
    return initLocked(epsg, QString::number(epsg), QString::fromLatin1(system->definition));
}

// Takes the definition from the caller, not from the table. The first definition for a code wins:
// when the system already exists, the new text is ignored.
ProjDef* Proj::internalInitProjections(int epsg, const QString& epsgText, const QString& definition)
{
    QMutexLocker locker(&m_mutex);
    return initLocked(epsg, epsgText, definition);
}

// Expects m_mutex to be held, since it writes both maps and uses the shared m_context.
ProjDef* Proj::initLocked(int epsg, const QString& epsgText, const QString& definition)
{
    // Creates an empty entry for a new code, so the failure path must erase it again; the
    // reference is dead after that.
    ProjDef& entry = m_defs[epsg];
    if (entry.handle)
        return &entry;

    // Without +type=crs PROJ reads a string such as +proj=utm as a conversion and not as a
    // coordinate system, and the proj_is_crs() check would refuse it.
    const QByteArray text = (definition + QStringLiteral(" +type=crs")).toLatin1();
    PJ* crs = proj_create(m_context, text.constData());
    if (!crs || !proj_is_crs(crs)) {
        const QString reason = errorText(m_context);
        proj_destroy(crs);
        m_defs.erase(epsg); // not left usable: the next request tries again
        throw KpxException(QStringLiteral("Error on %1: pj_init_plus(%2) returned %3")
                               .arg(QStringLiteral("kpx::Proj::internalInitProjections"), epsgText, reason));
    }
    entry.epsg = epsg;
    entry.handle = crs;
    entry.isLatLong = isGeographic(m_context, crs);
    // Kept without the suffix for transformer(), which treats a code missing here as not set up.
    m_definitions[epsg] = definition;
    return &entry;
}

// Reads only the constant table, so it needs neither the lock nor an earlier getProjection(), and
// it does not know codes added by internalInitProjections().
QString Proj::getWKT(int epsg)
{
    const System* system = findSystem(epsg);
    if (!system) {
        throw KpxException(QStringLiteral("Error on %1: projection %2 not implemented")
                               .arg(QStringLiteral("kpx::Proj::getWKT"), QString::number(epsg)));
    }
    return QString::fromLatin1(system->wkt);
}

// Finds or builds the transformer for one direction; 4326 to 3857 and 3857 to 4326 are separate
// entries. The pointer stays valid after m_mutex is released because entries are removed only in
// the destructor. Null means that a system is not set up or that PROJ could not connect the pair.
Proj::Transformer* Proj::transformer(int sourceEpsg, int targetEpsg)
{
    QMutexLocker locker(&m_mutex);
    const auto key = std::make_pair(sourceEpsg, targetEpsg);
    auto found = m_transformers.find(key);
    if (found != m_transformers.end())
        return found->second.get();

    const auto source = m_definitions.find(sourceEpsg);
    const auto target = m_definitions.find(targetEpsg);
    if (source == m_definitions.end() || target == m_definitions.end()) {
        qCDebug(lcMap) << "kpx::Proj::project"
                       << "system not initialised:" << sourceEpsg << targetEpsg;
        return nullptr;
    }

    // On an early return below, the unique_ptr frees the context together with the transformer.
    auto created = std::make_unique<Transformer>();
    created->context = proj_context_create();
    proj_log_level(created->context, PJ_LOG_NONE);
    const QByteArray from = source->second.toLatin1();
    const QByteArray to = target->second.toLatin1();
    PJ* raw = proj_create_crs_to_crs(created->context, from.constData(), to.constData(), nullptr);
    if (raw) {
        // Longitude first, whatever the systems' own axis order.
        created->pj = proj_normalize_for_visualization(created->context, raw);
        proj_destroy(raw);
    }
    if (!created->pj) {
        qCDebug(lcMap) << "kpx::Proj::project" << errorText(created->context);
        return nullptr; // nothing cached: the next call tries again
    }
    Transformer* result = created.get();
    m_transformers.emplace(key, std::move(created));
    return result;
}

// Projects count points in place, all or none. For example x 9, y 0 in 4326, nine degrees east on
// the equator, becomes x 500000, y 0 in 32632, whose central meridian is 9. A null z is taken as 0
// for each point and not returned.
bool Proj::project(const ProjDef* source, const ProjDef* target, double x[], double y[], double z[],
                   int count)
{
    // No points is a success, even with null systems or arrays, so this check comes first.
    if (count <= 0)
        return true;
    if (!source || !target || !x || !y) {
        qCDebug(lcMap) << "kpx::Proj::project"
                       << "missing system or coordinates";
        return false;
    }
    Transformer* t = transformer(source->epsg, target->epsg);
    if (!t)
        return false;

    // Work on copies so that a failure leaves the caller's values as they were.
    std::vector<double> bx(x, x + count), by(y, y + count);
    std::vector<double> bz = z ? std::vector<double>(z, z + count) : std::vector<double>(count, 0.0);
    QString failure;
    {
        QMutexLocker locker(&t->mutex);
        // The error state of a PJ sticks, so an earlier failure would otherwise be reported for
        // this call.
        proj_errno_reset(t->pj);
        proj_trans_generic(t->pj, PJ_FWD, bx.data(), sizeof(double), count, by.data(), sizeof(double), count,
                           bz.data(), sizeof(double), count, nullptr, 0, 0);
        const int code = proj_errno(t->pj);
        // Copied into a QString under the lock, as the text belongs to the context.
        if (code != 0)
            failure = QString::fromLatin1(proj_context_errno_string(t->context, code));
    }
    if (failure.isEmpty()) {
        // PROJ marks a point it cannot project with HUGE_VAL, which is not finite. One such x or y
        // fails the whole batch; z is not checked.
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(bx[i]) || !std::isfinite(by[i])) {
                failure = QStringLiteral("coordinate outside the system's domain");
                break;
            }
        }
    }
    if (!failure.isEmpty()) {
        qCDebug(lcMap) << "kpx::Proj::project" << failure;
        return false;
    }
    std::copy(bx.begin(), bx.end(), x);
    std::copy(by.begin(), by.end(), y);
    if (z)
        std::copy(bz.begin(), bz.end(), z);
    return true;
}

// The input is read in full before out is written, so both may be the same point, and out keeps
// its value on failure.
bool Proj::project(const ProjDef* source, const ProjDef* target, const QPointF& in, QPointF& out)
{
    double x = in.x();
    double y = in.y();
    double z = 0;
    if (!project(source, target, &x, &y, &z, 1))
        return false;
    out = QPointF(x, y);
    return true;
}

bool Proj::project(const ProjDef* source, const ProjDef* target, const geos::geom::Envelope& in,
                   geos::geom::Envelope& out)
{
    if (in.isNull())
        return false; // an empty envelope has no corners to project
    double x1 = in.getMinX(), y1 = in.getMinY(), z1 = 0;
    if (!project(source, target, &x1, &y1, &z1, 1))
        return false;
    double x2 = in.getMaxX(), y2 = in.getMaxY(), z2 = 0;
    if (!project(source, target, &x2, &y2, &z2, 1))
        return false;
    // init() orders each pair, so the two projected corners may change sides. It runs only when
    // both succeeded, so a failure leaves out alone.
    out.init(x1, x2, y1, y2);
    return true;
}

bool Proj::project(const ProjDef* source, const ProjDef* target, geos::geom::Geometry& geometry)
{
    // The copy takes the projection, so a failure half way leaves the caller's geometry as it was.
    std::unique_ptr<geos::geom::Geometry> copy = geometry.clone();
    GeosProjector projector(*this, source, target);
    copy->apply_rw(projector);
    if (!projector.ok)
        return false;

    // Copy and original have the same structure, so both passes visit their points in the same
    // order and entry n of the reader belongs to point n of the original.
    CoordinateReader reader;
    copy->apply_ro(reader);
    if (!reader.xy.empty()) {
        CoordinateWriter writer(reader.xy);
        geometry.apply_rw(writer);
    }
    // GEOS caches a geometry's envelope, which must not go on describing the old coordinates.
    geometry.geometryChanged();
    return true;
}

} // namespace kpx
