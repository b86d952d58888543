import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import "kelto/kpxcomponents"

// The administrator edits the chosen project on the server: description, state, province and group,
// or deletes it. A project that is also the one on this device gets the new description and state.
Page {
    id: manageForm
    objectName: "projectManageForm"
    title: "Progetto - modifica"

    // The root window's services; see Shell.
    property Shell shell: null

    property bool hasOption: false
    property int pkid: 0
    // The server described the project; without it there is nothing sound to send back.
    property bool described: false
    property var groups: []

    // ---------------------------------------------------------------- loading

    function rowOf(model, key, value) {
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i)[key] === value)
                return i
        }
        return model.count > 0 ? 0 : -1
    }

    function fillProvinces(idProv) {
        provinceModel.clear()
        if (regionBox.currentIndex >= 0) {
            var rows = dizDb.getProvince(regionModel.get(regionBox.currentIndex).pkid, false, false)
            for (var i = 0; i < rows.length; ++i)
                provinceModel.append(rows[i])
        }
        provinceBox.currentIndex = rowOf(provinceModel, "pkid", idProv)
    }

    function load() {
        dizServices.syncDecodes()
        pkid = dizDb.getCurrentNetProjectToManage()
        var project = dizServices.describeProject(pkid)
        if (!project.allok)
            return
        descrField.text = project.descr
        statusBox.currentIndex = project.status >= 0 && project.status < statusBox.count ? project.status : 0
        var regions = dizDb.getRegioni(false)
        for (var r = 0; r < regions.length; ++r)
            regionModel.append(regions[r])
        regionBox.currentIndex = rowOf(regionModel, "pkid", project.id_regi)
        fillProvinces(project.id_prov)
        var rows = dizDb.getGroups()
        for (var g = 0; g < rows.length; ++g)
            groupModel.append(rows[g])
        groupBox.currentIndex = rowOf(groupModel, "groupid", project.groupid)
        described = true
    }

    // ---------------------------------------------------------------- actions

    function save() {
        var province = provinceBox.currentIndex >= 0 ? provinceModel.get(provinceBox.currentIndex).pkid : 0
        var group = groupBox.currentIndex >= 0 ? groupModel.get(groupBox.currentIndex).groupid : ""
        if (!dizServices.editProject(pkid, descrField.text, province, statusBox.currentIndex, group))
            return
        if (pkid === dizDb.getCurrentNetProject()
                && !dizDb.changeProjectStatus(descrField.text, statusBox.currentIndex, true))
            return
        shell.popStackView()
    }

    function askDelete() {
        shell.msgDlg.displayDlg("Cancellazione", "Continuando perderai tutti i dati del progetto\nVuoi procedere?",
                                true, "delete")
    }

    Connections {
        target: shell.msgDlg
        function onExitWithYes() {
            if (shell.msgDlg.operation === "delete" && dizServices.deleteProject(pkid))
                shell.popStackView()
        }
    }

    Component.onCompleted: load()

    ListModel {
        id: regionModel
    }
    ListModel {
        id: provinceModel
    }
    ListModel {
        id: groupModel
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.height + 40
        clip: true

        GridLayout {
            id: form
            x: 20
            y: 20
            width: parent.width - 40
            columns: 2
            columnSpacing: 12
            rowSpacing: 10

            Label {
                text: "Descrizione:"
            }
            TextField {
                id: descrField
                objectName: "fieldDescr"
                Layout.fillWidth: true
                placeholderText: "Descrizione progetto"
            }

            Label {
                text: "Stato:"
            }
            ComboBox {
                id: statusBox
                objectName: "boxStatus"
                Layout.fillWidth: true
                model: ["In lavorazione", "Rilievo completato", "Chiuso"]
            }

            Label {
                text: "Regione / Provincia"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ComboBox {
                    id: regionBox
                    objectName: "boxRegion"
                    Layout.fillWidth: true
                    model: regionModel
                    textRole: "deno"
                    onActivated: fillProvinces(-1)
                }
                ComboBox {
                    id: provinceBox
                    objectName: "boxProvince"
                    Layout.fillWidth: true
                    model: provinceModel
                    textRole: "deno"
                }
            }

            Label {
                text: "Assegna a:"
            }
            ComboBox {
                id: groupBox
                objectName: "boxGroup"
                Layout.fillWidth: true
                model: groupModel
                textRole: "descr"
            }

            RowLayout {
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                spacing: 12

                CompPlainButton {
                    objectName: "btnDelete"
                    text: "Elimina"
                    onClicked: askDelete()
                }
                CompPlainButton {
                    objectName: "btnPni"
                    text: "Grafo PNI"
                    visible: false
                    onClicked: dizEvents.fireOpenLoadPNI()
                }
                CompPlainButton {
                    objectName: "btnSave"
                    text: "Salva"
                    highlighted: true
                    enabled: described
                    onClicked: save()
                }
                CompPlainButton {
                    objectName: "btnCancel"
                    text: "Annulla"
                    onClicked: shell.popStackView()
                }
            }
        }
    }
}
