import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.12
import "kelto"

// "Scarica in locale": exports the local data into a folder of the user's, and for the photo
// export fetches the project's photos into it.
Page {
    id: downloadForm
    objectName: "statisticsDownloadForm"
    title: "Scarica in locale"

    property bool hasOption: false
    // The photo step the job is at, and whether the job runs.
    property int curStep: 0
    property bool photoJobRunning: false

    readonly property var formats: ["KML (progetto scaricato)", "SHAPEFILE (progetto scaricato)",
        "FOTO JPG (progetto scaricato)", "Certificato di pervietà illuminazione pubblica (progetto scaricato)",
        "Report totale progetti"]

    function buildFilters(format) {
        filterBox.model = (format === 0 || format === 1) ? ["Tutti i nodi", "Solo nodi pfp/pfs"] : ["Nessun filtro"]
        filterBox.currentIndex = 0
    }

    function loadData() {
        var folder = dizDb.getMetadata("dwn_folder")
        if (folder !== "") {
            folderDialog.folder = folder
            folderField.text = folder
        }
        buildFilters(formatBox.currentIndex)
        for (var i = 0; i < modelSR.count; ++i) {
            if (modelSR.get(i).epsg === 3857)
                srBox.currentIndex = i
        }
    }

    function chooseFolder(folderUrl) {
        var folder = String(folderUrl)
        dizDb.setMetadata("dwn_folder", folder)
        folderField.text = folder
    }

    function outcomeText(code) {
        switch (code) {
        case "":
            return "Export eseguito con successo"
        case "OUT_NOT_EXIST":
            return "La cartella selezionata non esiste"
        case "CREATE_SUBDIR":
            return "Errore creando la sotto cartella"
        case "OPEN_FAILED":
            return "Errore creando il file"
        case "DB":
            return "Errore leggendo i dati"
        default:
            return "Errore esportando i dati"
        }
    }

    // The photo download job drives the copy of the photos into the export folder; a build
    // without it leaves the photo folder prepared and empty.
    function photoJobAvailable() {
        return typeof dizServices.downloadPhotosCount === "function"
                && typeof dizServices.downloadPhotosDo === "function"
    }

    function startPhotoJob() {
        curStep = 0
        var count = dizServices.downloadPhotosCount()
        if (count <= 0) {
            // The service refused to count: another job's step is still running.
            outcomeLabel.text = "Errore download, riprovare"
            return
        }
        progressBar.to = count
        photoJobRunning = true
        if (!dizServices.downloadPhotosDo(0))
            finishPhotoJob(false)
    }

    // everyStepRan: false when a step could not be started, which is a failure whatever the flag says.
    function finishPhotoJob(everyStepRan) {
        photoJobRunning = false
        outcomeLabel.text = everyStepRan && dizServices.getSyncCanGo() ? "Completato con successo"
                                                                      : "Errore download, riprovare"
    }

    function start() {
        outcomeLabel.text = "In corso"
        var format = formatBox.currentIndex
        if (format === 4 && !dizServices.downloadReport(1)) {
            outcomeLabel.text = "Errore generazione report"
            return
        }
        var code = dizDb.exportData(format, filterBox.currentIndex, folderField.text, subdirCheck.checked,
                                    modelSR.get(srBox.currentIndex).epsg)
        outcomeLabel.text = outcomeText(code)
        if (format === 2 && code === "" && photoJobAvailable())
            startPhotoJob()
    }

    Component.onCompleted: loadData()

    ModelSR {
        id: modelSR
    }

    FileDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: "Please choose a folder"
        folder: shortcuts.desktop
        selectFolder: true
        selectExisting: true
        onAccepted: chooseFolder(fileUrl)
        onRejected: console.log("Canceled")
    }

    Connections {
        target: dizServices
        function onDownloadEvent(displayText) {
            if (photoJobRunning)
                outcomeLabel.text = displayText
        }
        // Steps run one at a time and the run ends as soon as one is refused: while the run is on,
        // the step that ends is its own.
        function onDownloadNext() {
            if (!photoJobRunning)
                return
            curStep += 1
            if (curStep < progressBar.to) {
                // A refused start ends the run: nothing else would start the steps left.
                if (!dizServices.downloadPhotosDo(curStep))
                    finishPhotoJob(false)
                return
            }
            finishPhotoJob(true)
        }
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 10
        columns: 3
        columnSpacing: 10

        Label {
            text: "Cartella"
        }
        TextField {
            id: folderField
            objectName: "folderField"
            Layout.fillWidth: true
            placeholderText: "<Selezionare cartella>"
        }
        RoundButton {
            objectName: "folderButton"
            font.family: awesome.family
            font.pointSize: 14
            text: awesome.loaded ? awesome.icons.fa_folder_open : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: width / 2
                color: parent.down ? Qt.darker(Material.primary, 1.3) : Material.primary
            }
            onClicked: folderDialog.open()
        }

        Label {
            text: "Formato"
        }
        ComboBox {
            id: formatBox
            objectName: "formatBox"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            model: formats
            onCurrentIndexChanged: buildFilters(currentIndex)
        }

        Label {
            text: "Filtro"
        }
        ComboBox {
            id: filterBox
            objectName: "filterBox"
            Layout.columnSpan: 2
            Layout.fillWidth: true
        }

        Label {
            text: "Sotto dir."
        }
        CheckBox {
            id: subdirCheck
            objectName: "subdirCheck"
            Layout.columnSpan: 2
            text: "Crea"
            checked: true
        }

        Label {
            objectName: "srLabel"
            text: "SR:"
            visible: formatBox.currentIndex === 1
        }
        ComboBox {
            id: srBox
            objectName: "srBox"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            visible: formatBox.currentIndex === 1
            model: modelSR
            textRole: "text"
        }

        Label {
            id: outcomeLabel
            objectName: "outcomeLabel"
            Layout.columnSpan: 3
            Layout.fillWidth: true
            text: "<Esito dell'operazione>"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "startButton"
            text: "Start"
            enabled: folderField.text !== "" && !photoJobRunning
            // Flat: the raised look needs shader effects that software rendering lacks.
            flat: true
            onClicked: start()
        }
        BusyIndicator {
            objectName: "busyIndicator"
            running: photoJobRunning
        }
        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: curStep
        }

        Item {
            Layout.columnSpan: 3
            Layout.fillHeight: true
        }
    }
}
