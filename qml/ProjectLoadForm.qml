import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"
import "kelto/kpxcomponents"

// The administrator creates a project on the server from a folder of shapefiles: the folder is
// checked, a description proposed and compared with the listed projects, then the load job runs.
Page {
    id: loadForm
    objectName: "projectLoadForm"
    title: "Progetto - carica"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    // The last check answered "Ok" for the folder as it stands now.
    property bool formatOk: false
    // The load job runs: its signals are awaited and it may not be started again.
    property bool running: false
    property int curStep: 0
    // The text of the step after which the job's success flag was found cleared.
    property string failedStep: ""
    property bool failed: false

    // ---------------------------------------------------------------- lists

    function fillRegions() {
        regionModel.clear()
        var rows = dizDb.getRegioni(false)
        for (var i = 0; i < rows.length; ++i)
            regionModel.append(rows[i])
        regionBox.currentIndex = regionModel.count > 0 ? 0 : -1
        fillProvinces()
    }

    function fillProvinces() {
        provinceModel.clear()
        if (regionBox.currentIndex >= 0) {
            var rows = dizDb.getProvince(regionModel.get(regionBox.currentIndex).pkid, false, false)
            for (var i = 0; i < rows.length; ++i)
                provinceModel.append(rows[i])
        }
        provinceBox.currentIndex = provinceModel.count > 0 ? 0 : -1
    }

    function fillGroups() {
        groupModel.clear()
        var rows = dizDb.getGroups()
        groupBox.currentIndex = -1
        for (var i = 0; i < rows.length; ++i) {
            groupModel.append(rows[i])
            if (rows[i].groupid === "OTHERS")
                groupBox.currentIndex = i
        }
    }

    function selectSR(epsg) {
        for (var i = 0; i < modelSR.count; ++i) {
            if (modelSR.get(i).epsg === epsg)
                srBox.currentIndex = i
        }
    }

    function provincePkid() {
        return provinceBox.currentIndex >= 0 ? provinceModel.get(provinceBox.currentIndex).pkid : 0
    }

    function groupId() {
        return groupBox.currentIndex >= 0 ? groupModel.get(groupBox.currentIndex).groupid : ""
    }

    // ---------------------------------------------------------------- actions

    function checkFormat() {
        var answer = dizServices.loadProjectCheckFormat(folderField.text)
        checkLabel.text = answer
        formatOk = answer === "Ok"
        if (!formatOk)
            return
        if (descrField.text === "")
            descrField.text = dizServices.loadProjectSuggestDescr(folderField.text)
        var notice = dizServices.loadProjectCheckDescr(descrField.text, provincePkid())
        if (notice !== "")
            shell.msgDlg.displayDlg("Progetto esistente", notice, false, "")
    }

    function startLoad() {
        if (running || !formatOk)
            return
        var group = groupId()
        if (group === "" || group === "OTHERS") {
            shell.msgDlg.displayDlg("Campo [Assegna a:]", "Devi assegnare il progetto ad un gruppo", false, "")
            return
        }
        dizServices.loadProjectSetParameters(folderField.text, descrField.text, provincePkid(), group,
                                             modelSR.get(srBox.currentIndex).epsg)
        // A new load needs a new check.
        formatOk = false
        failed = false
        failedStep = ""
        curStep = 0
        progressBar.to = dizServices.loadCount()
        running = true
        if (!dizServices.loadDo(0))
            finish(true)
    }

    function finish(refused) {
        running = false
        if (!refused && !failed && dizServices.getSyncCanGo()) {
            loadLabel.text = "Fine"
            return
        }
        loadLabel.text = "Errore, riprovare" + (failedStep !== "" ? "\n" + failedStep : "")
    }

    Connections {
        target: dizServices
        function onLoadEvent(displayText) {
            // After a failed step the label keeps its text: the steps after it do nothing.
            if (running && !failed)
                loadLabel.text = displayText
        }
        function onLoadNext() {
            if (!running)
                return
            if (!failed && !dizServices.getSyncCanGo()) {
                failed = true
                failedStep = loadLabel.text
            }
            curStep += 1
            if (curStep < progressBar.to) {
                if (!dizServices.loadDo(curStep))
                    finish(true)
                return
            }
            finish(false)
        }
    }

    Component.onCompleted: {
        dizServices.syncDecodes()
        fillRegions()
        fillGroups()
        selectSR(32632)
    }

    ModelSR {
        id: modelSR
    }
    ListModel {
        id: regionModel
    }
    ListModel {
        id: provinceModel
    }
    ListModel {
        id: groupModel
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 40
        clip: true

        GridLayout {
            id: form
            x: 20
            y: 20
            width: parent.width - 40
            columns: 2
            columnSpacing: 12
            rowSpacing: 10

            Label {
                text: "Cartella progetto:"
            }
            TextField {
                id: folderField
                objectName: "fieldFolder"
                Layout.fillWidth: true
                placeholderText: "<immetti percorso>"
                // The check was for the folder as it stood.
                onTextChanged: {
                    formatOk = false
                    checkLabel.text = ""
                }
            }

            Label {
                text: "Descrizione:"
            }
            TextField {
                id: descrField
                objectName: "fieldDescr"
                Layout.fillWidth: true
                placeholderText: "<immetti descrizione>"
            }

            Label {
                text: "Regione:"
            }
            ComboBox {
                id: regionBox
                objectName: "boxRegion"
                Layout.fillWidth: true
                model: regionModel
                textRole: "deno"
                onActivated: fillProvinces()
            }

            Label {
                text: "Provincia:"
            }
            ComboBox {
                id: provinceBox
                objectName: "boxProvince"
                Layout.fillWidth: true
                model: provinceModel
                textRole: "deno"
            }

            Label {
                text: "Assegna a:"
            }
            ComboBox {
                id: groupBox
                objectName: "boxGroup"
                Layout.fillWidth: true
                model: groupModel
                textRole: "descr"
            }

            Label {
                text: "SR:"
            }
            ComboBox {
                id: srBox
                objectName: "boxSR"
                Layout.fillWidth: true
                model: modelSR
                textRole: "text"
            }

            CompActionRow {
                objectName: "rowCheck"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.topMargin: 10
                glyph: awesome.icons.fa_check
                label: "Controllo formato"
                buttonEnabled: !running
                onClicked: checkFormat()
            }
            Label {
                id: checkLabel
                objectName: "checkLabel"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }

            CompActionRow {
                objectName: "rowLoad"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.topMargin: 10
                glyph: awesome.icons.fa_upload
                label: "Carica dati"
                buttonEnabled: formatOk && !running
                onClicked: startLoad()
            }
            Label {
                id: loadLabel
                objectName: "loadLabel"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            BusyIndicator {
                objectName: "busyIndicator"
                running: loadForm.running
            }
            ProgressBar {
                id: progressBar
                objectName: "progressBar"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: curStep
            }

            CompPlainButton {
                objectName: "btnPni"
                Layout.columnSpan: 2
                text: "Carica grafo PNI"
                visible: false
                onClicked: dizEvents.fireOpenLoadPNI()
            }
        }
    }
}
