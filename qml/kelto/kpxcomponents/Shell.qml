import QtQml 2.12

// What a screen may use of the root window. The root window makes one and hands it to every screen
// it opens as the screen's `shell`; a screen gives it on to the parts it is made of. A test makes
// its own, with functions that record what the screen asked for.
QtObject {
    // The surveyor may only look at the project: set by the home screen.
    property bool prjIsReadOnly: false
    // The survey forms let the surveyor leave with mandatory fields empty.
    property bool diasableFormChecks: true

    // The message dialog: displayDlg(title, text, withYesNo, operation), answers by its signals.
    property var msgDlg: null

    // Opens a screen (a resource path); its loadData runs.
    property var pushStackView: function (qmlName) {}
    // Opens a screen with the record it shows; its loadDataId (else its loadData) gets the id.
    property var pushStackViewId: function (qmlName, theId) {}
    // Leaves the current screen, once its saveData agrees.
    property var popStackView: function () {}
}
