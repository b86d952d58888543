/*
 * Holds the small shared state of the model and its conversions: the one-time map zoom request,
 * the selections, JSON escaping and projection between EPSG:4326 and EPSG:3857. A selection setter
 * stores the value, updates the matching work value if there is one, and then signals the screens.
 */
#include "VivIvodo.h"

#include "GeometryText.h"
#include "KpxException.h"
#include "SharedGeometryFactory.h"
#include "StoreLog.h"

#include <QDebug>
#include <cmath>

#include <QStandardPaths>
#include <geos/geom/PrecisionModel.h>

namespace {

geos::geom::GeometryFactory* makeFactory()
{
    // The factory keeps its own copy of the precision model.
    const geos::geom::PrecisionModel floating;
    return kpx::sharedGeometryFactory(floating, -1);
}

} // namespace

VivIvodo::VivIvodo(const QString& name, QObject* parent, const QString& serverAddress)
    : DBase(name, parent, serverAddress), geomFactory(makeFactory())
{
}

VivIvodo::~VivIvodo() = default;

// Reading consumes the request: after setMapMustBeZoomed(true, 5, 7) the first call returns true
// and the next false. Both write 5 and 7, so the result has to be checked before the coordinates
// are used.
bool VivIvodo::processMapZoom(double& theX, double& theY)
{
    theX = mapZoomX;
    theY = mapZoomY;
    const bool requested = mapMustBeZoomed;
    mapMustBeZoomed = false;
    return requested;
}

void VivIvodo::setMapMustBeZoomed(bool value, double theX, double theY)
{
    mapMustBeZoomed = value;
    mapZoomX = theX;
    mapZoomY = theY;
}

QString VivIvodo::getPicturesLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

// Zero clears the selection but not workNode: after 5 and then 0, selNode is 0 and workNode still
// 5. Both are set before the signal, so its receivers see them in step; an unchanged value emits
// nothing.
void VivIvodo::setSelNode(int value)
{
    if (value == selNode)
        return;
    selNode = value;
    if (value != 0)
        workNode = value;
    emit selNodeChanged();
}

void VivIvodo::setSelRoute(int value)
{
    if (value == selRoute)
        return;
    selRoute = value;
    if (value != 0)
        workRoute = value;
    emit selRouteChanged();
}

void VivIvodo::setSelPhotoNode(int value)
{
    if (value == selPhotoNode)
        return;
    selPhotoNode = value;
    emit selPhotoNodeChanged();
}

void VivIvodo::setSelPhotoRoute(int value)
{
    if (value == selPhotoRoute)
        return;
    selPhotoRoute = value;
    emit selPhotoRouteChanged();
}

// Has no change signal, so the value is stored without comparing.
void VivIvodo::setSelPNIRoute(int value)
{
    selPNIRoute = value;
    if (value != 0)
        workPNIRoute = value;
}

// Escapes text for a JSON string written by hand: quotes, backslashes and every control
// character (the short escapes where JSON has one, \u00XX for the others).
QString VivIvodo::strJsonEscape(QString text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Walks UTF-16 units, so surrogate pairs pass through unchanged. The surrounding quotes are
    // left to the caller.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c.unicode() < 0x20)
                out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            else
                out += c;
        }
    }
    return out;
}

bool VivIvodo::fromWebMercator(GPoint3d& p)
{
    try {
        return projectPoint(p, proj, proj.getProjection(3857), proj.getProjection(4326));
    } catch (const kpx::KpxException& e) {
        qCWarning(lcStore) << "VivIvodo::fromWebMercator" << e.what();
        // After false, p must not be read as degrees.
        return false;
    }
}

// The heading line of the photo screen: from the position, 10 metres in the direction of the
// azimuth (degrees clockwise from north), in EPSG:3857.
QVariantMap VivIvodo::fixUserPosition(double lat, double lon, double azimuth)
{
    GPoint3d p(lon, lat, 0);
    try {
        projectPoint(p, proj, proj.getProjection(4326), proj.getProjection(3857));
    } catch (const kpx::KpxException& e) {
        qCWarning(lcStore) << "VivIvodo::fixUserPosition" << e.what();
    }
    // Turns the compass angle into a counterclockwise one from the x axis: azimuth 0 gives 450,
    // reduced to 90, and azimuth 180 gives 270.
    double angle = 360 - azimuth + 90;
    if (angle > 360)
        angle -= 360;
    angle *= 0.017453292519943295;
    checkPositionInOk = false;
    QVariantMap result;
    result.insert("startx", p.x);
    result.insert("starty", p.y);
    result.insert("endx", p.x + 10 * std::cos(angle));
    result.insert("endy", p.y + 10 * std::sin(angle));
    return result;
}
