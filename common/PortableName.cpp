/*
 * Turns a text taken from data into a name in a fixed order: replace what no disk holds, drop
 * trailing dots and blanks, break up a device name, then cut to the byte limit. Cutting comes last
 * because the "_" put into a device name counts against the limit too, and because the digest is
 * taken over the finished name. The yes-or-no check and the rewriting share one character rule, so
 * they agree on what a name can hold.
 */
#include "PortableName.h"

#include <QCryptographicHash>
#include <QtGlobal>

namespace {

// Judges a single UTF-16 unit, so every surrogate is refused here; callers step over whole pairs
// before they ask.
bool holdsCharacter(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x20 || u == 0x7f || c.isSurrogate())
        return false;
    switch (u) {
    case '/':
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return false;
    default:
        return true;
    }
}

bool isTrailingDrop(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// The length of the device name that `name` is, or 0. Windows looks at what stands before the first
// dot, its trailing blanks left out.
int deviceLength(const QString& name)
{
    // In "con .txt" the first dot is at 4 and the blank before it is left out, so end becomes 3
    // and "con" matches.
    int end = name.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char(' '))
        --end;
    const QStringRef first = name.leftRef(end);
    if (end == 3) {
        for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
            if (first.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
                return 3;
        }
        return 0;
    }
    // The console's input and output.
    for (const char* device : {"CONIN$", "CONOUT$"}) {
        if (first.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
            return end;
    }
    if (end == 4) {
        const QChar number = first.at(3);
        const bool port = (number >= QLatin1Char('0') && number <= QLatin1Char('9')) ||
                          number == QChar(0x00B9) || number == QChar(0x00B2) || number == QChar(0x00B3);
        if (port && (first.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
                     first.left(3).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0))
            return 4;
    }
    return 0;
}

int utf8Bytes(uint code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

} // namespace

bool PortableName::holdsCharacters(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A whole surrogate pair is one character outside the basic plane.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!holdsCharacter(c))
            return false;
    }
    return true;
}

QString PortableName::of(const QString& stem, const QString& extension, int maxBytes)
{
    QString made;
    made.reserve(stem.size() + 1);
    for (int i = 0; i < stem.size(); ++i) {
        const QChar c = stem.at(i);
        if (c.isHighSurrogate() && i + 1 < stem.size() && stem.at(i + 1).isLowSurrogate()) {
            made += c;
            made += stem.at(++i);
        } else {
            // A lone surrogate half becomes "_" as well, so made holds only whole pairs and the
            // cut below can rely on a high half having its partner.
            made += holdsCharacter(c) ? c : QLatin1Char('_');
        }
    }
    if (extension.isEmpty()) {
        while (!made.isEmpty() && isTrailingDrop(made.back()))
            made.chop(1);
    }
    if (made.isEmpty() && extension.isEmpty())
        return QString();
    // The extension is part of the test because the dot that ends the device part may be its first
    // character.
    const int device = deviceLength(made + extension);
    if (device > 0)
        made.insert(qMin(device, made.size()), QLatin1Char('_'));

    const QString whole = made + extension;
    const QByteArray bytes = whole.toUtf8();
    maxBytes = qMin(maxBytes, int(kMaxBytes));
    if (bytes.size() <= maxBytes)
        return whole;
    // Cut names that began alike end in the digest of what they would have been.
    const QString digest =
        QLatin1Char('~') +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(8).toHex());
    // With ".jpg" and a limit of 255, 255 - 4 - 17 leaves 234 bytes for the stem. The digest is
    // plain ASCII, so its length is also its byte count.
    const int room = maxBytes - extension.toUtf8().size() - digest.size();
    if (room < 0)
        return QString();
    int kept = 0;
    int used = 0;
    while (kept < made.size()) {
        const bool pair = made.at(kept).isHighSurrogate() && kept + 1 < made.size();
        const uint code =
            pair ? QChar::surrogateToUcs4(made.at(kept), made.at(kept + 1)) : made.at(kept).unicode();
        const int size = utf8Bytes(code);
        // A character that does not fit is left out whole: with 2 bytes of room left, one of 3
        // bytes ends the stem.
        if (used + size > room)
            break;
        used += size;
        kept += pair ? 2 : 1;
    }
    return made.left(kept) + digest + extension;
}
