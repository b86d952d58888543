import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The label of a field in a two-column form grid, right-aligned against its control.
Label {
    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
}
