import QtQuick 2.12
import QtQuick.Controls 2.12
import KpxApp 1.0

// One legend page: the lines of the theme in force for an entity type (SurveyCodes.LegendNodes,
// LegendSegments or LegendPlanRoutes), each its symbol and its text.
Page {
    id: gisLegendForm
    objectName: "gisLegendForm"
    title: "Legenda" + ": " + (nttType === SurveyCodes.LegendNodes ? "NODI"
                                    : nttType === SurveyCodes.LegendSegments ? "TRATTE" : "INFRASTRUTTURA")

    property int nttType: SurveyCodes.LegendNodes

    function loadList() {
        legendList.model = dizDb.getTheme(nttType)
    }

    Component.onCompleted: loadList()

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        anchors.bottomMargin: 20
        color: "ghostwhite"

        ListView {
            id: legendList
            objectName: "legendList"
            anchors.fill: parent
            clip: true

            delegate: Rectangle {
                objectName: "legendLine"
                width: legendList.width
                height: 30
                color: "white"

                Image {
                    anchors.left: parent.left
                    anchors.leftMargin: 5
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    sourceSize.width: 20
                    sourceSize.height: 20
                    fillMode: Image.PreserveAspectFit
                    source: "assets/temi/" + modelData.src
                }
                Text {
                    anchors.centerIn: parent
                    font.pixelSize: 16
                    text: modelData.descr
                }
            }
        }
    }
}
