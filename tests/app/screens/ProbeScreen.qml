import QtQuick 2.12
import QtQuick.Controls 2.12

// A screen with every optional member the root window looks for; it records how it was called.
Page {
    title: "Sonda"

    property bool leave: true
    property int loads: 0
    property var loadArgs: []
    property int saves: 0
    property int records: 0
    property var ownMap: null
    property var receivedMap: null
    property bool hasCfg: false
    property bool hasOption: false
    property bool hasOptionIcon: false
    property string titleIcon: "assets/svg/camera-solid.svg"
    // The root window's services, given when it opens the screen.
    property var shell: null
    property int configs: 0
    property int options: 0

    function loadData(theId) {
        loads += 1
        loadArgs = loadArgs.concat([theId])
    }
    signal saving()

    function saveData() {
        saving()
        saves += 1
        return leave
    }
    function saveRecord() {
        records += 1
    }
    function getGeneralMap() {
        return ownMap
    }
    function setGeneralMap(map) {
        receivedMap = map
    }
    function openCfg() {
        configs += 1
    }
    function openOptions() {
        options += 1
    }
}
