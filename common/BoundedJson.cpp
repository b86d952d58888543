#include "BoundedJson.h"

#include <QDebug>
#include <QString>
#include <rapidjson/error/en.h>

namespace boundedjson {

const char* Outcome::message() const
{
    // The bound stops the parse through its handler, which RapidJSON reports as a handler error.
    return tooDeep ? "Arrays and objects nested too deeply." : rapidjson::GetParseError_En(code);
}

void logError(const char* operation, const Outcome& outcome)
{
    qDebug().noquote() << QStringLiteral("ERROR JSON parsing on %1: %2 at %3")
                              .arg(QLatin1String(operation), QLatin1String(outcome.message()))
                              .arg(outcome.offset);
}

} // namespace boundedjson
