import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The operator's statistics from the local data: length of its ducts, its manholes and chambers.
Page {
    id: statisticsZivForm
    objectName: "statisticsZivForm"
    title: "Statistiche"

    property bool hasOption: false

    function loadData() {
        projectPanel.load()
        var figures = dizDb.mapZivStatistics()
        zivLength.text = figures.routeLen + " " + figures.routeUOM
        zivManholes.text = String(figures.numPozzetto)
        zivChambers.text = String(figures.numCameretta)
    }

    Component.onCompleted: loadData()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        StatisticsProjectPanel {
            id: projectPanel
            Layout.fillWidth: true
        }
        GridLayout {
            columns: 2
            Layout.fillWidth: true

            Label {
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.RichText
                text: "Statistica relativa a<br>tratte aventi <b>proprietario</b > = <b>ZIV</b><br>nodi con campo <b>Tipo ZIV</b> compilato"
            }
            Label {
                Layout.topMargin: 15
                text: "Lunghezza tratte:"
            }
            Label {
                id: zivLength
                objectName: "zivLength"
                Layout.topMargin: 15
                text: "<lunghezza>"
                textFormat: Text.PlainText
            }
            Label {
                textFormat: Text.RichText
                text: "Num nodi <b>pozzetto</b>:"
            }
            Label {
                id: zivManholes
                objectName: "zivManholes"
                text: "<pozzetto>"
                textFormat: Text.PlainText
            }
            Label {
                textFormat: Text.RichText
                text: "Num nodi <b>cameretta</b>:"
            }
            Label {
                id: zivChambers
                objectName: "zivChambers"
                text: "<cameretta>"
                textFormat: Text.PlainText
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
