import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// Looks a node or a segment up by its code; when it is found the screen closes and the map screen
// centres on it.
Page {
    id: gisFindNttForm
    objectName: "gisFindNttForm"
    title: "Cerca entità"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false

    function search() {
        var table = kindBox.currentIndex === 0 ? "nodes" : "segments"
        if (dizDb.findNttGis(codeField.text.toUpperCase(), table))
            shell.popStackView()
    }

    RowLayout {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        spacing: 8

        ComboBox {
            id: kindBox
            objectName: "kindBox"
            model: ["NODO", "TRATTA"]
        }
        TextField {
            id: codeField
            objectName: "codeField"
            placeholderText: "<Scrivere codice da cercare>"
            Layout.fillWidth: true
            onAccepted: search()
        }
        Button {
            objectName: "btnSearch"
            font.family: awesome.family
            text: awesome.loaded ? awesome.icons.fa_search : ""
            onClicked: search()
        }
    }
}
