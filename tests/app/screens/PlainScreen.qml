import QtQuick 2.12
import QtQuick.Controls 2.12

// A screen with a title and nothing else: no loadData, no saveData.
Page {
    title: "Semplice"
}
