import QtQuick 2.12

// Three-valued answers of the forms; row 0 means not answered.
ListModel {
    ListElement { text: "<Selezionare>" }
    ListElement { text: "No" }
    ListElement { text: "Si" }
}
