import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

// Message dialog, or yes/no question when `withYn` is set; the caller tells its
// questions apart by `operation` in the answer handlers.
Dialog {
    id: dlg

    property bool withYn: false
    property int myFontSize: 14
    property string operation: ""

    signal exitWithYes()
    signal exitWithNo()

    readonly property string aboutText: "2020\nMorak\nTorino"

    function displayDlg(pTitle, pText, pWithYn, pOperation) {
        withYn = pWithYn ? true : false
        operation = pOperation ? pOperation : ""
        myFontSize = withYn ? 12 : 14
        title = pTitle ? pTitle : "About dialog"
        message.text = pText ? pText : aboutText
        open()
    }

    modal: true

    // A plain panel: the raised style needs shader effects that software rendering lacks.
    background: Rectangle {
        color: dlg.Material.dialogColor
        radius: 2
        border.color: Qt.darker(dlg.Material.dialogColor, 1.2)
    }

    contentItem: Rectangle {
        implicitWidth: 400
        implicitHeight: 200
        color: Material.primary

        Text {
            id: message
            objectName: "dlgMessage"
            anchors.fill: parent
            anchors.margins: 10
            color: "white"
            // Between words, and inside a path after its separators; mid-word only for a word wider
            // than the dialog.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pointSize: dlg.myFontSize
        }
    }

    footer: Row {
        visible: dlg.withYn
        height: visible ? implicitHeight : 0
        spacing: 10
        layoutDirection: Qt.RightToLeft
        padding: 8

        Button {
            objectName: "dlgNo"
            text: "NO"
            onClicked: {
                dlg.exitWithNo()
                dlg.close()
            }
        }
        Button {
            objectName: "dlgYes"
            text: "SI"
            onClicked: {
                dlg.exitWithYes()
                dlg.close()
            }
        }
    }
}
