import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

// A text button in the Material colours, drawn flat: the raised style needs shader effects that
// software rendering lacks, and without them it would draw no background at all.
Button {
    id: control

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        radius: 2
        color: !control.enabled ? control.Material.buttonDisabledColor
                                : control.highlighted ? (control.down ? Qt.darker(control.Material.highlightedButtonColor, 1.2)
                                                                      : control.Material.highlightedButtonColor)
                                                      : (control.down ? Qt.darker(control.Material.buttonColor, 1.1)
                                                                      : control.Material.buttonColor)
    }
}
