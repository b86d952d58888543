#include "ShapefileLayer.h"

#include "ExportLog.h"
#include "StagedFiles.h"

#include <QDebug>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <shapefil.h>
#include <vector>

// Where a layer's files are, and how the library's calls on them went.
struct ShapefileIo
{
    StagedFiles* files = nullptr;
    bool failed = false;
    QString reason; // the system's, for the first failure that tells one
};

namespace {

// The library's file calls, routed through hooks that open the layer's files as its staged files made
// them and record any failed write or close in the state of the layer that opened the file (the
// library itself does not check them all). The hooks also buffer: the library seeks before every
// record, and each seek would otherwise cost system calls. Writes collect in one run of bytes and reach
// the file when the run ends, fills up, or something else must be read or sized.
struct HookFile
{
    QFile file;
    ShapefileIo* io;
    std::vector<char> pending; // bytes to write at pendingStart
    SAOffset pendingStart = 0;
    SAOffset position = 0; // where the library reads or writes next
};

constexpr size_t kHookBuffer = 1 << 20;

// The widest field a table can hold: its width is one byte.
constexpr int kMaxFieldWidth = 255;

// The state of the layer whose library call runs on this thread.
thread_local ShapefileIo* t_io = nullptr;

class IoScope
{
public:
    explicit IoScope(ShapefileIo* io) : previous(t_io) { t_io = io; }
    ~IoScope() { t_io = previous; }
    IoScope(const IoScope&) = delete;
    IoScope& operator=(const IoScope&) = delete;

private:
    ShapefileIo* previous;
};

void markFailed(ShapefileIo* io, const QString& reason = QString())
{
    if (!io)
        return;
    if (!io->failed || io->reason.isEmpty())
        io->reason = reason;
    io->failed = true;
}

HookFile* hookFile(SAFile file)
{
    return reinterpret_cast<HookFile*>(file);
}

bool writePending(HookFile* h)
{
    if (h->pending.empty())
        return true;
    const qint64 size = qint64(h->pending.size());
    const bool written =
        h->file.seek(qint64(h->pendingStart)) && StagedFiles::writeAll(h->file, h->pending.data(), size);
    h->pending.clear();
    if (!written)
        markFailed(h->io, h->file.errorString());
    return written;
}

// The library opens each file of the layer by the name it makes from the stem: the first opening for
// writing makes it new in the work folder, every later one opens that same file.
SAFile hookOpen(const char* name, const char* access)
{
    const bool writes = std::strchr(access, 'w') || std::strchr(access, '+') || std::strchr(access, 'a');
    const QString fileName = QFile::decodeName(name);
    std::unique_ptr<HookFile> h(new HookFile{{}, t_io, {}, 0, 0});
    // A name it only probes for reading, never made, is missing.
    const bool made = t_io && t_io->files && (writes || t_io->files->holds(fileName)) &&
                      t_io->files->file(fileName, h->file, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!made) {
        // A file the layer writes that cannot be opened is a failure.
        if (writes)
            markFailed(t_io);
        return nullptr;
    }
    // Opened for writing anew: whatever it held goes. A file just made holds nothing, and is left as it
    // is: a file system may write out at its close a file that was cut to nothing (ext4 does).
    if (std::strchr(access, 'w') && h->file.size() > 0 && !h->file.resize(0)) {
        markFailed(t_io, h->file.errorString());
        return nullptr;
    }
    return reinterpret_cast<SAFile>(h.release());
}

SAOffset hookRead(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h || size == 0 || count == 0 || !writePending(h) || !h->file.seek(qint64(h->position)))
        return 0;
    const qint64 read = h->file.read(static_cast<char*>(p), qint64(size * count));
    if (read <= 0)
        return 0;
    h->position += SAOffset(read);
    return SAOffset(read) / size;
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* h = hookFile(file);
    if (!h) {
        markFailed(t_io);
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
        if (!writePending(h))
            return SAOffset(-1);
        h->position = SAOffset(h->file.size()) + offset;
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
    return writePending(h) ? 0 : -1;
}

int hookClose(SAFile file)
{
    std::unique_ptr<HookFile> h(hookFile(file));
    if (!h)
        return -1;
    const bool written = writePending(h.get());
    // A file system may tell of a failed write only when the file is closed.
    h->file.close();
    if (h->file.error() != QFileDevice::NoError) {
        markFailed(h->io, h->file.errorString());
        return -1;
    }
    return written ? 0 : -1;
}

// The library removes files only to replace them, which the hooks' openings do themselves.
int hookRemove(const char* /*name*/)
{
    return -1;
}

void hookError(const char* message)
{
    qCWarning(lcExport) << "ShapefileLayer" << message;
    markFailed(t_io);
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

// Writes the projection file `name` among the layer's files: false, with the reason in `io`, when it
// could not be written whole.
bool writePrj(ShapefileIo& io, const QString& name, const QString& wkt)
{
    QFile file;
    if (!io.files->file(name, file, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        markFailed(&io);
        return false;
    }
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + wkt.toUtf8();
    if (StagedFiles::writeAll(file, bytes.constData(), bytes.size())) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    markFailed(&io, file.errorString());
    return false;
}

} // namespace

ShapefileLayer::ShapefileLayer() : io(new ShapefileIo) {}

ShapefileLayer::~ShapefileLayer()
{
    release();
}

bool ShapefileLayer::create(StagedFiles& files, const QString& stem, ShapeType type,
                            const QVector<Field>& layerFields, const QString& prjWkt)
{
    release();
    basePath = stem;
    fields = layerFields;
    widths.clear();
    for (const Field& f : fields)
        widths << f.width;
    wideNumbers.clear();
    records = 0;
    *io = ShapefileIo();
    io->files = &files;
    IoScope scope(io.get());
    // Names reach the library, and come back to the hooks, in the file system's own encoding.
    const QByteArray encoded = QFile::encodeName(stem);
    shp = SHPCreateLL(encoded.constData(), type == ShapeType::Point ? SHPT_POINT : SHPT_ARC, hooks());
    if (shp)
        dbf = DBFCreateLL(encoded.constData(), "UTF-8", hooks());
    bool made = shp && dbf && !io->failed && writePrj(*io, stem + QLatin1String(".prj"), prjWkt);
    for (int i = 0; made && i < fields.size(); ++i) {
        const Field& f = fields.at(i);
        made = DBFAddField(dbfOf(dbf), f.name, dbfType(f.type), f.width, f.decimals) == i;
    }
    if (!made || io->failed) {
        qCWarning(lcExport).noquote() << "ShapefileLayer::create"
                                      << "cannot create" << stem + reasonText();
        release();
        return false;
    }
    return true;
}

bool ShapefileLayer::ok() const
{
    return !io->failed;
}

QString ShapefileLayer::reasonText() const
{
    return io->reason.isEmpty() ? QString() : QStringLiteral(": ") + io->reason;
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
    if (!shp || !dbf || io->failed)
        return false;
    IoScope scope(io.get());
    SHPObject* object = SHPCreateSimpleObject(shapeType, count, x, y, nullptr);
    const int id = object ? SHPWriteObject(shpOf(shp), -1, object) : -1;
    SHPDestroyObject(object);
    if (id != records) {
        qCWarning(lcExport) << "ShapefileLayer::addShape"
                            << "shape not written in" << basePath;
        io->failed = true;
        return false;
    }
    ++records;
    return !io->failed;
}

bool ShapefileLayer::fieldOk(int field) const
{
    return dbf && records > 0 && field >= 0 && field < fields.size() && !io->failed;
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
    IoScope scope(io.get());
    QByteArray utf8 = value.toUtf8();
    const int width = fields.at(field).width;
    if (utf8.size() > width) {
        logTooWide(field, utf8);
        utf8 = cutUtf8(utf8, width);
    }
    if (!DBFWriteStringAttribute(dbfOf(dbf), records - 1, field, utf8.constData()))
        io->failed = true;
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
    IoScope scope(io.get());
    if (!DBFWriteAttributeDirectly(dbfOf(dbf), record, field, padded.data()))
        io->failed = true;
}

// One pass over the table for each field to widen, and only for those: a layer whose numbers all
// fit is written once.
bool ShapefileLayer::widenFields()
{
    if (wideNumbers.isEmpty() || io->failed)
        return !io->failed;
    IoScope scope(io.get());
    for (int i = 0; i < fields.size() && !io->failed; ++i) {
        const Field& f = fields.at(i);
        if (widths.at(i) == f.width)
            continue;
        if (DBFAlterFieldDefn(dbfOf(dbf), i, f.name, DBFGetNativeFieldType(dbfOf(dbf), i), widths.at(i),
                              f.decimals) == 0) {
            qCWarning(lcExport) << "ShapefileLayer::close"
                                << "field" << f.name << "not widened in" << basePath;
            io->failed = true;
        }
    }
    for (const WideNumber& n : wideNumbers) {
        if (io->failed)
            break;
        writeNumber(n.record, n.field, n.text.constData(), n.text.size(), widths.at(n.field));
    }
    wideNumbers.clear();
    return !io->failed;
}

void ShapefileLayer::setNull(int field)
{
    if (!fieldOk(field))
        return;
    IoScope scope(io.get());
    if (!DBFWriteNULLAttribute(dbfOf(dbf), records - 1, field))
        io->failed = true;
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
    if (wasOpen && io->failed)
        qCWarning(lcExport).noquote() << "ShapefileLayer::close"
                                      << "write failed for" << basePath + reasonText();
    return wasOpen && !io->failed;
}

void ShapefileLayer::release()
{
    IoScope scope(io.get());
    if (dbf)
        DBFClose(dbfOf(dbf));
    if (shp)
        SHPClose(shpOf(shp));
    dbf = nullptr;
    shp = nullptr;
}
