/*
 * Holds the centre, zoom, rotation and size, and derives the scale, both transforms and the
 * visible envelope from them in recompute(). The setters change their values, call recompute() and
 * only then changed(), so the owner finds matching values when it reads the view back. A zoom call
 * that cannot move the zoom returns false without notifying.
 */
#include "MapView.h"

#include "GisMapNotifications.h"
#include "Proj.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace kpx {

MapView::MapView(GisMapNotifications* owner, geos::geom::GeometryFactory* factory, Proj* proj)
    : m_owner(owner), m_factory(factory), m_proj(proj)
{
    if (m_proj) {
        // getProjection() also sets up both systems inside Proj, which project() needs later. The
        // handles stay owned by Proj.
        m_mapProjection = *m_proj->getProjection(3857);
        m_geoProjection = *m_proj->getProjection(4326);
    }
    recompute();
}

MapView::~MapView()
{
    releaseBuffers();
}

void MapView::changed()
{
    if (m_owner)
        m_owner->viewChanged();
}

void MapView::recompute()
{
    // At zoom 15 this gives 156543.03 / 32768, about 4.777 metres per pixel; at 96 dpi and 39.37
    // inches per metre the map scale is then about 1:18056.
    m_resolution = 156543.03 / std::pow(2.0, double(m_zoom));
    m_pixelScale = 1.0 / m_resolution;
    m_scale = m_dpi * 39.37 * m_resolution;
    const double k = m_pixelScale;

    // Maps the centre without a translation; its distance from the middle of the screen is the
    // translation needed.
    AffineMatrix centreOnly;
    centreOnly.scale(k, k);
    centreOnly.rotate(m_rotation);
    centreOnly.flipY(m_flipY);
    double f = 0;
    double g = 0;
    centreOnly.map(m_center.x, m_center.y, f, g);

    const double tx = m_width / 2.0 - f;
    const double ty = m_height / 2.0 - g;
    m_worldToScreen.identity();
    m_worldToScreen.translate(tx, ty);
    m_worldToScreen.scale(k, k);
    m_worldToScreen.rotate(m_rotation);
    m_worldToScreen.flipY(m_flipY);

    // The inverse takes the opposite steps in reverse order, so a change to one transform must be
    // mirrored in the other.
    m_screenToWorld.identity();
    m_screenToWorld.flipY(m_flipY);
    m_screenToWorld.rotate(-m_rotation);
    m_screenToWorld.scale(1.0 / k, 1.0 / k);
    m_screenToWorld.translate(-tx, -ty);

    const double w = m_width;
    const double h = m_height;
    const QPointF corners[8] = {{0, 0},     {w, h},     {w / 2, 0}, {w, 0},
                                {w, h / 2}, {w / 2, h}, {0, h},     {0, h / 2}};
    double x = 0;
    double y = 0;
    // The envelope starts as one point and grows; under rotation it becomes the box around the
    // tilted screen.
    m_screenToWorld.map(corners[0].x(), corners[0].y(), x, y);
    m_envelope.init(x, x, y, y);
    for (int i = 1; i < 8; ++i) {
        m_screenToWorld.map(corners[i].x(), corners[i].y(), x, y);
        m_envelope.expandToInclude(x, y);
    }
}

void MapView::setCenter(double x, double y)
{
    m_center.x = x;
    m_center.y = y;
    recompute();
    changed();
}

void MapView::pan(double dx, double dy)
{
    m_center.x -= dx;
    m_center.y -= dy;
    recompute();
    changed();
}

void MapView::setRotation(double degrees)
{
    m_rotation = degrees;
    recompute();
    changed();
}

void MapView::setMaxZoom(int z)
{
    m_maxZoom = z;
    if (m_zoom > z) {
        m_zoom = z;
        recompute();
        changed();
    }
}

bool MapView::zoomIn(int n)
{
    if (n < 1 || m_zoom >= m_maxZoom)
        return false;
    m_zoom = std::min(m_zoom + n, m_maxZoom);
    recompute();
    changed();
    return true;
}

bool MapView::zoomOut(int n)
{
    if (n < 1 || m_zoom <= 0)
        return false;
    m_zoom = std::max(m_zoom - n, 0);
    recompute();
    changed();
    return true;
}

// Keeps the map point under screenPoint in place. Take a centre at x 0, a point 100 pixels to its
// right and a resolution going from 4 to 2: the point reads 400 before and 200 after, so the
// centre moves by 200 and the point is back at 400.
bool MapView::zoomAt(int n, const QPointF& screenPoint)
{
    const int target = std::clamp(m_zoom + n, 0, std::max(m_maxZoom, 0));
    if (target == m_zoom)
        return false;
    double x1 = 0;
    double y1 = 0;
    m_screenToWorld.map(screenPoint.x(), screenPoint.y(), x1, y1);
    m_zoom = target;
    recompute();
    double x2 = 0;
    double y2 = 0;
    m_screenToWorld.map(screenPoint.x(), screenPoint.y(), x2, y2);
    m_center.x += x1 - x2;
    m_center.y += y1 - y2;
    recompute();
    changed();
    return true;
}

void MapView::clampZoomSteps(int& n) const
{
    // At zoom 18 with a limit of 19, n 5 becomes 1; at zoom 2, n -5 becomes -2.
    if (n > 0 && m_zoom + n > m_maxZoom)
        n = m_maxZoom - m_zoom;
    else if (n < 0 && m_zoom + n < 0)
        n = -m_zoom;
}

void MapView::resize(int width, int height, double dpi, double ratio)
{
    if (width == m_width && height == m_height && std::fabs(dpi - m_dpi) <= 0.0001 &&
        std::fabs(ratio - m_devicePixelRatio) <= 0.0001)
        return;
    m_width = width;
    m_height = height;
    m_dpi = dpi;
    m_devicePixelRatio = ratio;
    recompute();
    // Pointers taken from the buffer getters earlier are dead after this, and the getters return
    // null for an empty size. 800 logical pixels at ratio 1.5 make a buffer 1200 pixels wide.
    releaseBuffers();
    if (width > 0 && height > 0) {
        const int pw = int(width * ratio);
        const int ph = int(height * ratio);
        m_basemapBuffer = new QPixmap(pw, ph);
        m_basemapBuffer->setDevicePixelRatio(ratio);
        m_vectorBuffer = new QPixmap(pw, ph);
        m_vectorBuffer->setDevicePixelRatio(ratio);
    }
    changed();
}

bool MapView::fromJson(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isNull())
        return false;
    const QJsonObject o = doc.object();
    // Missing keys keep their current values, and the centre is taken only when both coordinates
    // are present.
    if (o.contains(QLatin1String("x")) && o.contains(QLatin1String("y"))) {
        m_center.x = o.value(QLatin1String("x")).toDouble();
        m_center.y = o.value(QLatin1String("y")).toDouble();
    }
    if (o.contains(QLatin1String("zoom"))) {
        // A stored view may come from a map with other limits, or be damaged: keep the zoom usable.
        m_zoom = std::clamp(o.value(QLatin1String("zoom")).toInt(), 0, std::max(m_maxZoom, 0));
    }
    if (o.contains(QLatin1String("rotation")))
        m_rotation = o.value(QLatin1String("rotation")).toDouble();
    recompute();
    changed();
    return true;
}

QString MapView::toJson() const
{
    // arg() with %1 formats in the C locale, so the decimal sign is a point in whatever language,
    // as JSON needs.
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"zoom\":%3,\"rotation\":%4}")
        .arg(m_center.x, 0, 'f')
        .arg(m_center.y, 0, 'f')
        .arg(m_zoom)
        .arg(m_rotation, 0, 'f');
}

const AffineMatrix& MapView::transform(int kind) const
{
    return kind == 1 ? m_screenToWorld : m_worldToScreen;
}

void MapView::releaseBuffers()
{
    delete m_basemapBuffer;
    m_basemapBuffer = nullptr;
    delete m_vectorBuffer;
    m_vectorBuffer = nullptr;
}

} // namespace kpx
