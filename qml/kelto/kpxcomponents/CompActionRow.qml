import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12

// A round icon button with its caption beside it. The button and the caption are named after the
// row ("<row>Button", "<row>Label") so that they can be found by name.
RowLayout {
    id: row

    property string glyph
    property alias label: caption.text
    property alias buttonEnabled: button.enabled
    signal clicked()

    spacing: 16

    RoundButton {
        id: button
        objectName: row.objectName + "Button"
        Layout.preferredWidth: 56
        Layout.preferredHeight: 56
        font.family: awesome.family
        font.pixelSize: 24
        text: awesome.loaded ? row.glyph : ""
        Material.foreground: "white"
        // A plain circle: the raised style needs shader effects that software rendering lacks.
        background: Rectangle {
            radius: width / 2
            color: !button.enabled ? "#bdbdbd" : button.down ? Qt.darker(Material.primary, 1.3) : Material.primary
        }
        onClicked: row.clicked()
    }
    Label {
        id: caption
        objectName: row.objectName + "Label"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
    }
}
