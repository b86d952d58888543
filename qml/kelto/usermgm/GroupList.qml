import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "../kpxcomponents"

// The server's groups as tiles; a tile opens the group's editor. The options drawer adds a group.
Page {
    id: groupList
    objectName: "groupList"
    title: "Gruppi"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: true
    // The groups of the last answer, shown or not by the check box.
    property var groups: []

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        dizDb.askGroups("")
    }

    function openOptions() {
        optionsDrawer.open()
    }

    // ---------------------------------------------------------------- tiles

    function shownGroups() {
        var shown = []
        for (var i = 0; i < groups.length; ++i) {
            if (!hideInactive.checked || groups[i].is_enabled !== 0)
                shown.push(groups[i])
        }
        return shown
    }

    Connections {
        target: dizDb
        function onGroupsReady(isOk, errorMessage) {
            if (isOk)
                groups = dizDb.getServerVarList()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        CheckBox {
            id: hideInactive
            objectName: "checkHideInactive"
            text: "Nascondi gruppi inattivi"
            checked: true
            onToggled: loadData()
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: tiles.height
            clip: true

            Flow {
                id: tiles
                objectName: "groupTiles"
                width: parent.width

                Repeater {
                    model: shownGroups()
                    AccountTile {
                        objectName: "group_" + modelData.id
                        accountId: modelData.id
                        iconSource: modelData.is_enabled !== 0 ? "users-solid.svg" : "user-slash-solid.svg"
                        onOpened: shell.pushStackViewId("/kelto/usermgm/GroupEdit.qml", modelData.id)
                    }
                }
            }
        }
    }

    Drawer {
        id: optionsDrawer
        objectName: "groupOptions"
        edge: Qt.RightEdge
        width: (ApplicationWindow.window ? ApplicationWindow.window.width : groupList.width) * 2 / 3
        height: ApplicationWindow.window ? ApplicationWindow.window.height : groupList.height
        // A plain panel: the raised style needs shader effects that software rendering lacks.
        background: Rectangle {
            color: Material.dialogColor
            border.color: Qt.darker(Material.dialogColor, 1.2)
        }

        Column {
            anchors.fill: parent

            ItemDelegate {
                objectName: "optionAddGroup"
                width: parent.width
                text: "Aggiungi gruppo"
                icon.source: "user-plus-solid.svg"
                icon.color: "transparent"
                onClicked: {
                    optionsDrawer.close()
                    shell.pushStackViewId("/kelto/usermgm/GroupEdit.qml", "")
                }
            }
        }
    }
}
