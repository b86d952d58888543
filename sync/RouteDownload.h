#pragma once
// The segment download: its request, and its reply {"routes": [segment, ...]} written into the
// segments as one unit. A segment without "g" is drawn straight between its end nodes as stored.

#include "ServerRecords.h"

#include <QByteArray>
#include <QString>
#include <rapidjson/document.h>

class VivIvodo;

class RouteDownload
{
public:
    static constexpr const char* operation = "DizServices::downloadRoutes";

    // "<services>/getRoutes?pkid=<project>&dt_update=<since>&workmode=<mode>&newdwn=<newdwn>&version=1"
    static QString address(const QString& servicesBase, int project, const QString& since, int workMode,
                           int newdwn);

    // Writes every segment of the reply, or nothing; a segment that read() refuses, or that has neither
    // a geometry nor both end nodes, is left out (logged). True when the whole reply was read and
    // committed.
    static bool store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges);

    // One element of "routes"; false (logged) when it is not an object with a text code. The
    // geometry is "g" written back as compact JSON, members in the order received; empty without it.
    static bool read(const rapidjson::Value& element, ServerSegment& segment);

    // The one-line MultiLineString from one GeoJSON point text to another; empty when either is empty
    // or does not hold a finite point.
    static QString straightLine(const QString& pointA, const QString& pointB);
};
