/*
 * Builds the request body for a list of parcels and turns the replies into typed values, trusting
 * no member before its JSON type is checked. All three readers go through readObject() first.
 * readOwners() then walks the entries and hands each inner array to readRow(), which uses
 * readInteger() and readText() for its cells. A malformed body fails the whole read, while a
 * malformed entry spoils only its own parcel.
 */
#include "OwnersProtocol.h"

#include "BoundedJson.h"
#include "StoreLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace {

// Larger magnitudes are not held exactly by a JSON number read as a double.
constexpr double kLargestExactInteger = 9007199254740991.0;

bool readObject(const QByteArray& body, const char* where, QJsonObject& object)
{
    QJsonDocument document;
    if (!boundedjson::readDocument(body, document, lcStore, where) || !document.isObject())
        return false;
    object = document.object();
    return true;
}

bool readInteger(const QJsonValue& value, qint64& out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Refuses fractions, so 12.5 fails while 12.0 passes; the magnitude bound also keeps the cast
    // to qint64 in range.
    if (std::trunc(number) != number || std::fabs(number) > kLargestExactInteger)
        return false;
    out = qint64(number);
    return true;
}

// A text member of an owner row: a text, or NULL when the server sent null.
bool readText(const QJsonValue& value, QVariant& out)
{
    if (value.isString()) {
        out = value.toString();
        return true;
    }
    if (value.isNull()) {
        // A null that still carries the String type, unlike a default QVariant, which has no type.
        out = QVariant(QVariant::String);
        return true;
    }
    return false;
}

bool readRow(const QJsonValue& value, OwnersProtocol::OwnerRow& row)
{
    if (!value.isArray())
        return false;
    const QJsonArray cells = value.toArray();
    // Cells past the sixth are ignored. A refusal further down can leave row partly filled, so it
    // must be dropped on false.
    if (cells.size() < 6 || !readInteger(cells.at(0), row.pkid))
        return false;
    if (cells.at(1).isDouble())
        row.percentage = cells.at(1).toDouble();
    else if (cells.at(1).isNull())
        row.percentage = QVariant(QVariant::Double);
    else
        return false;
    return readText(cells.at(2), row.cf) && readText(cells.at(3), row.name) &&
           readText(cells.at(4), row.sub) && readText(cells.at(5), row.type);
}

} // namespace

QByteArray OwnersProtocol::parcelsBody(const QVector<int>& ids)
{
    QStringList numbers;
    numbers.reserve(ids.size());
    for (int id : ids)
        numbers << QString::number(id);
    // An empty list still gives a well-formed body, {"parcels": []}.
    return "{\"parcels\": [" + numbers.join(QLatin1Char(',')).toUtf8() + "]}";
}

bool OwnersProtocol::readTodo(const QByteArray& body, int& todo)
{
    QJsonObject object;
    if (!readObject(body, nullptr, object) || !object.value(QStringLiteral("todo")).isDouble())
        return false;
    todo = object.value(QStringLiteral("todo")).toInt();
    return true;
}

bool OwnersProtocol::readFetchOk(const QByteArray& body)
{
    QJsonObject object;
    // A body that cannot be read becomes a null value here, which the text test below turns into
    // false.
    const QJsonValue status =
        readObject(body, nullptr, object) ? object.value(QStringLiteral("status")) : QJsonValue();
    return status.isString() && status.toString() == QLatin1String("ok");
}

bool OwnersProtocol::readOwners(const QByteArray& body, const char* where, QVector<ParcelOwners>& parcels)
{
    // Cleared before anything can fail, so a false return never leaves parcels from an earlier
    // call.
    parcels.clear();
    QJsonObject object;
    if (!readObject(body, where, object) || !object.value(QStringLiteral("owners")).isArray())
        return false;
    const QJsonArray entries = object.value(QStringLiteral("owners")).toArray();
    for (const QJsonValue entry : entries) {
        ParcelOwners parcel;
        const QJsonObject item = entry.toObject();
        // toObject() gives an empty object for an entry of another type, so the lookups cannot
        // fail before isObject() is tested.
        parcel.valid = entry.isObject() && readInteger(item.value(QStringLiteral("id")), parcel.parcel) &&
                       item.value(QStringLiteral("data")).isArray();
        if (parcel.valid) {
            for (const QJsonValue cells : item.value(QStringLiteral("data")).toArray()) {
                OwnerRow row;
                if (!readRow(cells, row)) {
                    // Rows read before the bad one stay: if the third is refused, two remain in
                    // rows, so check valid before using them.
                    parcel.valid = false;
                    break;
                }
                parcel.rows.append(row);
            }
        }
        if (!parcel.valid)
            qCWarning(lcStore) << where << "an owners entry of the reply is not a parcel id with its rows";
        parcels.append(parcel);
    }
    // True even when some entries are invalid, or when the array is empty.
    return true;
}
