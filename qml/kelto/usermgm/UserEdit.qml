import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "../kpxcomponents"

// One server user: id, new password, role, active flag and groups. An existing user is read from the
// server after the list of groups; "Salva" sends the user and, once the server has it, closes.
Page {
    id: userEdit
    objectName: "userEdit"
    title: "Edit Utente"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false

    // The user asked for; empty for a new one.
    property string userId: ""
    // "idle", then "groups" and "user" while the server is asked, then "ready".
    property string phase: "idle"
    property bool changed: false
    // A save was sent and its answer has not come yet.
    property bool saving: false
    property var groupIds: []

    readonly property var roles: ["VIEW", "EDIT", "REV", "ADMIN"]

    // ---------------------------------------------------------------- root window contract

    function loadData(theId) {
        // Also called when the screen is on top again; there is nothing to read then.
        if (theId === undefined)
            return
        userId = theId
        phase = "groups"
        dizDb.askGroups("")
    }

    // ---------------------------------------------------------------- loading

    function showGroups(rows) {
        var ids = []
        for (var i = 0; i < rows.length; ++i)
            ids.push(rows[i].id)
        groupIds = ids
    }

    function showUser(rows) {
        var user = null
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i].id === userId) {
                user = rows[i]
                break
            }
        }
        if (!user)
            return
        idField.text = user.id
        idField.readOnly = true
        var role = roles.indexOf(user.role)
        roleButtons.itemAt(role >= 0 ? role : 0).checked = true
        activeCheck.checked = user.is_enabled !== 0
        var listed = []
        for (var g = 0; g < user.groups.length; ++g)
            listed.push(user.groups[g].group)
        for (var k = 0; k < groupChecks.count; ++k)
            groupChecks.itemAt(k).checked = listed.indexOf(groupIds[k]) >= 0
    }

    Connections {
        target: dizDb
        function onGroupsReady(isOk, errorMessage) {
            if (!isOk || phase !== "groups")
                return
            showGroups(dizDb.getServerVarList())
            changed = false
            if (userId !== "") {
                phase = "user"
                dizDb.askUsers(userId)
            } else {
                phase = "ready"
            }
        }
        function onUsersReady(isOk, errorMessage) {
            if (!isOk || phase !== "user")
                return
            showUser(dizDb.getServerVarList())
            changed = false
            phase = "ready"
        }
        function onUserSaved(isOk, errorMessage) {
            if (!saving)
                return
            saving = false
            if (isOk)
                shell.popStackView()
        }
    }

    // ---------------------------------------------------------------- saving

    function refuse(text) {
        shell.msgDlg.displayDlg("Lavorazione", "Impossibile continuare\n" + text, false, "")
    }

    function saveRecord() {
        var id = idField.text
        if (id === "") {
            refuse("Devi compilare [User ID]")
            return
        }
        if (!dizDb.canBeCode(id)) {
            refuse("[User ID] può contenere solo:\nLettere + numeri\nCaratteri '.' e '_'")
            return
        }
        var role = "VIEW"
        for (var r = 0; r < roleButtons.count; ++r) {
            if (roleButtons.itemAt(r).checked)
                role = roles[r]
        }
        var groups = ""
        for (var g = 0; g < groupChecks.count; ++g) {
            if (groupChecks.itemAt(g).checked)
                groups += groupIds[g] + ";"
        }
        saving = true
        dizDb.saveUser(id, passwordField.text, role, groups === "" ? "CLEAR" : groups,
                       activeCheck.checked ? 1 : 0)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 40
        clip: true

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 8

            Label {
                text: "User ID"
                font.bold: true
            }
            TextField {
                id: idField
                objectName: "fieldUserId"
                Layout.fillWidth: true
                placeholderText: "User ID"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: changed = true
            }

            Label {
                text: "Password"
                font.bold: true
            }
            TextField {
                id: passwordField
                objectName: "fieldPassword"
                Layout.fillWidth: true
                placeholderText: "Cambia password"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: changed = true
            }

            Label {
                text: "Ruolo"
                font.bold: true
            }
            ButtonGroup {
                id: roleGroup
            }
            RowLayout {
                spacing: 4
                Repeater {
                    id: roleButtons
                    model: ["View", "Edit", "Review", "Admin"]
                    RadioButton {
                        objectName: "radio" + modelData
                        text: modelData
                        checked: index === 0
                        ButtonGroup.group: roleGroup
                        onToggled: changed = true
                    }
                }
            }

            CheckBox {
                id: activeCheck
                objectName: "checkActive"
                text: "Utente attivo"
                checked: true
                onToggled: changed = true
            }

            Label {
                text: "Gruppi"
                font.bold: true
            }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    id: groupChecks
                    model: groupIds
                    CheckBox {
                        objectName: "group_" + modelData
                        text: modelData
                        onToggled: changed = true
                    }
                }
            }

            CompPlainButton {
                objectName: "btnSave"
                Layout.alignment: Qt.AlignHCenter
                text: "Salva"
                highlighted: true
                enabled: changed && !saving
                onClicked: saveRecord()
            }
        }
    }
}
