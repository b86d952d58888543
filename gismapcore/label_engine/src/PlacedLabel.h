#pragma once
// One label chosen by a placement run: its rectangle in map coordinates and what it labels.

#include <string>

namespace lbl {

class LabelGeometry;

class PlacedLabel
{
public:
    PlacedLabel(const double x[4], const double y[4], double rotation, const char* featureId,
                const char* layerName, LabelGeometry* geometry);

    // Corner 0 is the bottom left of the text, 1 along the baseline, 2 opposite 0, 3 above 0.
    // Any other index answers -1.
    double cornerX(int i) const;
    double cornerY(int i) const;
    double rotation() const { return m_rotation; }
    const char* featureId() const { return m_featureId.c_str(); }
    const char* layerName() const { return m_layerName.c_str(); }
    LabelGeometry* geometry() const { return m_geometry; }

private:
    double m_x[4];
    double m_y[4];
    double m_rotation;
    std::string m_featureId;
    std::string m_layerName;
    LabelGeometry* m_geometry;
};

} // namespace lbl
