#pragma once
// The upload of the local changes ("uploadEdit"): one POST per kind of record (nodes, routes,
// route_details) carrying the whole change set, and one for the current project's state.

#include <QByteArray>
#include <QString>

class ChangeSetUpload
{
public:
    // "<api>/uploadEdit?project=<project>&what=<what>"
    static QString address(const QString& apiBase, int project, const QString& what);

    // The project's state as the server reads it: {"project": {"status": <status>}}, laid out over
    // several lines.
    static QByteArray projectBody(int status);

    // The server took the upload: HTTP 200, a reply that parses (else logged with where) and a
    // "status" that is exactly "ok".
    static bool accepted(int status, const QString& reply, const char* where);
};
