import QtQuick 2.12

// Record source of a node or segment; the row index is the stored `source` value.
ListModel {
    ListElement { text: "Da progetto" }
    ListElement { text: "Aggiunto" }
    ListElement { text: "Modificato" }
    ListElement { text: "Cancellato" }
    ListElement { text: "Nuovo" }
}
