/*
 * Turns map points into coordinate text, and text back into a position that centres the map. Most
 * formats are answered at once by GeneralMapCoords with the projection of the map, while FormatW3W
 * needs a web request: askDownload sends it under the name "w3wget" or "w3wset", and
 * unhandledReply picks the matching branch by that name. A "w3wget" reply ends in w3wReadyGet, a
 * "w3wset" reply in setCenter.
 */
#include "GeneralMap.h"

#include "GeneralMapCoords.h"

#include <QNetworkReply>

namespace kpx {

void GeneralMap::formatCoordPair(QString& out, const QPointF& point, bool swap, int decimals)
{
    GeneralMapCoords::formatCoordPair(out, point, swap, decimals);
}

// For FormatW3W the returned text is empty and the caller has to wait for the signal. A point that
// toLatLon rejects sends no request, so no words follow for it.
QString GeneralMap::getFormattedCoords(QPointF theCoordinates, eFormatType whatFormat)
{
    QString text;
    guarded("kpx::GeneralMap::getFormattedCoords", [&] {
        GeneralMapCoords coords(m_proj);
        if (whatFormat != FormatW3W) {
            text = coords.format(theCoordinates, whatFormat);
            return;
        }
        // The words arrive later, with w3wReadyGet.
        double latitude = 0, longitude = 0;
        if (coords.toLatLon(theCoordinates, latitude, longitude))
            emit askDownload(GeneralMapCoords::w3wReverseUrl(latitude, longitude), VerbGet,
                             QStringLiteral("w3wget"), 0);
    });
    return text;
}

void GeneralMap::gotoFormattedCoords(QString theCoordinates, eFormatType whatFormat)
{
    guarded("kpx::GeneralMap::gotoFormattedCoords", [&] {
        if (whatFormat == FormatW3W) {
            emit askDownload(GeneralMapCoords::w3wForwardUrl(theCoordinates), VerbGet,
                             QStringLiteral("w3wset"), 0);
            return;
        }
        GeneralMapCoords coords(m_proj);
        QPointF map;
        // Text that does not parse leaves the centre where it is.
        if (coords.parse(theCoordinates, whatFormat, map))
            setCenter(map.x(), map.y());
    });
}

bool GeneralMap::unhandledReply(QNetworkReply* reply, QString attrName, int attrId)
{
    Q_UNUSED(attrId)
    guarded("kpx::GeneralMap::unhandledReply", [&] {
        if (!reply || reply->error() != QNetworkReply::NoError)
            return;
        const bool reverse = attrName == QLatin1String("w3wget");
        const bool forward = attrName == QLatin1String("w3wset");
        if (!reverse && !forward)
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        // The body is read only after the name and status checks, because readAll consumes it: a
        // reply with another name keeps its data.
        const QByteArray body = reply->readAll();
        if (reverse) {
            QString words;
            if (GeneralMapCoords::readW3wWords(body, words))
                emit w3wReadyGet(words);
            return;
        }
        double longitude = 0, latitude = 0;
        QPointF map;
        // A reply without both numbers, or a position the map cannot show, leaves the map alone.
        if (GeneralMapCoords::readW3wPosition(body, longitude, latitude) &&
            GeneralMapCoords(m_proj).fromLatLon(latitude, longitude, map))
            setCenter(map.x(), map.y());
    });
    return false;
}

} // namespace kpx
