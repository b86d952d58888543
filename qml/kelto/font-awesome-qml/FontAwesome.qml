import QtQuick 2.12
import "." as Local

// Icon font component: the FontAwesome 4.7.0 glyphs by name, drawn in `family`.
Item {
    property alias icons: variables
    readonly property alias loaded: fontLoader.loaded
    property alias resource: fontLoader.resource
    readonly property string family: "FontAwesome"

    Local.Variables {
        id: variables
    }

    // The font loader of this folder, not the item loader of QtQuick.
    Local.Loader {
        id: fontLoader
    }
}
