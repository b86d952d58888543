#include "FontAwesome.h"

#include "AppLog.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>

namespace {

bool namesStyle(const QString& text)
{
    return text.contains(QLatin1String("brands"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("regular"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("solid"), Qt::CaseInsensitive);
}

// The style recorded in the font file itself ("Solid", "Regular", ...).
QString fileStyleName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QRawFont(file.readAll(), 12).styleName();
}

} // namespace

FontAwesome::FontAwesome(QObject* parent) : QObject(parent) {}

bool FontAwesome::registerFont(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        qCDebug(lcApp).noquote() << QStringLiteral("Error on ") + QStringLiteral("FontAwesome::registerFont");
        return false;
    }
    for (const QString& name : QFontDatabase::applicationFontFamilies(id)) {
        qCDebug(lcApp).noquote() << name;
        // Some font databases report only the typographic family ("Font Awesome 5 Free" for
        // both the solid and the regular file); the file's own style name then tells them apart.
        const QString probe = namesStyle(name) ? name : name + QLatin1Char(' ') + fileStyleName(path);
        // The brands file calls itself "... Brands Regular", so "brands" must be tested first.
        if (probe.contains(QLatin1String("brands"), Qt::CaseInsensitive))
            m_brands = name;
        else if (probe.contains(QLatin1String("regular"), Qt::CaseInsensitive))
            m_regular = name;
        else if (probe.contains(QLatin1String("solid"), Qt::CaseInsensitive))
            m_solid = name;
    }
    return true;
}
