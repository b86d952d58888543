/*
 * Copies the corners and names of a chosen label, so it does not depend on the caller's arrays or
 * strings; the LabelGeometry pointer is kept as given and not deleted here.
 */
#include "PlacedLabel.h"

namespace lbl {

PlacedLabel::PlacedLabel(const double x[4], const double y[4], double rotation, const char* featureId,
                         const char* layerName, LabelGeometry* geometry)
    : m_rotation(rotation), m_featureId(featureId ? featureId : ""), m_layerName(layerName ? layerName : ""),
      m_geometry(geometry)
{
    for (int i = 0; i < 4; ++i) {
        m_x[i] = x[i];
        m_y[i] = y[i];
    }
}

double PlacedLabel::cornerX(int i) const
{
    return i >= 0 && i < 4 ? m_x[i] : -1;
}

double PlacedLabel::cornerY(int i) const
{
    return i >= 0 && i < 4 ? m_y[i] : -1;
}

} // namespace lbl
