import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12

// One action of the synchronisation and backup screens: a round icon button and its label. The
// button is named after the row ("<row>Button").
RowLayout {
    id: row

    property string glyph
    property alias label: caption.text
    property alias buttonEnabled: button.enabled
    signal clicked()

    Layout.fillWidth: true
    spacing: 16

    RoundButton {
        id: button
        objectName: row.objectName + "Button"
        Layout.preferredWidth: 48
        Layout.preferredHeight: 48
        font.family: awesome.family
        font.pointSize: 14
        text: awesome.loaded ? row.glyph : ""
        Material.foreground: "white"
        // A plain circle: the raised style needs shader effects that software rendering lacks.
        background: Rectangle {
            radius: width / 2
            color: !button.enabled ? "#bdbdbd" : button.down ? Qt.darker(Material.primary, 1.3)
                                                             : Material.primary
        }
        onClicked: row.clicked()
    }
    Label {
        id: caption
        objectName: row.objectName + "Label"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
    }
}
