#pragma once
// The upload of a backup of the local database, or of the log file, to the server ("doBackup"),
// streamed from disk as it is sent, so that a file of any size goes up.

#include <QString>

class HttpClient;

class BackupUpload
{
public:
    static constexpr const char* operation = "DizServices::bakSendRun";

    // What a file is to the server: 1 a database backup, 2 the log.
    enum Kind
    {
        Database = 1,
        Log = 2
    };

    // "<api>/doBackup?prefix=<installation prefix>&type=<kind>"
    static QString address(const QString& apiBase, const QString& prefix, int kind);

    enum Outcome
    {
        Sent,
        Refused, // the transfer failed or the server did not answer "ok"
        NoFile   // the file cannot be opened: no request was made
    };
    static Outcome send(HttpClient& http, const QString& url, const QString& path, const QString& user,
                        const QString& password);
};
