import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

// A round button over the map showing one icon.
RoundButton {
    id: mapButton

    property url imagePath: ""

    width: 48
    height: 48
    padding: 10
    // A plain disc: the raised look needs shader effects that software rendering lacks.
    background: Rectangle {
        radius: width / 2
        color: mapButton.down ? Qt.darker(mapButton.Material.primary, 1.3) : mapButton.Material.primary
    }
    icon.source: imagePath
    icon.color: "white"
    icon.width: 24
    icon.height: 24
    opacity: enabled ? 0.9 : 0.4
}
