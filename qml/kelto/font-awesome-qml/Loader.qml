import QtQuick 2.12

// Loads the icon font file named by `resource`.
FontLoader {
    property url resource
    readonly property bool loaded: status === FontLoader.Ready

    source: resource
}
