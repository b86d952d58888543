import QtQuick 2.12
import QtQuick.Controls 2.12
import KpxApp 1.0

// The legend: the pages of nodes, segments and network-plan routes side by side, opened on the one the
// map screen asked for (the root window's legendType); the title follows the page shown.
Page {
    id: gisLegendMainForm
    objectName: "gisLegendMainForm"
    title: legendView.currentItem ? legendView.currentItem.title : "Legenda"

    property bool hasOption: false

    SwipeView {
        id: legendView
        objectName: "legendView"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: indicator.top
        clip: true

        // Each page reads its list again when it is swiped to.
        onCurrentIndexChanged: {
            if (currentItem)
                currentItem.loadList()
        }

        GisLegendForm {
            nttType: SurveyCodes.LegendNodes
        }
        GisLegendForm {
            nttType: SurveyCodes.LegendSegments
        }
        GisLegendForm {
            nttType: SurveyCodes.LegendPlanRoutes
        }

        Component.onCompleted: setCurrentIndex(legendType >= 0 && legendType < count ? legendType : 0)
    }

    PageIndicator {
        id: indicator
        objectName: "legendIndicator"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        count: legendView.count
        currentIndex: legendView.currentIndex
    }
}
