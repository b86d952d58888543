#pragma once
// Sends one part of a shapefile set to the server as a request body, read from disk while it is sent.

#include <QString>

class HttpClient;

class ShapefileUpload
{
public:
    // POSTs the file at path to url as "application/octet-stream". False without a request when
    // there is no such file, it is a link or no regular file (never followed, nor opened in a way
    // that could wait) or it cannot be opened (logged with where and the part's name), and unless
    // the reply is a status "ok" (a reply that does not parse is logged with where).
    static bool send(HttpClient& http, const QString& url, const QString& path, const QString& name,
                     const QString& user, const QString& password, const char* where);
};
