#pragma once
// The photo uploads: the change set of photo records ("uploadEdit") and the photo files
// ("uploadPhoto"), a file streamed from disk as it is sent.

#include <QString>

class HttpClient;
struct PhotoToSend;

class PhotoUpload
{
public:
    // what: the table name.
    static QString changeSetAddress(const QString& apiBase, int project, const QString& table);
    // what: the entry's kind in decimal (0 node photo, 1 segment photo).
    static QString fileAddress(const QString& apiBase, int project, const PhotoToSend& photo);
    // The rescue entry's query, already encoded value by value, as it stands.
    static QString rescueAddress(const QString& apiBase, const PhotoToSend& photo);

    // What a path names: a photo's own file, or a picture of the rescue inventory.
    enum class FileKind
    {
        Photo,
        Rescued,
    };
    // Sends the file at path as the body; false without a request when it cannot be opened as a file of
    // its kind (the reason logged).
    static bool sendFile(HttpClient& http, const QString& url, const QString& path, FileKind kind,
                         const QString& user, const QString& password, const char* where);

    // A status reply: HTTP 200, JSON that parses (else logged with where) and "status" "ok".
    static bool accepted(int status, const QString& reply, const char* where);
};
