import QtQuick 2.12
import QtQuick.Controls 2.12

// Text field with a small clipboard menu.
Item {
    id: root

    property alias placeholderText: field.placeholderText
    property alias text: field.text

    implicitWidth: field.implicitWidth + menuButton.implicitWidth + 5
    implicitHeight: Math.max(field.implicitHeight, menuButton.implicitHeight)

    TextField {
        id: field
        objectName: "cpField"
        anchors.left: parent.left
        anchors.right: menuButton.left
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
    }

    Button {
        id: menuButton
        objectName: "cpMenuButton"
        text: "..."
        width: implicitWidth
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onClicked: menu.open()
    }

    Menu {
        id: menu
        objectName: "cpMenu"
        y: menuButton.y + menuButton.height

        MenuItem {
            objectName: "cpCut"
            text: "Taglia"
            enabled: field.enabled
            onTriggered: {
                field.selectAll()
                field.cut()
                field.deselect()
            }
        }
        MenuItem {
            objectName: "cpCopy"
            text: "Copia"
            enabled: field.text !== ""
            onTriggered: {
                field.selectAll()
                field.copy()
                field.deselect()
            }
        }
        MenuItem {
            objectName: "cpPaste"
            text: "Incolla"
            enabled: field.enabled
            onTriggered: field.paste()
        }
        MenuItem {
            objectName: "cpClearPaste"
            text: "Vuota e Incolla"
            enabled: field.enabled
            onTriggered: {
                field.clear()
                field.paste()
            }
        }
        MenuItem {
            objectName: "cpClear"
            text: "Vuota"
            enabled: field.enabled
            onTriggered: field.clear()
        }
    }
}
