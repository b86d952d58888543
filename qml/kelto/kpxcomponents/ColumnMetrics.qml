import QtQuick 2.12

// Measures the columns of the owner tables in the font their cells use.
TextMetrics {
    id: metrics
    font.pointSize: 11

    // The widest text of a column, header included, and a gap; at least minimum.
    function columnWidth(rows, key, minimum) {
        var widest = minimum
        for (var i = 0; i < rows.length; ++i) {
            metrics.font.bold = rows[i].header
            metrics.text = String(rows[i][key])
            widest = Math.max(widest, Math.ceil(metrics.advanceWidth) + 12)
        }
        return widest
    }
}
