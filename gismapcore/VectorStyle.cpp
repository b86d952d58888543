/*
 * Builds the default style and lays the values of a JSON object over it. VectorStyle::fromJson
 * parses the text, resets the style and passes each key that is present to a reader, which changes
 * only the properties it finds. A key left out therefore ends at its default, not at the value the
 * style had before. The map icon has no key, so a successful read leaves it empty.
 */
#include "VectorStyle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace kpx {

namespace {

QFont defaultLabelFont()
{
    return QFont(QStringLiteral("Helvetica"), 12);
}

// A JSON null counts as absent, so it keeps the default just as a missing key does.
bool present(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// A colour object: "a", "r", "g", "b" from 0 to 255; a missing channel is 0, a missing alpha 255.
QColor readColor(const QJsonObject& object)
{
    QColor color(0, 0, 0, 255);
    // The clamp keeps each channel in the range the QColor setters accept: 300 becomes 255 and -5
    // becomes 0. A value that is not a whole number reads as 0.
    const auto channel = [&](const char* key, void (QColor::*set)(int)) {
        if (present(object, key))
            (color.*set)(std::clamp(object.value(QLatin1String(key)).toInt(), 0, 255));
    };
    channel("a", &QColor::setAlpha);
    channel("r", &QColor::setRed);
    channel("g", &QColor::setGreen);
    channel("b", &QColor::setBlue);
    return color;
}

// Enumerations arrive as plain numbers; a number that names no value of the enumeration is ignored.
bool isBrushStyle(int v)
{
    // The gradient and texture styles lie above this range; they need data that a plain style
    // number cannot carry.
    return v >= Qt::NoBrush && v <= Qt::DiagCrossPattern;
}
bool isPenStyle(int v)
{
    return v >= Qt::NoPen && v <= Qt::CustomDashLine;
}
bool isCapStyle(int v)
{
    // Cap and join values are separate bit flags with gaps between them, so they are compared one
    // by one instead of by range.
    return v == Qt::FlatCap || v == Qt::SquareCap || v == Qt::RoundCap;
}
bool isJoinStyle(int v)
{
    return v == Qt::MiterJoin || v == Qt::BevelJoin || v == Qt::RoundJoin || v == Qt::SvgMiterJoin;
}

// Changes only what the object names; a value that is not an object reads as an empty one and
// changes nothing. A colour alone does not make a NoBrush brush visible, the style has to be given
// too.
void readBrush(const QJsonValue& value, QBrush& brush)
{
    const QJsonObject o = value.toObject();
    if (present(o, "style")) {
        const int style = o.value(QLatin1String("style")).toInt();
        if (isBrushStyle(style))
            brush.setStyle(static_cast<Qt::BrushStyle>(style));
    }
    // Tested with contains, so a null colour is read as an empty object and gives opaque black.
    if (o.contains(QLatin1String("color")))
        brush.setColor(readColor(o.value(QLatin1String("color")).toObject()));
}

// Works like readBrush: unknown numbers and negative widths are skipped. The pens that start as
// Qt::NoPen stay invisible until a "style" is given, whatever their colour or width.
void readPen(const QJsonValue& value, QPen& pen)
{
    const QJsonObject o = value.toObject();
    if (present(o, "style")) {
        const int style = o.value(QLatin1String("style")).toInt();
        if (isPenStyle(style))
            pen.setStyle(static_cast<Qt::PenStyle>(style));
    }
    if (present(o, "width")) {
        const double width = o.value(QLatin1String("width")).toDouble();
        // Width 0 is accepted; Qt draws it as a cosmetic pen, one pixel wide at any scale.
        if (width >= 0)
            pen.setWidthF(width);
    }
    if (present(o, "cap")) {
        const int cap = o.value(QLatin1String("cap")).toInt();
        if (isCapStyle(cap))
            pen.setCapStyle(static_cast<Qt::PenCapStyle>(cap));
    }
    if (present(o, "join")) {
        const int join = o.value(QLatin1String("join")).toInt();
        if (isJoinStyle(join))
            pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(join));
    }
    if (o.contains(QLatin1String("color")))
        pen.setColor(readColor(o.value(QLatin1String("color")).toObject()));
}

void readFont(const QJsonValue& value, QFont& font)
{
    const QJsonObject o = value.toObject();
    if (present(o, "family"))
        font.setFamily(o.value(QLatin1String("family")).toString());
    if (present(o, "size")) {
        const double size = o.value(QLatin1String("size")).toDouble();
        // Qt requires a point size above 0, so others keep the current size.
        if (size > 0)
            font.setPointSizeF(size);
    }
    if (present(o, "weight"))
        font.setWeight(std::clamp(o.value(QLatin1String("weight")).toInt(), 0, 99));
    if (present(o, "italic"))
        font.setStyle(o.value(QLatin1String("italic")).toBool() ? QFont::StyleItalic : QFont::StyleNormal);
    // Read after "weight" because both set the same property and "bold" wins: weight 99 with bold
    // false ends as QFont::Normal.
    if (present(o, "bold"))
        font.setWeight(o.value(QLatin1String("bold")).toBool() ? QFont::Bold : QFont::Normal);
}

} // namespace

// labelFontMetrics is built from labelFont, which works because the class declares labelFont
// first; members are initialised in declaration order, not in the order of this list.
VectorStyle::VectorStyle()
    : brush(Qt::NoBrush), pen(QBrush(Qt::blue), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      penEl(Qt::NoPen), penIl(Qt::NoPen),
      labelPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), brushVertexes(Qt::NoBrush),
      penVertexes(Qt::NoPen), penArrow(Qt::NoPen), brushArrow(Qt::NoBrush), labelFont(defaultLabelFont()),
      labelFontMetrics(labelFont)
{
}

void VectorStyle::reset()
{
    *this = VectorStyle();
}

bool VectorStyle::fromJson(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Checked before the reset, so that bad text leaves the style as it was. A JSON array passes
    // this test, reads as an empty object and gives the default style.
    if (doc.isNull())
        return false;
    reset();
    const QJsonObject o = doc.object();

    // A present value that is not a whole number, such as 2.5 or a string, reads as 0 and not as
    // the member's default.
    const auto readInt = [&](const char* key, int& member) {
        if (present(o, key))
            member = o.value(QLatin1String(key)).toInt();
    };
    const auto readDouble = [&](const char* key, double& member) {
        if (present(o, key))
            member = o.value(QLatin1String(key)).toDouble();
    };
    const auto brushKey = [&](const char* key, QBrush& member) {
        if (present(o, key))
            readBrush(o.value(QLatin1String(key)), member);
    };
    const auto penKey = [&](const char* key, QPen& member) {
        if (present(o, key))
            readPen(o.value(QLatin1String(key)), member);
    };

    brushKey("brush", brush);
    penKey("pen", pen);
    penKey("pen_il", penIl);
    penKey("pen_el", penEl);
    penKey("label_pen", labelPen);
    if (present(o, "label_font"))
        readFont(o.value(QLatin1String("label_font")), labelFont);
    readInt("label_aligment", labelAlignment);
    readInt("label_offset", labelOffset);
    readInt("label_field", labelField);
    readInt("label_onoff_field", labelOnOffField);
    readDouble("label_under_res", labelUnderRes);
    readInt("label_field_near", labelFieldNear);
    readDouble("label_near_res", labelNearRes);
    if (present(o, "label_fixed"))
        labelFixed = o.value(QLatin1String("label_fixed")).toBool();
    readInt("point_size", pointSize);
    readInt("shape_type", shapeType);
    brushKey("brush_vertexes", brushVertexes);
    penKey("pen_vertexes", penVertexes);
    readInt("point_size_vertexes", pointSizeVertexes);
    readInt("map_icon_anchor_x", mapIconAnchorX);
    readInt("map_icon_anchor_y", mapIconAnchorY);
    brushKey("brush_arrow", brushArrow);
    penKey("pen_arrow", penArrow);
    readInt("arrow_head_len", arrowHeadLen);
    readInt("arrow_flags", arrowFlags);
    readInt("point_arrow_length_field", pointArrowLengthField);
    if (present(o, "point_arrow_length"))
        pointArrowLength = o.value(QLatin1String("point_arrow_length")).toInt();
    // This flag arrives as a number, unlike the boolean "label_fixed"; a JSON true would read as 0
    // here.
    if (present(o, "point_arrow_length_is_in_px"))
        pointArrowLengthIsInPx = o.value(QLatin1String("point_arrow_length_is_in_px")).toInt() != 0;
    readInt("point_arrow_rotation_field", pointArrowRotationField);
    if (present(o, "point_arrow_rotation"))
        pointArrowRotation = o.value(QLatin1String("point_arrow_rotation")).toInt();

    // Font metrics are a snapshot and do not follow later changes of the font, so they are renewed
    // once "label_font" has been read. Code that changes labelFont itself has to do the same.
    labelFontMetrics = QFontMetrics(labelFont);
    return true;
}

} // namespace kpx
