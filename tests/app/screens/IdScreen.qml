import QtQuick 2.12
import QtQuick.Controls 2.12

// A screen that takes an id both ways; the root window must prefer loadDataId.
Page {
    title: "Con id"

    property var byId: []
    property var byLoad: []

    function loadDataId(theId) {
        byId = byId.concat([theId])
    }
    function loadData(theId) {
        byLoad = byLoad.concat([theId])
    }
}
