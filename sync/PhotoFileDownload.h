#pragma once
// The download of one photo file ("getPhoto") into the pictures folder:
// <Pictures>/corvan/<project pkid>/<n|t>_<photo code>.jpg, written through a checked file.

#include <QString>

class HttpClient;

class PhotoFileDownload
{
public:
    // The address's "what" and the file prefix of a photo table: "node" and "n" for node_photos,
    // "segment" and "t" for segment_photos; false for any other name.
    static bool forTable(const QString& table, QString& what, QString& prefix);

    static QString address(const QString& apiBase, int project, const QString& what, const QString& code);

    // The file's path with its folders made, the pictures folder among them when it is missing; empty
    // (logged) when the pictures folder is unknown, when a folder cannot be made, when the code is not
    // safe in a file name, or when the path would leave the project's folder. The file name holds on
    // every disk (PortableName): a long one is cut before its ".jpg" and ends in a digest of the whole,
    // so that two long codes that begin alike still take two files.
    static QString prepareTarget(const QString& pictures, int project, const QString& prefix,
                                 const QString& code);

    enum class Outcome
    {
        Fetched,     // one whole JPEG or PNG picture is in place
        Failed,      // the server answered, or the file failed, without a picture in place
        Passing,     // the server, or a gateway in front of it, is in trouble that may pass: a gateway's
                     // 502, 503 or 504, or an answer that stopped moving (HttpClient::Stalled)
        Unreachable, // no answer came from the server (HttpClient::Unreachable)
    };
    // GETs the address into a checked file at target. A failed transfer, another status than 200 or
    // a body that is not a whole picture leaves the target as it was, and the reason is logged. A
    // transfer broken off after the server began its answer is Failed: the server is there, and the
    // next photo may well come.
    static Outcome fetch(HttpClient& http, const QString& url, const QString& target, const QString& user,
                         const QString& password);
};
