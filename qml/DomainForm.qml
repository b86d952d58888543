import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// The administrator's entry screen, opened after a login with the role "ADMIN": the projects on the
// server and the server's users and groups.
Page {
    id: domainForm
    objectName: "domainForm"
    title: "Admin"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false

    // A round icon button with its text beside it.
    component AdminRow: RowLayout {
        property string glyph
        property string label
        signal clicked()

        spacing: 16

        RoundButton {
            objectName: parent.objectName + "Button"
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            font.family: awesome.family
            font.pixelSize: 24
            text: awesome.loaded ? parent.glyph : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                radius: width / 2
                color: parent.down ? Qt.darker(Material.primary, 1.3) : Material.primary
            }
            onClicked: parent.clicked()
        }
        Label {
            Layout.fillWidth: true
            text: parent.label
            wrapMode: Text.WordWrap
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        Label {
            text: "Progetti"
            font.bold: true
            font.pixelSize: Qt.application.font.pixelSize * 1.3
        }
        AdminRow {
            objectName: "rowProjectLoad"
            glyph: awesome.icons.fa_upload
            label: "Carica progetto in remoto"
            onClicked: dizEvents.fireOpenProjectLoad()
        }
        AdminRow {
            objectName: "rowManageProject"
            glyph: awesome.icons.fa_list_alt
            label: "Amministra progetto"
            onClicked: dizEvents.fireOpenManageProjectChoose()
        }
        AdminRow {
            objectName: "rowUsers"
            glyph: awesome.icons.fa_user_plus
            label: "Gestione utenti"
            onClicked: shell.pushStackView("/kelto/usermgm/UserList.qml")
        }
    }
}
