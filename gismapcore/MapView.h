#pragma once

#include "AffineMatrix.h"
#include "ProjDef.h"

#include <QPointF>
#include <QString>

#include <geos/geom/Coordinate.h>
#include <geos/geom/Envelope.h>

class QPixmap;

namespace geos {
namespace geom {
class GeometryFactory;
}
} // namespace geos

namespace kpx {

class GisMapNotifications;
class Proj;

// The map item's view: centre (EPSG:3857 metres), whole-number zoom, rotation in degrees and size in
// logical pixels, with the two transforms between map and screen (y down), the visible map area and
// the painter's two back buffers. Every change is followed by the owner's viewChanged. GUI thread only.
class MapView
{
public:
    MapView(GisMapNotifications* owner, geos::geom::GeometryFactory* factory, Proj* proj);
    ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    void recompute();
    void setCenter(double x, double y);
    void pan(double dx, double dy);
    void setRotation(double degrees);
    void setMaxZoom(int z);
    bool zoomIn(int n);
    bool zoomOut(int n);
    bool zoomAt(int n, const QPointF& screenPoint);
    void clampZoomSteps(int& n) const;
    void resize(int width, int height, double dpi, double ratio);

    // {"x":..,"y":..,"zoom":..,"rotation":..}; a stored zoom outside [0, max zoom] is clamped.
    bool fromJson(const QString& text);
    QString toJson() const;

    // Kind 1: screen to world; any other value: world to screen.
    const AffineMatrix& transform(int kind) const;

    geos::geom::Coordinate& center() { return m_center; }
    int zoom() const { return m_zoom; }
    int maxZoom() const { return m_maxZoom; }
    double rotation() const { return m_rotation; }
    double resolution() const { return m_resolution; }
    double pixelScale() const { return m_pixelScale; }
    double scale() const { return m_scale; }
    double dpi() const { return m_dpi; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const geos::geom::Envelope& envelope() const { return m_envelope; }
    ProjDef mapProjection() const { return m_mapProjection; }
    ProjDef geographicProjection() const { return m_geoProjection; }
    QPixmap* basemapBuffer() const { return m_basemapBuffer; }
    QPixmap* vectorBuffer() const { return m_vectorBuffer; }
    void releaseBuffers();

private:
    void changed();

    GisMapNotifications* m_owner;
    geos::geom::GeometryFactory* m_factory;
    int m_zoom = 15;
    double m_rotation = 0.0;
    geos::geom::Coordinate m_center{0.0, 0.0};
    bool m_flipY = true;
    int m_maxZoom = 19;
    int m_width = 0;
    int m_height = 0;
    double m_dpi = 96.0;
    double m_devicePixelRatio = 1.0;
    AffineMatrix m_worldToScreen;
    AffineMatrix m_screenToWorld;
    geos::geom::Envelope m_envelope;
    double m_pixelScale = 0.0;
    double m_scale = 0.0;
    double m_resolution = 0.0;
    ProjDef m_mapProjection;
    ProjDef m_geoProjection;
    QPixmap* m_basemapBuffer = nullptr;
    QPixmap* m_vectorBuffer = nullptr;
    Proj* m_proj;
};

} // namespace kpx
