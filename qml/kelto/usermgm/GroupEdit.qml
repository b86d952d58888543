import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "../kpxcomponents"

// One server group: id, description and active flag. An existing group is read from the server;
// "Salva" sends the group and, once the server has it, closes.
Page {
    id: groupEdit
    objectName: "groupEdit"
    title: "Edit Gruppo"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false

    // The group asked for; empty for a new one.
    property string groupId: ""
    // The server's answer is awaited.
    property bool asking: false
    property bool changed: false
    // A save was sent and its answer has not come yet.
    property bool saving: false

    // ---------------------------------------------------------------- root window contract

    function loadData(theId) {
        // Also called when the screen is on top again; there is nothing to read then.
        if (theId === undefined)
            return
        groupId = theId
        if (groupId !== "") {
            asking = true
            dizDb.askGroups(groupId)
        }
        changed = false
    }

    // ---------------------------------------------------------------- loading

    function showGroup(rows) {
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i].id !== groupId)
                continue
            idField.text = rows[i].id
            idField.readOnly = rows[i].id !== ""
            descrField.text = rows[i].desc
            activeCheck.checked = rows[i].is_enabled !== 0
            return
        }
    }

    Connections {
        target: dizDb
        function onGroupsReady(isOk, errorMessage) {
            if (!isOk || !asking)
                return
            asking = false
            showGroup(dizDb.getServerVarList())
            changed = false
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
            refuse("Devi compilare [Group ID]")
            return
        }
        if (!dizDb.canBeCode(id)) {
            refuse("[Group ID] può contenere solo:\nLettere + numeri\nCaratteri '.' e '_'")
            return
        }
        if (descrField.text === "") {
            refuse("Devi compilare [Descrizione]")
            return
        }
        saving = true
        dizDb.saveGroup(id, descrField.text, activeCheck.checked ? 1 : 0)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 8

        Label {
            text: "Group ID"
            font.bold: true
        }
        TextField {
            id: idField
            objectName: "fieldGroupId"
            Layout.fillWidth: true
            placeholderText: "Group ID"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onTextEdited: changed = true
        }

        Label {
            text: "Descrizione"
            font.bold: true
        }
        TextField {
            id: descrField
            objectName: "fieldDescr"
            Layout.fillWidth: true
            placeholderText: "Descrizione"
            onTextEdited: changed = true
        }

        CheckBox {
            id: activeCheck
            objectName: "checkActive"
            text: "Gruppo attivo"
            checked: true
            onToggled: changed = true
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
