/*
 * Turns database rows and geometry texts into the values an export writes: descriptions, points,
 * route lines, lengths, photo references and pipes. A segment's route is read whole by
 * `segmentLines` or for its two ends alone by `segmentEnds`; both take the geometry given and ask
 * the model when it is null. Lengths are measured after projecting EPSG:3857 coordinates to
 * EPSG:32632, whose plane is in metres. `Chords` gathers the ends of many segments so that
 * `measure` can project them in one call.
 */
#include "ExportReading.h"

#include "BoundedJson.h"
#include "DbErrorLog.h"
#include "ExportNames.h"
#include "GeometryText.h"
#include "KnownNames.h"
#include "Proj.h"
#include "StoreLog.h"
#include "VivIvodo.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <cstring>
#include <rapidjson/reader.h>
#include <vector>

namespace exportreading {

// Loads the whole table at its first request and answers later ones from memory. An unknown table
// or a failed query is remembered too, with whatever rows were read, so it is logged once and not
// for each row exported. A missing `pkid` and an empty description both give "N.D.".
QString Lookups::describe(const QString& table, int pkid)
{
    auto found = tables.find(table);
    if (found == tables.end()) {
        QHash<int, QString> values;
        const QString name = KnownNames::descrLookupTable(table);
        if (name.isEmpty()) {
            qCWarning(lcStore) << operation << "unknown lookup table" << table;
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("select pkid,descr from %1").arg(name))) {
                while (q.next())
                    values.insert(q.value(0).toInt(), q.value(1).toString());
            }
            if (q.lastError().isValid())
                logDbError(lcStore, operation, q);
        }
        found = tables.insert(table, values);
    }
    const QString value = found->value(pkid);
    return value.isEmpty() ? QStringLiteral("N.D.") : value;
}

// Takes what lies between the first "[" and the first "]": `{"coordinates":[10.5,45.2,7]}` gives x
// 10.5, y 45.2, and the third value is ignored. A nested `[[1,2]]` fails, since its first part is
// "[1". `point` is untouched on false.
bool readPoint(const QVariant& geom, GPoint3d& point)
{
    if (geom.isNull())
        return false;
    const QString text = geom.toString();
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'));
    if (open < 0 || close < open)
        return false;
    const QVector<QStringRef> parts = text.midRef(open + 1, close - open - 1).split(QLatin1Char(','));
    if (parts.size() < 2)
        return false;
    bool okX = false;
    bool okY = false;
    const double x = parts.at(0).trimmed().toDouble(&okX);
    const double y = parts.at(1).trimmed().toDouble(&okY);
    // The conversion accepts "nan" and "inf" as numbers, so they are turned away here.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return false;
    point = GPoint3d(x, y, 0);
    return true;
}

Shape segmentLines(VivIvodo& model, const QString& code, const QVariant& geom, Lines& lines,
                   const char* operation)
{
    lines.clear();
    QString text;
    if (!geom.isNull())
        text = geom.toString();
    else if (!model.getRouteForCheck(code, text, false))
        return Shape::Missing;
    if (!geometrytext::readMultilinestring(text, operation, lines)) {
        // No caller gets the lines read before the error.
        lines.clear();
        return Shape::Malformed;
    }
    // A text that reads well but holds no vertex counts as no route; `lines` may then still
    // contain empty lines.
    for (const QVector<GPoint3d>& line : lines) {
        if (!line.isEmpty())
            return Shape::Found;
    }
    return Shape::Missing;
}

namespace {

// Reads a MultiLineString text event by event and keeps its first and last vertex, with the rules of
// geometrytext::readMultilinestring: the root's "coordinates" array of lines, a vertex being an
// array whose first two elements are numbers, anything else skipped.
class EndsHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EndsHandler>
{
public:
    bool found = false;
    GPoint3d first;
    GPoint3d last;

    // Strings, booleans and nulls arrive here: inside a vertex they take a place without being a
    // number, so `["a",1,2]` is not read as 1,2.
    bool Default() { return element(false, 0); }
    bool Int(int v) { return element(true, v); }
    bool Uint(unsigned v) { return element(true, v); }
    bool Int64(int64_t v) { return element(true, double(v)); }
    bool Uint64(uint64_t v) { return element(true, double(v)); }
    bool Double(double v) { return element(true, v); }
    bool StartObject()
    {
        // Counted before the depth rises, because the object is itself an element of what encloses
        // it.
        element(false, 0);
        ++depth;
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        --depth;
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        // Only a member of the root counts, and only the first of that name: a repeated
        // "coordinates" is ignored.
        expectCoordinates =
            depth == 1 && !coordinatesSeen && length == 11 && std::memcmp(text, "coordinates", 11) == 0;
        coordinatesSeen = coordinatesSeen || expectCoordinates;
        return true;
    }
    bool StartArray()
    {
        // Must be read before `element`, which clears the expectation at depth 1.
        const bool coordinates = depth == 1 && expectCoordinates;
        element(false, 0);
        ++depth;
        if (coordinates)
            coordinatesDepth = depth;
        else if (coordinatesDepth > 0 && depth == coordinatesDepth + 2)
            pointElements = 0;
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        // The count guards against flags left by the vertex before: after `[1,2]`, a `[7]` still
        // finds `numbers[1]` true, but its count of 1 rejects it.
        if (coordinatesDepth > 0 && depth == coordinatesDepth + 2 && pointElements >= 2 && numbers[0] &&
            numbers[1]) {
            last = GPoint3d(values[0], values[1], 0);
            if (!found)
                first = last;
            found = true;
        }
        // Past the end of the coordinates, arrays in other members are no longer taken for
        // vertices.
        if (depth == coordinatesDepth)
            coordinatesDepth = -1;
        --depth;
        return true;
    }

private:
    // One value at the current depth: a member of the root, or an element of a vertex.
    bool element(bool isNumber, double value)
    {
        if (depth == 1)
            expectCoordinates = false;
        if (coordinatesDepth > 0 && depth == coordinatesDepth + 2) {
            // Further elements are counted but not stored, which keeps a height from running past
            // the two slots.
            if (pointElements < 2) {
                numbers[pointElements] = isNumber;
                values[pointElements] = value;
            }
            ++pointElements;
        }
        return true;
    }

    int depth = 0;
    int coordinatesDepth = -1;
    bool expectCoordinates = false;
    bool coordinatesSeen = false;
    int pointElements = 0;
    bool numbers[2] = {false, false};
    double values[2] = {0, 0};
};

} // namespace

// Answers as `segmentLines` does without building the lines. `first` and `last` are written only
// for `Found`, and are equal when the route has one vertex.
Shape segmentEnds(VivIvodo& model, const QString& code, const QVariant& geom, GPoint3d& first, GPoint3d& last,
                  const char* operation)
{
    QString text;
    if (!geom.isNull())
        text = geom.toString();
    else if (!model.getRouteForCheck(code, text, false))
        return Shape::Missing;
    // Read from the text's own characters, with no copy.
    using Utf16 = rapidjson::UTF16<char16_t>;
    // The stream stops at the terminating null that `utf16()` supplies, and points into `text`,
    // which must outlive the parsing.
    rapidjson::GenericStringStream<Utf16> input(reinterpret_cast<const char16_t*>(text.utf16()));
    EndsHandler ends;
    const boundedjson::Outcome parsed =
        boundedjson::readEvents<rapidjson::kParseDefaultFlags, Utf16>(input, ends);
    if (!parsed.ok()) {
        boundedjson::logError(lcStore, operation, parsed);
        return Shape::Malformed;
    }
    if (!ends.found)
        return Shape::Missing;
    first = ends.first;
    last = ends.last;
    return Shape::Found;
}

QVector<GPoint3d> vertices(const Lines& lines)
{
    QVector<GPoint3d> all;
    for (const QVector<GPoint3d>& line : lines)
        all += line;
    return all;
}

namespace {

// Projects the points from EPSG:3857 to EPSG:32632 in place.
bool toUtm32(kpx::Proj& proj, std::vector<double>& x, std::vector<double>& y)
{
    // An exception becomes a logged false, so callers have one kind of failure to handle. `y` must
    // be as long as `x`, whose size is the count passed.
    try {
        return proj.project(proj.getProjection(3857), proj.getProjection(32632), x.data(), y.data(), nullptr,
                            int(x.size()));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "exportreading::toUtm32" << e.what();
        return false;
    }
}

} // namespace

// Sums each line apart, so a gap between lines adds nothing: projected lines (0,0)-(3,4) and
// (10,0)-(10,2) give 5 + 2 = 7. No lines give 0 and true. On false, `metres` holds the sum of the
// lines before the failing one and is no length.
bool lengthIn32632(kpx::Proj& proj, const Lines& lines, double& metres)
{
    metres = 0;
    for (const QVector<GPoint3d>& line : lines) {
        std::vector<double> x;
        std::vector<double> y;
        x.reserve(size_t(line.size()));
        y.reserve(size_t(line.size()));
        for (const GPoint3d& p : line) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
        if (!toUtm32(proj, x, y))
            return false;
        for (size_t i = 1; i < x.size(); ++i)
            metres += std::hypot(x[i] - x[i - 1], y[i] - y[i - 1]);
    }
    return true;
}

// Distance from the first vertex of all to the last, gaps and bends ignored: (0,0)-(3,4) and
// (10,0)-(10,2) give hypot(10, 2), about 10.2. A closed route gives 0 with true; no vertex at all
// gives 0 with false.
bool straightLengthIn32632(kpx::Proj& proj, const Lines& lines, double& metres)
{
    const GPoint3d* first = nullptr;
    const GPoint3d* last = nullptr;
    for (const QVector<GPoint3d>& line : lines) {
        if (line.isEmpty())
            continue;
        if (!first)
            first = &line.first();
        last = &line.last();
    }
    metres = 0;
    if (!first)
        return false;
    std::vector<double> x{first->x, last->x};
    std::vector<double> y{first->y, last->y};
    if (!toUtm32(proj, x, y))
        return false;
    metres = std::hypot(x[1] - x[0], y[1] - y[0]);
    return true;
}

// On false nothing is added, so a caller matching lengths to segments must count only the calls
// that answered true.
bool Chords::add(const Lines& lines)
{
    const GPoint3d* first = nullptr;
    const GPoint3d* last = nullptr;
    for (const QVector<GPoint3d>& line : lines) {
        if (line.isEmpty())
            continue;
        if (!first)
            first = &line.first();
        last = &line.last();
    }
    if (!first)
        return false;
    add(*first, *last);
    return true;
}

// Chord i takes places 2i and 2i+1 in both vectors, the third one 4 and 5; `measure` relies on
// this pairing.
void Chords::add(const GPoint3d& first, const GPoint3d& last)
{
    x.push_back(first.x);
    x.push_back(last.x);
    y.push_back(first.y);
    y.push_back(last.y);
}

std::vector<double> Chords::measure(kpx::Proj& proj) const
{
    // Projection overwrites its input, so it works on copies: the stored ends remain for the retry
    // below and for later calls.
    std::vector<double> px = x;
    std::vector<double> py = y;
    // A chord that cannot be projected keeps NaN, which tells it from a true length of 0.
    std::vector<double> lengths(x.size() / 2, std::nan(""));
    if (toUtm32(proj, px, py)) {
        for (size_t i = 0; i < lengths.size(); ++i)
            lengths[i] = std::hypot(px[2 * i + 1] - px[2 * i], py[2 * i + 1] - py[2 * i]);
        return lengths;
    }
    // One end outside the system fails the whole call: measure one by one then.
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::vector<double> cx{x[2 * i], x[2 * i + 1]};
        std::vector<double> cy{y[2 * i], y[2 * i + 1]};
        if (toUtm32(proj, cx, cy))
            lengths[i] = std::hypot(cx[1] - cx[0], cy[1] - cy[0]);
    }
    return lengths;
}

// Reads the photos of all owners in one query. When `ok` comes back false, the answer may hold the
// rows read before the failure.
QHash<QString, QStringList> photoReferences(QSqlDatabase& db, const QString& table, const QString& keyColumn,
                                            const QString& prefix, const char* operation, bool& ok)
{
    QHash<QString, QStringList> references;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Row order within an owner, as the look-up of one owner's photos by its index gives it.
    ok = q.exec(QStringLiteral("select %1,code from %2 order by pkid").arg(keyColumn, table));
    while (ok && q.next()) {
        const QString owner = q.value(0).toString();
        references[owner].append(ExportNames::photoReference(prefix, owner, q.value(1).toString()));
    }
    // `next` answers false both at the end and on an error; the error state tells them apart.
    if (q.lastError().isValid()) {
        logDbError(lcStore, operation, q);
        ok = false;
    }
    return references;
}

QHash<QString, QHash<int, Pipe>> segmentPipes(QSqlDatabase& db, const char* operation, bool& ok)
{
    QHash<QString, QHash<int, Pipe>> pipes;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ok = q.exec(QStringLiteral("select code,pipe,diameter_cm,occupation from segment_pipes"));
    // Keyed by segment code, then pipe number. A pipe listed twice keeps the row read last, and a
    // null diameter or occupation becomes 0.
    while (ok && q.next())
        pipes[q.value(0).toString()].insert(q.value(1).toInt(), Pipe{q.value(2).toInt(), q.value(3).toInt()});
    if (q.lastError().isValid()) {
        logDbError(lcStore, operation, q);
        ok = false;
    }
    return pipes;
}

} // namespace exportreading
