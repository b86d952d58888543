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
    // Only brackets and string bounds are read: a stricter parser stops at texts Qt reads past (a lone
    // surrogate escape, a raw control character), and the levels after that stop must count too.
    Outcome walked;
    unsigned depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                walked.code = rapidjson::kParseErrorTermination;
                walked.offset = i + 1;
                walked.tooDeep = true;
                break;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // More closed than opened is not JSON: Qt's parser stops there with its own message.
            --depth;
        }
    }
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
