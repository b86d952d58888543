import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "../kpxcomponents"

// The server's users as tiles, by role; a tile opens the user's editor. The options drawer adds a
// user or leads to the groups.
Page {
    id: userList
    objectName: "userList"
    title: "Utenti"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: true
    // The users of the last answer, shown or not by the check box.
    property var users: []

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        dizDb.askUsers("")
    }

    function openOptions() {
        optionsDrawer.open()
    }

    // ---------------------------------------------------------------- tiles

    function roleIcon(user) {
        if (user.is_enabled === 0)
            return "user-slash-solid.svg"
        switch (user.role) {
        case "ADMIN":
            return "user-shield-solid.svg"
        case "EDIT":
            return "user-edit-solid.svg"
        case "REV":
            // No icon was drawn for reviewers in the first set: a user with a check mark.
            return "user-check-solid.svg"
        default:
            return "user-solid.svg"
        }
    }

    function shownUsers() {
        var shown = []
        for (var i = 0; i < users.length; ++i) {
            if (!hideInactive.checked || users[i].is_enabled !== 0)
                shown.push(users[i])
        }
        return shown
    }

    Connections {
        target: dizDb
        function onUsersReady(isOk, errorMessage) {
            if (isOk)
                users = dizDb.getServerVarList()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        CheckBox {
            id: hideInactive
            objectName: "checkHideInactive"
            text: "Nascondi utenti inattivi"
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
                objectName: "userTiles"
                width: parent.width

                Repeater {
                    model: shownUsers()
                    AccountTile {
                        objectName: "user_" + modelData.id
                        accountId: modelData.id
                        iconSource: roleIcon(modelData)
                        iconWidth: modelData.is_enabled !== 0 && roleIcon(modelData) === "user-solid.svg" ? 44 : 64
                        onOpened: shell.pushStackViewId("/kelto/usermgm/UserEdit.qml", modelData.id)
                    }
                }
            }
        }
    }

    Drawer {
        id: optionsDrawer
        objectName: "userOptions"
        edge: Qt.RightEdge
        width: (ApplicationWindow.window ? ApplicationWindow.window.width : userList.width) * 2 / 3
        height: ApplicationWindow.window ? ApplicationWindow.window.height : userList.height
        // A plain panel: the raised style needs shader effects that software rendering lacks.
        background: Rectangle {
            color: Material.dialogColor
            border.color: Qt.darker(Material.dialogColor, 1.2)
        }

        Column {
            anchors.fill: parent

            ItemDelegate {
                objectName: "optionAddUser"
                width: parent.width
                text: "Aggiungi utente"
                icon.source: "user-plus-solid.svg"
                icon.color: "transparent"
                onClicked: {
                    optionsDrawer.close()
                    shell.pushStackViewId("/kelto/usermgm/UserEdit.qml", "")
                }
            }
            ItemDelegate {
                objectName: "optionGroups"
                width: parent.width
                text: "Gestione gruppi"
                onClicked: {
                    optionsDrawer.close()
                    shell.pushStackView("/kelto/usermgm/GroupList.qml")
                }
            }
        }
    }
}
