#pragma once

#include <QFont>
#include <QQuickPaintedItem>
#include <QString>

namespace kpx {

// Painted child of the map item: a scale bar with a round length, and up to two rows of free text
// (the map note and the length of the line being edited). It takes no mouse buttons.
class ScaleBar : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ScaleBar(QQuickItem* parent = nullptr);

    void setScale(double resolution, double devicePixelRatio);
    void setTexts(const QString& text, const QString& textAlt);
    void paint(QPainter* painter) override;

    // The bar's label ("200 m") and length in pixels for the current resolution; false while the
    // resolution is unknown.
    bool measureBar(QString& label, int& pixels) const;

    double resolution() const { return m_resolution; }
    double minimumBarLength() const { return m_minBarLength; }
    QString text() const { return m_text; }
    QString textAlt() const { return m_textAlt; }

private:
    QFont m_barFont;
    QFont m_textFont;
    double m_resolution = 0.0;
    double m_devicePixelRatio = 1.0;
    double m_minBarLength = 100.0;
    QString m_text;
    QString m_textAlt;
};

} // namespace kpx
