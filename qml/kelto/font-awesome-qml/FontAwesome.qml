import QtQuick 2.12

// Icon font component: the FontAwesome 4.7.0 glyphs by name, drawn in `family`.
Item {
    property alias icons: variables
    readonly property alias loaded: fontLoader.loaded
    property alias resource: fontLoader.resource
    readonly property string family: "FontAwesome"

    Variables {
        id: variables
    }

    Loader {
        id: fontLoader
    }
}
