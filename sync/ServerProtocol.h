#pragma once
// The frame shared by every exchange with the project server: reply judging, JSON parsing with its
// log line, value encoding in addresses, the wire date format and the derived addresses.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class ServerProtocol
{
public:
    enum class Charset
    {
        Utf8,  // replies that carry records
        Latin1 // short replies: a character outside Latin-1 reads as "?"
    };

    // Parses a reply that must be a JSON object. A reply that does not parse logs
    // "ERROR JSON parsing on <where>: <message> at <offset>"; one that parses to anything but an
    // object fails without a log line.
    static bool parseObject(const QString& reply, Charset charset, const char* where, QJsonObject& out);

    // A status reply succeeds when "status" is the text "ok", compared case-sensitively.
    static bool isStatusOk(const QJsonObject& reply);

    // A value for a request address: percent-encoded, letters, digits and "-._~" unchanged.
    static QString encode(const QString& value);

    // "yyyyMMddHHmmss", local time of the server, no zone: the digits are kept as they are (see
    // timetext::dateTime), an hour the local clock skips included.
    static QDateTime parseWireDate(const QString& text);
    static QString wireDate(const QDateTime& when);

    // The start of a reply for a log line: at most maxChars characters, followed by the whole
    // length when it was cut, so that a huge reply never becomes a huge log line.
    static QString excerpt(const QString& reply, int maxChars = 200);

    // The rescue list lives beside the API: every "/API" becomes "/rescue/rescue.json".
    static QString rescueListUrl(const QString& apiUrl);
};
