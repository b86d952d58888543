#pragma once
// The segment-detail download: its request, and its reply {"route_details": [detail, ...]} written
// into the segment details and their pipes as one unit.

#include "ServerRecords.h"

#include <QByteArray>
#include <QString>
#include <rapidjson/document.h>

class VivIvodo;

class RouteDetailDownload
{
public:
    static constexpr const char* operation = "DizServices::downloadRouteDetails";

    // "<services>/getRoutes?pkid=<project>&dt_update=<since>&what=details&workmode=<mode>
    //  &newdwn=<newdwn>&version=1"
    static QString address(const QString& servicesBase, int project, const QString& since, int workMode,
                           int newdwn);

    // Writes every detail of the reply that read() accepts with its pipes, or nothing: true when the
    // whole reply was read and committed. Details read() refuses are left out (logged), and the
    // stored details of their code stay as they are.
    static bool store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges);

    // One element of "route_details"; false (logged) when it is not an object with a text code, or
    // when it has pipes ("ncav" above 0) that are not arrays of three integers.
    static bool read(const rapidjson::Value& element, ServerSegmentDetail& detail);
};
