/*
 * Builds the document as text in a memory buffer and passes it to a staged file in pieces of about
 * a megabyte. A caller runs open, writeHeader, the folders with their placemarks, then finish;
 * nothing here checks that order or that folders are balanced. Both kinds of placemark put their
 * geometry between startPlacemark and endPlacemark. A write error does not stop the caller: flush
 * keeps the first reason in failure, and finish commits the staged file only when there is none.
 */
#include "KmlWriter.h"

#include "ExportLog.h"

#include <QDebug>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace {

// The buffer goes to the file in pieces of about this size.
constexpr int kFlushSize = 1 << 20;

// Whether XML 1.0 allows the character (tab, line feed, carriage return and everything from the
// blank up, except the surrogates and U+FFFE, U+FFFF).
bool xmlAllowed(uint code)
{
    if (code < 0x20)
        return code == 0x9 || code == 0xA || code == 0xD;
    // Surrogates arrive here only when unpaired, since appendEscaped joins a proper pair first.
    if (code >= 0xD800 && code <= 0xDFFF)
        return false;
    return code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

// The lead byte tells the length and each later byte carries six bits: U+00E9 splits into 0x03 and
// 0x29, giving the bytes C3 A9. The caller has already refused surrogates and values above
// 0x10FFFF.
void appendUtf8(QByteArray& out, uint code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

KmlWriter::KmlWriter(const QString& path, const QString& baseName)
    : path(path), staged(QFileInfo(path).absolutePath(), baseName)
{
}

KmlWriter::~KmlWriter()
{
    // A writer dropped before finish only closes its file; the commit that names the document is
    // not reached.
    if (file.isOpen())
        file.close();
}

bool KmlWriter::open()
{
    // The writer buffers on its own: each piece goes to the file at once.
    if (!staged.open() ||
        !staged.file(QFileInfo(path).fileName(), file, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The size is tested after text is appended, so the buffer runs somewhat past the limit; the
    // extra 64 KiB takes up that overrun, usually without a new allocation.
    buffer.reserve(kFlushSize + 64 * 1024);
    return true;
}

void KmlWriter::appendEscaped(QByteArray& out, const QString& text)
{
    const QChar* c = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort u = c[i].unicode();
        switch (u) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        default:
            break;
        }
        // ASCII from the blank up is its own UTF-8 byte, so common text skips the decoding below.
        if (u < 0x80 && u >= 0x20) {
            out += char(u);
            continue;
        }
        uint code = u;
        // D83D DE00 joins into U+1F600, and the extra step skips its second half. A high surrogate
        // at the very end has no partner to read; it stays alone and is dropped.
        if (QChar::isHighSurrogate(u) && i + 1 < size && c[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(u, c[i + 1].unicode());
            ++i;
        }
        if (xmlAllowed(code))
            appendUtf8(out, code);
    }
}

void KmlWriter::writeHeader(const QString& documentName, const QDateTime& now, const QByteArray& styles)
{
    // The byte-order mark has to be the first bytes of the file, so the header is written once,
    // before any folder or placemark.
    buffer += "\xEF\xBB\xBF";
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    buffer += "<Document id=\"Corvan";
    buffer += now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")).toLatin1();
    line("\">");
    buffer += "<name>";
    appendEscaped(buffer, documentName);
    line("</name>");
    buffer += "<description>Corvan ";
    buffer += now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
    line("</description>");
    buffer += styles;
    flushIfFull();
}

// The name is copied unescaped, so it must already be valid XML text in UTF-8: a bare "&" would
// break the document.
void KmlWriter::beginFolder(const char* name)
{
    line("<Folder>");
    buffer += "<name>";
    buffer += name;
    line("</name>");
}

void KmlWriter::endFolder()
{
    line("</Folder>");
}

void KmlWriter::startPlacemark(qint64 id, const QString& styleId, const QString& name)
{
    buffer += "<Placemark id=\"";
    buffer += QByteArray::number(id);
    line("\">");
    buffer += "<styleUrl>#";
    appendEscaped(buffer, styleId);
    line("</styleUrl>");
    buffer += "<name>";
    appendEscaped(buffer, name);
    line("</name>");
}

// Data names go unescaped into an attribute, while their values are escaped. With a count of 0 the
// array is not read.
void KmlWriter::endPlacemark(const Data* data, int dataCount)
{
    line("<ExtendedData>");
    for (int i = 0; i < dataCount; ++i) {
        buffer += "<Data name=\"";
        buffer += data[i].name;
        line("\">");
        buffer += "<value>";
        appendEscaped(buffer, data[i].value);
        line("</value>");
        line("</Data>");
    }
    line("</ExtendedData>");
    line("</Placemark>");
    flushIfFull();
}

void KmlWriter::writePoint(qint64 id, const QString& styleId, const QString& name, double lon, double lat,
                           const Data* data, int dataCount)
{
    startPlacemark(id, styleId, name);
    buffer += "<Point><coordinates>";
    appendCoordinate(lon);
    buffer += ',';
    appendCoordinate(lat);
    line(",0</coordinates></Point>");
    endPlacemark(data, dataCount);
}

void KmlWriter::writeLine(qint64 id, const QString& styleId, const QString& name,
                          const QVector<QPointF>& lonLat, const Data* data, int dataCount)
{
    startPlacemark(id, styleId, name);
    line("<LineString><tessellate>1</tessellate><coordinates>");
    for (const QPointF& p : lonLat) {
        appendCoordinate(p.x());
        buffer += ',';
        appendCoordinate(p.y());
        // The blank separates this position from the next. Testing the buffer at each point keeps
        // a very long line from piling up in memory.
        buffer += ",0 ";
        flushIfFull();
    }
    line("</coordinates></LineString>");
    endPlacemark(data, dataCount);
}

bool KmlWriter::finish()
{
    line("</Document>");
    line("</kml>");
    flush();
    // A file system may tell of a failed write only when the file is closed.
    file.close();
    // A reason kept by flush comes first, because a close that succeeds can clear the file's own
    // error.
    if (failure.isEmpty() && file.error() != QFileDevice::NoError)
        failure = file.errorString();
    if (!failure.isEmpty())
        qCWarning(lcExport) << "KmlWriter::finish" << path << failure;
    return failure.isEmpty() && staged.commit();
}

void KmlWriter::line(const char* text)
{
    buffer += text;
    buffer += '\n';
}

// 9.1234567 is written as "9.123457". NaN and infinity become 0, since their texts are not valid
// coordinates.
void KmlWriter::appendCoordinate(double value)
{
    // Fixed notation, six decimals, always a point: the C library's formatting would follow
    // the process locale.
    if (!std::isfinite(value))
        value = 0;
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    buffer.append(text, int(result.ptr - text));
}

void KmlWriter::flushIfFull()
{
    if (buffer.size() >= kFlushSize)
        flush();
}

// The buffer is emptied even after a failure: later text is discarded instead of growing without
// end, and the first reason stays for finish.
void KmlWriter::flush()
{
    if (buffer.isEmpty())
        return;
    // The write's own reason, before anything else can change it.
    if (failure.isEmpty() && !StagedFiles::writeAll(file, buffer.constData(), buffer.size()))
        failure = file.isOpen() ? file.errorString() : QStringLiteral("not open");
    buffer.resize(0); // keeps the reserved room
}
