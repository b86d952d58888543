#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The statements that move a row of an editable survey table between its life-cycle states
// (from the server, added, modified, deleted; pending upload or not). The record operations
// call them while they hold the store; none of them locks.
class RecordLifeCycle
{
public:
    // Survey states held in `source`.
    enum Source
    {
        FromProject = 0,
        Added = 1,
        Modified = 2,
        Deleted = 3
    };

    // The new `source` of an edit on the device: 0 and 2 become 2, anything else 1.
    static QString sourceChangeRule();
    // The same rule unless the named parameter carries an explicit value (server data).
    static QString sourceGivenOrChanged(const QString& parameter);
    // The value to bind to that parameter: NULL for a negative source (apply the rule).
    static QVariant sourceBinding(int source);

    // Condition of rows that wait for upload, and of rows that are not tombstones.
    static QString pendingCondition();
    static QString liveCondition();

    // Marks the row of that code changed: local time stamp now, server id cleared.
    static bool markToUpdate(QSqlDatabase& db, const QString& table, const QString& code,
                             const QString& caller);
    // Turns a node ("nodes") or a segment ("segment_details") that came from the server into
    // a tombstone, so that the deletion reaches the server.
    static bool tombstone(QSqlDatabase& db, const QString& table, const QString& code, const QString& caller);
    // Condition of photo rows that name a file of the device neither uploaded nor downloaded. A mark
    // other than 1, NULL included, is "not sent": only a finished transfer sets it.
    static QString photoFileNotSentCondition();
    // Condition of photo rows whose picture the server does not have from them: a record the server
    // does not know yet, or a file not sent. Such a picture exists on the device only; whatever the
    // server holds under its code is another picture.
    static QString photoNotSentCondition();
    // Condition of photo rows whose file the upload sends: a record the server knows, its file not sent.
    static QString photoToUploadCondition();
    // Whether the photo of that code is such a row, in notSent; false when the statement failed.
    static bool isPhotoNotSent(QSqlDatabase& db, const QString& table, const QString& code,
                               const QString& caller, bool& notSent);
    // Marks sent every photo row of a record the server knows whose file is the program's own download of
    // its picture, the file the download gives the photo of that code and table in the project's folder,
    // under the pictures folder of today or an earlier one (PhotoDownloadName::isDownloadOf): it holds the
    // server's picture, whatever mark an older version left on it (0, NULL, 2 ...), and is never sent
    // back. A photo the server does not know yet keeps its mark wherever its file lies: its picture is
    // the device's own, whatever its name. A file anywhere else or under another name is the user's own
    // and keeps its mark. One unit: false, logged, and nothing marked, when a statement failed.
    static bool markDownloadsSent(QSqlDatabase& db, int project, const QString& caller);
    // A photo's image file was uploaded (by pkid) or downloaded to path (by code). A download is not
    // recorded over a photo not sent: false, and the row keeps its file and mark.
    static bool markPhotoUploaded(QSqlDatabase& db, const QString& table, int pkid, const QString& caller);
    static bool markPhotoDownloaded(QSqlDatabase& db, const QString& table, const QString& code,
                                    const QString& path, const QString& caller);

    // Integer box of a geometry: floor of the minima, ceiling of the maxima.
    struct IntBox
    {
        bool valid = false;
        qint64 xmin = 0;
        qint64 ymin = 0;
        qint64 xmax = 0;
        qint64 ymax = 0;
    };
    static IntBox rectBox(double xmin, double ymin, double xmax, double ymax);
    static IntBox pointBox(double x, double y) { return rectBox(x, y, x, y); }
};
