#pragma once

#include "ThemeEntry.h"

#include <QMap>
#include <atomic>

// The map themes and legends of the survey layers: which style and legend line each
// theme value gets. Built and switched on the GUI thread and read there by the painter;
// the load workers only read the two theme numbers, hence the atomics.
class ThemeStore
{
public:
    ThemeStore();

    void initNodes(int themeColumn, int notesColumn);
    void initRoutes(int themeColumn, int notesColumn);
    void initPhotos(int nodesColumn, int routesColumn);
    void initRoutesPni(int column);

    void loadNodeTypes();
    void loadNodeModes();
    void loadRouteTypes();
    void loadRoutePassability();
    void loadRouteModes();

    std::atomic<int> nodeTheme{0}; // a SurveyCodes::NodeTheme
    int nodeThemeColumn = -1;
    int nodeNotesColumn = -1;
    QMap<int, ThemeEntry> nodeEntries;

    std::atomic<int> routeTheme{0}; // a SurveyCodes::RouteTheme
    int routeThemeColumn = -1;
    int routeNotesColumn = -1;
    QMap<int, ThemeEntry> routeEntries;

    int photoNodesColumn = -1;
    int photoRoutesColumn = -1;
    QMap<int, ThemeEntry> photoNodeEntries;
    QMap<int, ThemeEntry> photoRouteEntries;

    int pniRouteColumn = -1;
    QMap<int, ThemeEntry> pniRouteEntries;

private:
    void finishNodeEntries(bool copyNameToCaption, bool modesAnchor);
    void finishRouteEntries(bool copyNameToCaption);
};
