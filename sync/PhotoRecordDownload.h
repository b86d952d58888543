#pragma once
// The download of the photo records that changed on the server since the reference time
// ("relPhotos"): the request address and the storing of the reply's records.

#include <QDateTime>
#include <QString>

class VivIvodo;

class PhotoRecordDownload
{
public:
    // table: "node_photos" or "segment_photos"; newdwn 1 in a project download, 0 in a synchronisation.
    static QString address(const QString& apiBase, int project, const QDateTime& since, const QString& table,
                           int newdwn);

    // Stores the records of the reply in one transaction. False, with nothing stored, for a reply that
    // does not read as JSON (nested deeper than boundedjson allows included) or has no "photos" array,
    // and when the store fails. A record whose content cannot be stored (not an object with a text
    // "code", a "pkid" that is no id, a position that is not a finite point) is left out, logged, and
    // the local row of its code stays as it is. With keepLocalChanges a record whose local row the
    // server does not know yet leaves that row as it is.
    static bool store(VivIvodo& model, const QString& table, const QString& reply, bool keepLocalChanges);
};
