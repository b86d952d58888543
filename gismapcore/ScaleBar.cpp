/*
 * Draws a map scale bar whose length stands for a round distance, with up to two text boxes beside
 * and below it. setScale and setTexts store their values and request a repaint; paint then asks
 * measureBar for the label and length and lays the boxes out from that length. While the
 * resolution is unusable, nothing is painted, the texts included.
 */
#include "ScaleBar.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kpx {

ScaleBar::ScaleBar(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_barFont(QStringLiteral("Helvetica"), 12),
      m_textFont(QStringLiteral("Helvetica"), 11)
{
    setFlag(QQuickItem::ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ScaleBar::setScale(double resolution, double devicePixelRatio)
{
    m_resolution = resolution;
    m_devicePixelRatio = devicePixelRatio;
    // The minimum shrinks as the pixel ratio grows: a ratio of 2 gives 50. A ratio of zero or less
    // falls back to 100.
    m_minBarLength = devicePixelRatio > 0 ? 100.0 / devicePixelRatio : 100.0;
    update();
}

void ScaleBar::setTexts(const QString& text, const QString& textAlt)
{
    if (text == m_text && textAlt == m_textAlt)
        return;
    m_text = text;
    m_textAlt = textAlt;
    update();
}

bool ScaleBar::measureBar(QString& label, int& pixels) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(m_resolution > 0) || !std::isfinite(m_resolution))
        return false;

    const double shortest = m_resolution * m_minBarLength; // metres covered by the shortest bar
    QString unit;
    double u = 0; // one pixel in the unit
    if (shortest < 0.001) {
        unit = QStringLiteral("\u03bcm");
        u = m_resolution * 1000000.0;
    } else if (shortest < 1) {
        unit = QStringLiteral("mm");
        u = m_resolution * 1000.0;
    } else if (shortest < 1000) {
        unit = QStringLiteral("m");
        u = m_resolution;
    } else {
        unit = QStringLiteral("km");
        u = m_resolution / 1000.0;
    }

    // 1-2-5 ladder from the power of ten at or below the shortest bar upwards.
    int f = 3 * int(std::floor(std::log10(m_minBarLength * u)));
    // With resolution 1.5 and a minimum of 100, the shortest bar covers 150 m, so f starts at 6.
    // 100 m gives 67 pixels, too short; 200 m gives 133, and the result is "200 m" and 133.
    static const int steps[3] = {1, 2, 5};
    double value = 0;
    double g = 0;
    for (int guard = 0; guard < 64; ++guard) {
        const int decade = int(std::floor(f / 3.0));
        // f goes negative for distances below one unit, where % alone would give a negative index:
        // f = -1 yields decade -1 and step 2, or 0.5.
        const int step = ((f % 3) + 3) % 3;
        value = std::pow(10.0, decade) * steps[step];
        g = std::floor(value / u + 0.5);
        ++f;
        if (g >= m_minBarLength)
            break;
    }
    label = QStringLiteral("%1 %2").arg(QString::number(value, 'g', 6), unit);
    pixels = int(g);
    return true;
}

void ScaleBar::paint(QPainter* painter)
{
    QString label;
    int g = 0;
    if (!measureBar(label, g))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);

    const auto fillRounded = [painter](const QRectF& box, const QColor& colour) {
        QPainterPath path;
        path.addRoundedRect(box, 5, 5);
        painter->fillPath(path, colour);
    };
    const QPen whitePen(Qt::white, 2);

    // The bar moves to the upper row only when the alternative text needs the lower one. Its width
    // adds 5 pixels of padding at each end.
    const QRectF bar(0, m_textAlt.isEmpty() ? 35 : 0, g + 10, 30);
    fillRounded(bar, QColor(119, 165, 197, 180));

    painter->setPen(whitePen);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(m_barFont);
    const QPointF bracket[4] = {{bar.left() + 5, bar.top() + 5},
                                {bar.left() + 5, bar.top() + 25},
                                {bar.left() + 5 + g, bar.top() + 25},
                                {bar.left() + 5 + g, bar.top() + 5}};
    painter->drawPolyline(bracket, 4);
    painter->drawText(bar, Qt::AlignCenter, label);

    const QColor textBox(89, 135, 167, 210);
    if (!m_text.isEmpty()) {
        const QRectF box(bar.right() + 5, bar.top(), width() - (bar.right() + 5), 30);
        fillRounded(box, textBox);
        painter->setPen(whitePen);
        painter->setFont(m_textFont);
        painter->drawText(box, Qt::AlignCenter, m_text);
    }
    if (!m_textAlt.isEmpty()) {
        const QRectF box(bar.left(), bar.top() + 35, width() - bar.left(), 30);
        fillRounded(box, textBox);
        painter->setPen(whitePen);
        painter->setFont(m_textFont);
        painter->drawText(box, Qt::AlignCenter, m_textAlt);
    }
}

} // namespace kpx
