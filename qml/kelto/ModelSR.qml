import QtQuick 2.12

// Coordinate reference systems offered by the project and export screens.
ListModel {
    ListElement { text: "WGS 84 / Pseudo-Mercator"; epsg: 3857 }
    ListElement { text: "WGS 84"; epsg: 4326 }
    ListElement { text: "WGS 84 / UTM zone 32N"; epsg: 32632 }
    ListElement { text: "WGS 84 / UTM zone 33N"; epsg: 32633 }
    ListElement { text: "Mente Mario / Italy zone 1"; epsg: 3003 }
    ListElement { text: "Mente Mario / Italy zone 2"; epsg: 3004 }
}
