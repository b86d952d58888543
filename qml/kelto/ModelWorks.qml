import QtQuick 2.12

// Survey kinds of a project; the row is the project's workmode plus 1.
ListModel {
    ListElement { text: "<Selezionare tipo rilievo>"; workmode: -1 }
    ListElement { text: "Controllo nodi ZIV"; workmode: 0 }
    ListElement { text: "Controllo di pervietà"; workmode: 1 }
    ListElement { text: "Indagine Walk-Out"; workmode: 2 }
    ListElement { text: "Pervietà"; workmode: 3 }
    ListElement { text: "Catasto"; workmode: 4 }
}
