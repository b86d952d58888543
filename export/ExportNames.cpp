/*
 * Builds the names an export gives its files, folders and photos. Every name made from data passes
 * through safeFileName, which narrows the characters and leaves device names, trailing dots and
 * length to PortableName.
 */
#include "ExportNames.h"

#include "PortableName.h"

QString ExportNames::baseName(const QDateTime& when)
{
    // Hyphens part the hours, minutes and seconds because Windows holds no colon in a name.
    return QStringLiteral("cv-wo_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString ExportNames::safeFileName(const QString& name, const QString& extension, int maxBytes)
{
    // Stricter than PortableName: "Via Roma (2)" becomes "Via_Roma__2_". The extension is not
    // filtered, so it must already be fit for a name.
    QString safe;
    safe.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            // A letter or digit outside the basic plane is kept whole, anything else is one "_".
            const uint code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (QChar::isLetterOrNumber(code))
                safe += name.midRef(i, 2);
            else
                safe += QLatin1Char('_');
            ++i;
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            safe += c;
        else
            safe += QLatin1Char('_');
    }
    // "." and ".." lose their dots and are refused with every other name that leaves nothing.
    return PortableName::of(safe, extension, qMin(maxBytes, int(PortableName::kMaxBytes)));
}

QString ExportNames::photoPrefix(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("nodi");
    case 1:
        return QStringLiteral("tratte");
    default:
        return QString();
    }
}

QString ExportNames::photoFileName(const QString& prefix, const QString& ownerCode, const QString& photoCode)
{
    // The attribute tables' text fields, which hold "DCIM\" and this name, take 255 bytes.
    const int tableTextBytes = 255;
    // 255 - 4 for "DCIM" - 1 for the backslash leaves 250 bytes, so photoReference fits the field
    // whole.
    return safeFileName(prefix + QLatin1Char('_') + ownerCode + QLatin1Char('_') + photoCode,
                        QStringLiteral(".jpg"), tableTextBytes - photoFolderName().size() - 1);
}

QString ExportNames::photoReference(const QString& prefix, const QString& ownerCode, const QString& photoCode)
{
    return photoFolderName() + QLatin1Char('\\') + photoFileName(prefix, ownerCode, photoCode);
}

QString ExportNames::numbered(const QString& fileName, const QString& baseName, int number)
{
    // Every text starts with an empty one, so an empty base name needs its own test.
    if (baseName.isEmpty() || !fileName.startsWith(baseName))
        return QString();
    // The number goes between the base name and the rest: "base_nodi.shp" with base "base" and
    // number 2 becomes "base_2_nodi.shp".
    return baseName + QLatin1Char('_') + QString::number(number) + fileName.mid(baseName.size());
}
