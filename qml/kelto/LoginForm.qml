import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kpxcomponents"

// The server login that some activities of the home screen ask for first. On success it remembers the
// user (and the password, when asked to), leaves the stack and opens the screen that was asked for.
Page {
    id: loginForm
    objectName: "loginForm"
    title: "Login"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    // A login was sent and its answer has not come yet.
    property bool pending: false

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        userField.text = dizDb.getMetadata("last_user")
        if (dizDb.getMetadata("remebers_pass") === "Y") {
            saveCheck.checked = true
            passwordField.text = dizDb.getMetadata("last_pass")
        }
    }

    // ---------------------------------------------------------------- actions

    function login() {
        if (pending)
            return
        pending = true
        dizDb.doLogin(userField.text, passwordField.text, loginRoleNeeded)
    }

    function loggedIn() {
        dizDb.setMetadata("last_user", userField.text)
        if (saveCheck.checked) {
            dizDb.setMetadata("last_pass", passwordField.text)
            dizDb.setMetadata("remebers_pass", "Y")
        } else {
            dizDb.setMetadata("last_pass", "")
            dizDb.setMetadata("remebers_pass", "N")
        }
        if (dizDb.getIsObsolete())
            shell.msgDlg.displayDlg("Lavorazione", "Stai usando una versione obsoleta\nContatta il supporto", false, "")
        // Read before the pop: the route belongs to the window, this screen is on its way out.
        var route = loginRouteTo
        var windowShell = shell
        windowShell.popStackView()
        windowShell.pushStackView(route)
    }

    Connections {
        target: dizDb
        function onLoginCompleted(isOk, errorMessage) {
            // Only the answer to this screen's own request.
            if (!pending)
                return
            pending = false
            if (isOk)
                loggedIn()
            else
                errorLine.text = errorMessage
        }
    }

    // The typed password does not outlive the screen.
    StackView.onRemoved: passwordField.text = ""

    GridLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        columns: 2
        columnSpacing: 12
        rowSpacing: 12

        Label {
            text: "Utente:"
        }
        TextField {
            id: userField
            objectName: "fieldUser"
            Layout.fillWidth: true
            placeholderText: "Enter username"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        }

        Label {
            text: "Password:"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                id: passwordField
                objectName: "fieldPassword"
                Layout.fillWidth: true
                placeholderText: "Enter password"
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            CheckBox {
                id: saveCheck
                objectName: "checkSave"
                text: "Salva"
            }
        }

        RowLayout {
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignHCenter
            spacing: 20

            CompPlainButton {
                objectName: "btnLogin"
                text: "Login"
                highlighted: true
                enabled: !pending
                onClicked: login()
            }
            CompPlainButton {
                objectName: "btnCancel"
                text: "Annulla"
                onClicked: shell.popStackView()
            }
        }

        Label {
            id: errorLine
            objectName: "errorLine"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "red"
            text: ""
        }
    }
}
