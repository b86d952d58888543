#pragma once
// The node download: its request, and its reply {"nodes": [node, ...]} written into the nodes and
// their pipe sides as one unit.

#include "ServerRecords.h"

#include <QByteArray>
#include <QString>
#include <rapidjson/document.h>

class VivIvodo;

class NodeDownload
{
public:
    static constexpr const char* operation = "DizServices::downloadNodes";

    // "<api>/relNodes?pkid=<project>&dt_update=<since>&newdwn=<newdwn>"
    static QString address(const QString& apiBase, int project, const QString& since, int newdwn);

    // Writes every node of the reply that can be stored, or nothing: true when the whole reply was read
    // and committed. A node that cannot be stored (see read(), and a position that is not a finite
    // point) is left out, logged, and its local row stays as it is.
    static bool store(const QByteArray& reply, VivIvodo& model, bool keepLocalChanges);

    // One element of "nodes"; false (logged) when it is not an object with a text code, or when one of
    // its pipe sides is not an object. A position that is not a finite point is refused by the writer.
    static bool read(const rapidjson::Value& element, ServerNode& node);

    // The position of WKT point text as GPoint3d::fromWktPoint reads it; (0, 0, 0) when it has fewer
    // than two numbers or is not a text.
    static GPoint3d wktPoint(const rapidjson::Value& g);
};
