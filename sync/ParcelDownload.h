#pragma once
// The download of the project's cadastral parcels ("getParcels"); the data model imports the reply.

#include <QString>

class ParcelDownload
{
public:
    // "<services>/getParcels?pkid=<project>"
    static QString address(const QString& servicesBase, int project);
};
