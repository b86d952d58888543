import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto"
import "kelto/kpxcomponents"

// The administrator attaches a network plan to the project being managed, from a folder of
// shapefiles: the folder is checked for the files the supply type needs, then the load job runs.
Page {
    id: loadPniForm
    objectName: "projectLoadPniForm"
    title: "Progetto - carica PNI"

    property bool hasOption: false
    // The server described the project: without it nothing can be loaded.
    property bool described: false
    // The last check answered "Ok" for the folder and supply type as they stand now.
    property bool formatOk: false
    // The load job runs: its signals are awaited and it may not be started again.
    property bool running: false
    property int curStep: 0
    // The text of the step after which the job's success flag was found cleared.
    property string failedStep: ""
    property bool failed: false

    function selectSR(epsg) {
        for (var i = 0; i < modelSR.count; ++i) {
            if (modelSR.get(i).epsg === epsg)
                srBox.currentIndex = i
        }
    }

    function load() {
        dizServices.syncDecodes()
        var project = dizServices.describeProject(dizDb.getCurrentNetProjectToManage())
        if (!project.allok)
            return
        projectField.text = project.descr
        described = true
    }

    // The check was for the folder and supply type as they stood.
    function forgetCheck() {
        formatOk = false
        checkLabel.text = ""
    }

    function checkFormat() {
        if (!described)
            return
        var answer = dizServices.loadPniCheckFormat(folderField.text, supplyBox.currentIndex)
        checkLabel.text = answer
        formatOk = answer === "Ok"
    }

    function startLoad() {
        if (running || !formatOk)
            return
        dizServices.loadProjectSetParameters(folderField.text, "", 0, "", modelSR.get(srBox.currentIndex).epsg)
        // A new load needs a new check.
        formatOk = false
        failed = false
        failedStep = ""
        curStep = 0
        progressBar.to = dizServices.loadPNICount(supplyBox.currentIndex)
        running = true
        if (!dizServices.loadPNIDo(0))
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
                if (!dizServices.loadPNIDo(curStep))
                    finish(true)
                return
            }
            finish(false)
        }
    }

    Component.onCompleted: {
        selectSR(32632)
        load()
    }

    ModelSR {
        id: modelSR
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
                text: "Progetto:"
            }
            TextField {
                id: projectField
                objectName: "fieldProject"
                Layout.fillWidth: true
                placeholderText: "<nome progetto>"
                readOnly: true
            }

            Label {
                text: "Cartella grafo:"
            }
            TextField {
                id: folderField
                objectName: "fieldFolder"
                Layout.fillWidth: true
                placeholderText: "<immetti percorso>"
                onTextChanged: forgetCheck()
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

            ComboBox {
                id: supplyBox
                objectName: "boxSupply"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                model: ["Fornitura grafo+planimetria", "Solo grafo", "Solo planimetria"]
                onActivated: forgetCheck()
            }

            CompActionRow {
                objectName: "rowCheck"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.topMargin: 10
                glyph: awesome.icons.fa_check
                label: "Controllo formato"
                buttonEnabled: described && !running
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
                running: loadPniForm.running
            }
            ProgressBar {
                id: progressBar
                objectName: "progressBar"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: curStep
            }
        }
    }
}
