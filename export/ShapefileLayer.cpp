#include "ShapefileLayer.h"

#include "ExportLog.h"

#include <QDebug>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <shapefil.h>
#include <vector>

namespace {

// The library's file calls, routed through hooks that record any failed write or close in the
// failure flag of the layer that opened the file (the library itself does not check them all).
// The hooks also buffer: the library seeks before every record, and each seek would otherwise cost
// a flush and system calls. Writes collect in one run of bytes and reach the file when the run ends,
// fills up, or something else must be read or sized.
struct HookFile
{
    FILE* file;
    bool* failed;
    std::vector<char> pending; // bytes to write at pendingStart
    SAOffset pendingStart = 0;
    SAOffset position = 0; // where the library reads or writes next
};

constexpr size_t kHookBuffer = 1 << 20;

// The widest field a table can hold: its width is one byte.
constexpr int kMaxFieldWidth = 255;

// The failure flag of the layer whose library call runs on this thread.
thread_local bool* t_failed = nullptr;

class FailureScope
{
public:
    explicit FailureScope(bool* failed) : previous(t_failed) { t_failed = failed; }
    ~FailureScope() { t_failed = previous; }
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

private:
    bool* previous;
};

void markFailed(bool* failed)
{
    if (failed)
        *failed = true;
}

HookFile* hookFile(SAFile file)
{
    return reinterpret_cast<HookFile*>(file);
}

bool writePending(HookFile* h)
{
    if (h->pending.empty())
        return true;
    const bool written = fseeko(h->file, off_t(h->pendingStart), SEEK_SET) == 0 &&
                         std::fwrite(h->pending.data(), 1, h->pending.size(), h->file) == h->pending.size();
    h->pending.clear();
    if (!written)
        markFailed(h->failed);
    return written;
}

SAFile hookOpen(const char* name, const char* access)
{
    FILE* file = std::fopen(name, access);
    if (!file) {
        // A file the layer writes that cannot be opened is a failure; the library also probes
        // names for reading, which may be missing.
        if (std::strchr(access, 'w') || std::strchr(access, '+') || std::strchr(access, 'a'))
            markFailed(t_failed);
        return nullptr;
    }
    return reinterpret_cast<SAFile>(new HookFile{file, t_failed, {}, 0, 0});
}

SAOffset hookRead(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h || size == 0 || count == 0 || !writePending(h) ||
        fseeko(h->file, off_t(h->position), SEEK_SET) != 0)
        return 0;
    const size_t read = std::fread(p, size, count, h->file);
    h->position += read * size;
    return read;
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h) {
        markFailed(t_failed);
        return 0;
    }
    if (size == 0 || count == 0)
        return 0; // the library writes empty field lists this way, with no buffer
    const size_t bytes = size * count;
    const SAOffset end = h->pendingStart + h->pending.size();
    // Continue the run when the write starts inside it or right after it; start a new one otherwise.
    if (h->pending.empty() || h->position < h->pendingStart || h->position > end) {
        if (!writePending(h))
            return 0;
        h->pendingStart = h->position;
    }
    const size_t offset = h->position - h->pendingStart;
    if (offset + bytes > h->pending.size())
        h->pending.resize(offset + bytes);
    std::memcpy(h->pending.data() + offset, p, bytes);
    h->position += bytes;
    if (h->pending.size() >= kHookBuffer && !writePending(h))
        return 0;
    return count;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence)
{
    HookFile* h = hookFile(file);
    if (!h)
        return SAOffset(-1);
    switch (whence) {
    case SEEK_SET:
        h->position = offset;
        return 0;
    case SEEK_CUR:
        h->position += offset;
        return 0;
    default:
        if (!writePending(h) || fseeko(h->file, off_t(offset), whence) != 0)
            return SAOffset(-1);
        h->position = SAOffset(ftello(h->file));
        return 0;
    }
}

SAOffset hookTell(SAFile file)
{
    HookFile* h = hookFile(file);
    return h ? h->position : 0;
}

int hookFlush(SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h)
        return -1;
    const int result = writePending(h) ? std::fflush(h->file) : -1;
    if (result != 0)
        markFailed(h->failed);
    return result;
}

int hookClose(SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h)
        return -1;
    const bool written = writePending(h);
    // Closing writes what the C library still buffers: a full disk shows here.
    const int result = std::fclose(h->file);
    if (result != 0 || !written)
        markFailed(h->failed);
    delete h;
    return written ? result : -1;
}

int hookRemove(const char* name)
{
    return std::remove(name);
}

void hookError(const char* message)
{
    qCWarning(lcExport) << "ShapefileLayer" << message;
    markFailed(t_failed);
}

double hookAtof(const char* text)
{
    return QByteArray(text).trimmed().toDouble(); // the C locale, whatever the process's is
}

SAHooks* hooks()
{
    static SAHooks h = [] {
        SAHooks made;
        SASetupDefaultHooks(&made);
        made.FOpen = hookOpen;
        made.FRead = hookRead;
        made.FWrite = hookWrite;
        made.FSeek = hookSeek;
        made.FTell = hookTell;
        made.FFlush = hookFlush;
        made.FClose = hookClose;
        made.Remove = hookRemove;
        made.Error = hookError;
        made.Atof = hookAtof;
        return made;
    }();
    return &h;
}

DBFFieldType dbfType(ShapefileLayer::FieldType type)
{
    switch (type) {
    case ShapefileLayer::FieldType::Integer:
        return FTInteger;
    case ShapefileLayer::FieldType::Decimal:
        return FTDouble;
    case ShapefileLayer::FieldType::Text:
        break;
    }
    return FTString;
}

SHPHandle shpOf(void* handle)
{
    return static_cast<SHPHandle>(handle);
}

DBFHandle dbfOf(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

bool writePrj(const QString& path, const QString& wkt)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcExport) << "ShapefileLayer::create" << path << file.errorString();
        return false;
    }
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + wkt.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

ShapefileLayer::ShapefileLayer() = default;

ShapefileLayer::~ShapefileLayer()
{
    release();
}

bool ShapefileLayer::create(const QString& path, ShapeType type, const QVector<Field>& layerFields,
                            const QString& prjWkt)
{
    release();
    basePath = path;
    fields = layerFields;
    widths.clear();
    for (const Field& f : fields)
        widths << f.width;
    wideNumbers.clear();
    records = 0;
    ioFailed = false;
    FailureScope scope(&ioFailed);
    // Paths reach the library in the file system's own encoding.
    const QByteArray encoded = QFile::encodeName(path);
    shp = SHPCreateLL(encoded.constData(), type == ShapeType::Point ? SHPT_POINT : SHPT_ARC, hooks());
    if (shp)
        dbf = DBFCreateLL(encoded.constData(), "UTF-8", hooks());
    bool made = shp && dbf && !ioFailed && writePrj(path + QLatin1String(".prj"), prjWkt);
    for (int i = 0; made && i < fields.size(); ++i) {
        const Field& f = fields.at(i);
        made = DBFAddField(dbfOf(dbf), f.name, dbfType(f.type), f.width, f.decimals) == i;
    }
    if (!made || ioFailed) {
        qCWarning(lcExport) << "ShapefileLayer::create"
                            << "cannot create" << path;
        release();
        return false;
    }
    return true;
}

bool ShapefileLayer::addPoint(double x, double y)
{
    return addShape(SHPT_POINT, &x, &y, 1);
}

bool ShapefileLayer::addArc(const double* x, const double* y, int count)
{
    return addShape(SHPT_ARC, x, y, count);
}

bool ShapefileLayer::addShape(int shapeType, const double* x, const double* y, int count)
{
    if (!shp || !dbf || ioFailed)
        return false;
    FailureScope scope(&ioFailed);
    SHPObject* object = SHPCreateSimpleObject(shapeType, count, x, y, nullptr);
    const int id = object ? SHPWriteObject(shpOf(shp), -1, object) : -1;
    SHPDestroyObject(object);
    if (id != records) {
        qCWarning(lcExport) << "ShapefileLayer::addShape"
                            << "shape not written in" << basePath;
        ioFailed = true;
        return false;
    }
    ++records;
    return !ioFailed;
}

bool ShapefileLayer::fieldOk(int field) const
{
    return dbf && records > 0 && field >= 0 && field < fields.size() && !ioFailed;
}

QByteArray ShapefileLayer::cutUtf8(const QByteArray& utf8, int bytes)
{
    if (utf8.size() <= bytes)
        return utf8;
    int end = qMax(bytes, 0);
    // Back to the first byte of the character that would be split.
    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

void ShapefileLayer::setText(int field, const QString& value)
{
    if (!fieldOk(field))
        return;
    FailureScope scope(&ioFailed);
    QByteArray utf8 = value.toUtf8();
    const int width = fields.at(field).width;
    if (utf8.size() > width) {
        logTooWide(field, utf8);
        utf8 = cutUtf8(utf8, width);
    }
    if (!DBFWriteStringAttribute(dbfOf(dbf), records - 1, field, utf8.constData()))
        ioFailed = true;
}

void ShapefileLayer::setInteger(int field, qint64 value)
{
    if (!fieldOk(field))
        return;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    writeNumberText(field, text, int(result.ptr - text));
}

void ShapefileLayer::setDecimal(int field, double value)
{
    if (!fieldOk(field))
        return;
    if (!std::isfinite(value)) {
        logTooWide(field, QByteArray::number(value));
        setNull(field);
        return;
    }
    // Fixed notation with the field's decimals and a point, whatever the process locale.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, fields.at(field).decimals);
    if (result.ec != std::errc()) {
        logTooWide(field, QByteArray::number(value));
        setNull(field);
        return;
    }
    writeNumberText(field, text, int(result.ptr - text));
}

void ShapefileLayer::writeNumberText(int field, const char* text, int length)
{
    const int width = fields.at(field).width;
    if (length <= width) {
        writeNumber(records - 1, field, text, length, width);
        return;
    }
    if (length > kMaxFieldWidth) {
        logTooWide(field, QByteArray(text, length));
        setNull(field);
        return;
    }
    // Kept for when the field is widened, at the close; null until then.
    widths[field] = qMax(widths.at(field), length);
    wideNumbers.append(WideNumber{records - 1, field, QByteArray(text, length)});
    setNull(field);
}

void ShapefileLayer::writeNumber(int record, int field, const char* text, int length, int width)
{
    // Right-aligned in the field, as numbers stand in a table.
    QByteArray padded(width - length, ' ');
    padded.append(text, length);
    FailureScope scope(&ioFailed);
    if (!DBFWriteAttributeDirectly(dbfOf(dbf), record, field, padded.data()))
        ioFailed = true;
}

// One pass over the table for each field to widen, and only for those: a layer whose numbers all
// fit is written once.
bool ShapefileLayer::widenFields()
{
    if (wideNumbers.isEmpty() || ioFailed)
        return !ioFailed;
    FailureScope scope(&ioFailed);
    for (int i = 0; i < fields.size() && !ioFailed; ++i) {
        const Field& f = fields.at(i);
        if (widths.at(i) == f.width)
            continue;
        if (DBFAlterFieldDefn(dbfOf(dbf), i, f.name, DBFGetNativeFieldType(dbfOf(dbf), i), widths.at(i),
                              f.decimals) == 0) {
            qCWarning(lcExport) << "ShapefileLayer::close"
                                << "field" << f.name << "not widened in" << basePath;
            ioFailed = true;
        }
    }
    for (const WideNumber& n : wideNumbers) {
        if (ioFailed)
            break;
        writeNumber(n.record, n.field, n.text.constData(), n.text.size(), widths.at(n.field));
    }
    wideNumbers.clear();
    return !ioFailed;
}

void ShapefileLayer::setNull(int field)
{
    if (!fieldOk(field))
        return;
    FailureScope scope(&ioFailed);
    if (!DBFWriteNULLAttribute(dbfOf(dbf), records - 1, field))
        ioFailed = true;
}

void ShapefileLayer::logTooWide(int field, const QByteArray& value) const
{
    const Field& f = fields.at(field);
    qCWarning(lcExport).noquote() << "ShapefileLayer:" << QString::fromUtf8(value).left(40)
                                  << "too wide for field" << f.name << "of width" << f.width << "in record"
                                  << records << "of" << basePath;
}

bool ShapefileLayer::close()
{
    const bool wasOpen = shp || dbf;
    if (dbf)
        widenFields();
    release();
    if (wasOpen && ioFailed)
        qCWarning(lcExport) << "ShapefileLayer::close"
                            << "write failed for" << basePath;
    return wasOpen && !ioFailed;
}

void ShapefileLayer::release()
{
    FailureScope scope(&ioFailed);
    if (dbf)
        DBFClose(dbfOf(dbf));
    if (shp)
        SHPClose(shpOf(shp));
    dbf = nullptr;
    shp = nullptr;
}
