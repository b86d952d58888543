import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12

// "Statistiche": the current project and the ways to its statistics and to the local export.
Page {
    id: statisticsForm
    objectName: "statisticsForm"
    title: "Statistiche"

    property bool hasOption: false

    function loadData() {
        projectPanel.load()
    }

    Component.onCompleted: loadData()

    // A round icon button followed by its caption.
    component StatisticsEntry: RowLayout {
        property string glyph
        property string caption
        signal clicked()

        spacing: 10
        RoundButton {
            objectName: parent.objectName + "Button"
            font.family: awesome.family
            font.pointSize: 14
            text: awesome.loaded ? parent.glyph : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: width / 2
                color: parent.down ? Qt.darker(Material.primary, 1.3) : Material.primary
            }
            onClicked: parent.clicked()
        }
        Label {
            text: parent.caption
            font.pixelSize: 12
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        StatisticsProjectPanel {
            id: projectPanel
            Layout.fillWidth: true
        }
        StatisticsEntry {
            objectName: "exportEntry"
            visible: dizEvents.isDesktop()
            glyph: awesome.icons.fa_download
            caption: "Esporta dati in locale"
            onClicked: dizEvents.fireOpenStatisticsDownalod()
        }
        StatisticsEntry {
            objectName: "zivEntry"
            glyph: awesome.icons.fa_line_chart
            caption: "Statistiche Ziv interrato (dati locali)"
            onClicked: dizEvents.fireOpenStatisticsZiv()
        }
        StatisticsEntry {
            objectName: "pubblicaEntry"
            glyph: awesome.icons.fa_line_chart
            caption: "Statistiche rete Pubblica (dati locali)"
            onClicked: dizEvents.fireOpenStatisticsPubblica()
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
