#include "FontAwesome.h"

#include <QDebug>
#include <QFontDatabase>

FontAwesome::FontAwesome(QObject *parent)
    : QObject(parent)
{
}

bool FontAwesome::registerFont(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        qDebug().noquote() << QStringLiteral("Error on ") + QStringLiteral("FontAwesome::registerFont");
        return false;
    }
    // The brands file calls itself "... Brands Regular", so "brands" must be tested first.
    for (const QString &name : QFontDatabase::applicationFontFamilies(id)) {
        qDebug().noquote() << name;
        if (name.contains(QLatin1String("brands"), Qt::CaseInsensitive))
            m_brands = name;
        else if (name.contains(QLatin1String("regular"), Qt::CaseInsensitive))
            m_regular = name;
        else if (name.contains(QLatin1String("solid"), Qt::CaseInsensitive))
            m_solid = name;
    }
    return true;
}
