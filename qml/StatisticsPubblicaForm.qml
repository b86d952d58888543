import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The public network's statistics from the local data: lengths of its underground ducts by
// passability state.
Page {
    id: statisticsPubblicaForm
    objectName: "statisticsPubblicaForm"
    title: "Statistiche"

    property bool hasOption: false

    // Label, figure suffix ("routeLen" + suffix), placeholder and space above, in screen order.
    readonly property var rows: [
        { label: "Lunghezza tratte:", suffix: "", placeholder: "<lunghezza>", above: 15 },
        { label: "Lunghezza tratte (stato <b>Da compilare</b>)", suffix: "0", placeholder: "<len>", above: 0 },
        { label: "Lunghezza tratte (stato <b>Pervia</b>)", suffix: "1", placeholder: "<len>", above: 15 },
        { label: "Lunghezza tratte (stato <b>Parzialmente pervia</b>)", suffix: "2", placeholder: "<len>",
          above: 0 },
        { label: "Totale", suffix: "12", placeholder: "<len>", above: 0 },
        { label: "Lunghezza tratte (stato <b>Satura</b>)", suffix: "3", placeholder: "<len>", above: 15 },
        { label: "Lunghezza tratte (stato <b>Non rilevata</b>)", suffix: "4", placeholder: "<len>", above: 0 },
        { label: "Totale", suffix: "34", placeholder: "<len>", above: 0 }
    ]

    // The figures of the last load; null before it.
    property var figures: null

    function loadData() {
        projectPanel.load()
        figures = dizDb.mapPubblicaStatistics()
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
                text: "Statistica relativa a<br>tratte aventi <b>proprietario</b > = <b>PUBBLICA</b> e <b>tipo</b> = <b>RETE INTERRATA</b>"
            }
            Repeater {
                model: rows.length
                Label {
                    Layout.row: index + 1
                    Layout.column: 0
                    Layout.topMargin: rows[index].above
                    textFormat: Text.RichText
                    text: rows[index].label
                }
            }
            Repeater {
                model: rows.length
                Label {
                    readonly property string suffix: rows[index].suffix
                    objectName: "len" + suffix
                    Layout.row: index + 1
                    Layout.column: 1
                    Layout.topMargin: rows[index].above
                    textFormat: Text.PlainText
                    text: figures ? figures["routeLen" + suffix] + " " + figures["routeUOM" + suffix]
                                  : rows[index].placeholder
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
