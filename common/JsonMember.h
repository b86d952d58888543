#pragma once
// Reading the members of a server reply: a member of another type than the one expected reads as
// absent, never as a converted value.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>

namespace jsonmember {

// A number in any integer or floating form; an absent, null or non-number member gives the default.
inline double number(const QJsonObject& object, const QString& name, double defaultValue)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return defaultValue;
    return value.toDouble();
}

// A text member; anything else gives an empty text.
inline QString text(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    return value.isString() ? value.toString() : QString();
}

} // namespace jsonmember
