#pragma once
// The requests of a network plan loaded on the server from shapefiles for an existing project, and
// the reading of their replies: opening the load (initPni), one file per upload (uploadPni) and
// loading the files (loadPni).

#include <QJsonObject>
#include <QString>

class NetworkPlanLoadRequests
{
public:
    // "<services>/initPni?pkid_reference=<project>"
    static QString initAddress(const QString& servicesBase, int project);
    // "<services>/uploadPni?pkid=<load id>&file=<name in lower case, percent-encoded>"
    static QString uploadAddress(const QString& servicesBase, int loadId, const QString& fileName);
    // "<services>/loadPni?pkid=<load id>&type=<supply type>&epsg=<epsg>"
    static QString commitAddress(const QString& servicesBase, int loadId, int supplyType, int epsg);

    // initPni's reply: the load id "pk", a whole positive number.
    static bool readInit(const QJsonObject& reply, int& loadId);
};
