#include "BoundedJson.h"

#include <QDebug>
#include <QJsonParseError>
#include <QString>
#include <rapidjson/error/en.h>

namespace boundedjson {

const char* Outcome::message() const
{
    // The bound stops the parse through its handler, which RapidJSON reports as a handler error.
    return tooDeep ? "Arrays and objects nested too deeply." : rapidjson::GetParseError_En(code);
}

bool withinDepth(const char* text, std::size_t length, Outcome* outcome)
{
    rapidjson::MemoryStream bytes(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
    rapidjson::BaseReaderHandler<> ignore;
    const Outcome walked = readEvents<rapidjson::kParseDefaultFlags>(in, ignore);
    if (outcome)
        *outcome = walked;
    return !walked.tooDeep;
}

namespace {

void logLine(QMessageLogger::CategoryFunction category, const char* operation, const QString& message,
             qint64 offset)
{
    QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC).debug(category).noquote()
        << QStringLiteral("ERROR JSON parsing on %1: %2 at %3")
               .arg(QLatin1String(operation), message)
               .arg(offset);
}

} // namespace

void logError(QMessageLogger::CategoryFunction category, const char* operation, const Outcome& outcome)
{
    logLine(category, operation, QLatin1String(outcome.message()), qint64(outcome.offset));
}

bool readDocument(const QByteArray& text, QJsonDocument& document, QMessageLogger::CategoryFunction category,
                  const char* operation)
{
    Outcome walked;
    if (!withinDepth(text.constData(), std::size_t(text.size()), &walked)) {
        if (operation)
            logError(category, operation, walked);
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    if (operation)
        logLine(category, operation, error.errorString(), error.offset);
    return false;
}

} // namespace boundedjson
