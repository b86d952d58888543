import QtQuick 2.12
import "qrc:/kelto/font-awesome-qml"

// The export page made beside a stand-in of the service's photo download job: pages made here find
// this file's "dizServices" before the context object of that name. The stand-in counts the steps
// (0: the count refused, as while another job's step runs), records each step asked for, refuses the
// steps from refuseFrom on, and answers the job's success.
Item {
    id: fixture

    property alias service: dizServices

    FontAwesome {
        id: awesome
        resource: "qrc:/kelto/font-awesome-qml/fontawesome-webfont.ttf"
    }

    QtObject {
        id: dizServices
        signal downloadEvent(string displayText)
        signal downloadNext()
        property int steps: 3
        property int refuseFrom: -1
        property bool success: true
        property var asked: []
        function downloadReport(what) { return false }
        function downloadPhotosCount() { return steps }
        function downloadPhotosDo(step) {
            asked = asked.concat([step])
            if (refuseFrom >= 0 && step >= refuseFrom)
                return false
            downloadEvent(step === 0 ? "Contatto il server" : "Download photo " + step)
            return true
        }
        function getSyncCanGo() { return success }
    }

    function makePage(testCase, parent) {
        var component = Qt.createComponent("qrc:/StatisticsDownloadForm.qml")
        if (component.status !== Component.Ready)
            console.warn(component.errorString())
        return testCase.createTemporaryObject(component, parent, { width: parent.width, height: parent.height })
    }
}
