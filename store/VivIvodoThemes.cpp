// The legend lines of the map themes.

#include "SurveyCodes.h"
#include "VivIvodo.h"

#include <QMap>

QVariantList VivIvodo::getTheme(int themeType)
{
    StoreLocker lock(this, "VivIvodo::getTheme");
    const QMap<int, ThemeEntry>* entries = nullptr;
    switch (themeType) {
    case SurveyCodes::LegendNodes:
        entries = &themeStore.nodeEntries;
        break;
    case SurveyCodes::LegendSegments:
        entries = &themeStore.routeEntries;
        break;
    case SurveyCodes::LegendPlanRoutes:
        entries = &themeStore.pniRouteEntries;
        break;
    default:
        return QVariantList();
    }
    // Lines in caption order; a later entry with the same caption takes the line.
    QMap<QString, int> sorted;
    for (const ThemeEntry& e : *entries)
        sorted[e.caption] = e.value;
    QVariantList lines;
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it) {
        const ThemeEntry e = entries->value(it.value(), ThemeEntry());
        lines.append(QVariantMap{{"id", e.value}, {"src", e.iconPath}, {"descr", e.caption}});
    }
    return lines;
}
