import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import KpxGis 1.0

// Downloads the base-map tiles of the area shown, at every zoom, into the tile cache, so that the map
// can be used without a network. The offline map runs one tile at a time; this screen starts each next
// step when the previous one is done and reports the outcome in its status line.
Page {
    id: formConfigOfflineMaps
    objectName: "formConfigOfflineMaps"
    title: "Download offline map"

    property bool hasOption: false
    property int steps: 0
    property bool running: false

    function loadData() {
        offlineMap.restoreCurrentView()
    }

    function saveData() {
        return offlineMap.saveCurrentView()
    }

    function execute() {
        if (running)
            return
        var n = offlineMap.prepareProcess(OfflineMap.DownloadOfflineTiles, providerBox.currentText)
        if (n === 0) {
            // Nothing is downloaded: the area is too large, or it could not be planned.
            var tiles = offlineMap.getPlanTiles()
            var limit = offlineMap.getPlanLimit()
            statusLabel.text = tiles > limit
                    ? "Area troppo grande: servirebbero %1 tile (massimo %2)".arg(String(tiles)).arg(String(limit))
                    : "Processo completato con errori"
            return
        }
        steps = n
        progress.from = 0
        progress.to = n
        progress.value = 0
        statusLabel.text = "Step: %1 di %2".arg(0).arg(n)
        running = true
        offlineMap.startProcess(0)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 5
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            Label {
                id: statusLabel
                objectName: "statusLabel"
                text: "Premi Esegui per iniziare"
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            ComboBox {
                id: providerBox
                objectName: "providerBox"
                model: ["OSM", "Bing"]
                enabled: !running
            }
        }

        RowLayout {
            Layout.fillWidth: true
            BusyIndicator {
                id: busy
                objectName: "busy"
                running: formConfigOfflineMaps.running
                implicitWidth: 40
                implicitHeight: 40
            }
            ProgressBar {
                id: progress
                objectName: "progress"
                Layout.fillWidth: true
            }
            Button {
                objectName: "btnExecute"
                text: "Esegui"
                enabled: !running
                onClicked: execute()
            }
        }

        Item {
            id: mapHost
            Layout.fillWidth: true
            Layout.fillHeight: true

            OfflineMap {
                id: offlineMap
                objectName: "offlineMap"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(mapHost.height, mapHost.width)

                onProcessDoing: {
                    progress.value = step
                    statusLabel.text = "Step: %1 di %2".arg(step + 1).arg(steps)
                }
                onProcessDone: offlineMap.startProcess(step + 1)
                onProcessFinish: {
                    statusLabel.text = wentGood ? "Processo completato con successo"
                                                : "Processo completato con errori"
                    progress.value = progress.to
                    running = false
                }
            }
        }
    }
}
