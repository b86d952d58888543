import QtQuick 2.12
import QtQuick.Controls 2.12

// One pipe of a segment: diameter and occupation percentage.
Row {
    id: root

    property int diameter_mm: 0
    property int occupaz: 0
    property alias text: label.text

    signal modified()

    function initCavi(newDiam, newOccupaz) {
        diameter_mm = newDiam
        slider.value = newOccupaz
        occupaz = newOccupaz
        var row = 0
        for (var i = 1; i < diameters.count; ++i) {
            if (diameters.get(i).value === newDiam)
                row = i
        }
        // When the row changes the selection handler takes the row's value, so an
        // unknown diameter becomes 0; when row 0 stays selected the value is kept.
        combo.currentIndex = row
    }

    width: 300
    spacing: 4

    Label {
        id: label
        objectName: "pipeLabel"
        text: "Tubo %%"
        anchors.verticalCenter: parent.verticalCenter
    }

    ComboBox {
        id: combo
        objectName: "pipeDiameter"
        // Wide enough for "180mm" beside the drop-down arrow.
        width: 116
        textRole: "text"
        model: ListModel {
            id: diameters
            ListElement { text: "N.D."; value: 0 }
            ListElement { text: "40mm"; value: 40 }
            ListElement { text: "50mm"; value: 50 }
            ListElement { text: "63mm"; value: 63 }
            ListElement { text: "80mm"; value: 80 }
            ListElement { text: "100mm"; value: 100 }
            ListElement { text: "110mm"; value: 110 }
            ListElement { text: "120mm"; value: 120 }
            ListElement { text: "150mm"; value: 150 }
            ListElement { text: "180mm"; value: 180 }
        }
        onCurrentIndexChanged: {
            if (currentIndex >= 0)
                root.diameter_mm = diameters.get(currentIndex).value
            root.modified()
        }
    }

    Slider {
        id: slider
        objectName: "pipeOccupation"
        width: 84
        enabled: combo.enabled
        from: 0
        to: 100
        stepSize: 5
        snapMode: Slider.SnapAlways
        anchors.verticalCenter: parent.verticalCenter
        onValueChanged: {
            root.occupaz = Math.round(value)
            root.modified()
        }
    }

    Label {
        objectName: "pipePercent"
        text: Math.round(slider.value) + "%"
        anchors.verticalCenter: parent.verticalCenter
    }
}
