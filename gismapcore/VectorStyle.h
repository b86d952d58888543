#pragma once

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <QPixmap>
#include <QString>

namespace kpx {

// Everything the painter needs to draw a vector feature and its label. A plain value: copying a style
// copies every member. Attribute positions (the *Field members) index the feature's value vector;
// -1 means none.
class VectorStyle
{
public:
    VectorStyle();

    // Every member back to its default, map icon and font metrics included.
    void reset();
    // Reads a style from a JSON object; false (style unchanged) when the text is not JSON.
    bool fromJson(const QString& text);

    QBrush brush;
    QPen pen;
    QPen penEl;
    QPen penIl;
    QPen labelPen;
    int labelAlignment = 132;
    int labelOffset = 0;
    int labelField = -1;
    int labelFieldNear = -1;
    int labelOnOffField = -1;
    double labelNearRes = 1.0;
    double labelUnderRes = 99999.0;
    bool labelFixed = false;
    int pointSize = 1;
    int shapeType = 0;
    QBrush brushVertexes;
    QPen penVertexes;
    int pointSizeVertexes = 1;
    QPixmap mapIcon;
    int mapIconAnchorX = 0;
    int mapIconAnchorY = 0;
    QPen penArrow;
    QBrush brushArrow;
    int arrowHeadLen = 15;
    int arrowFlags = 4;
    int pointArrowLengthField = -1;
    double pointArrowLength = 15.0;
    bool pointArrowLengthIsInPx = false;
    int pointArrowRotationField = -1;
    double pointArrowRotation = 0.0;
    QFont labelFont;
    QFontMetrics labelFontMetrics;
};

} // namespace kpx
