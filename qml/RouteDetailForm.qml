import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import KpxApp 1.0
import "kelto"
import "kelto/kpxcomponents"

// The record card of one segment: owner, type, laying, state, notes, the number of pipes and each
// pipe's diameter and occupation. Saved with its pipes and marked for upload when the surveyor leaves
// it or goes to its photos; deleted through the map.
SurveyForm {
    id: routeForm
    objectName: "routeDetailForm"
    title: "Dettagli" + ": " + segmentCode
    fieldsObjectName: "routeFields"
    // Clear of the round undo button, which floats at the top right over the fields.
    fieldsRightMargin: undoRound.width + 2 * undoRound.anchors.rightMargin

    property string segmentCode: ""
    property bool isAerea: false
    property bool isInterrata: false
    property bool isPubblica: false
    property bool somePipeChanges: false

    // The pipes as shown after the load.
    property var loadedPipes: []

    property var routeTypes: []
    property var owners: []
    property var layings: []
    property var statuses: []
    property var pavings: []

    readonly property int pipeRows: 12
    readonly property bool showTecnologica: isPubblica && isInterrata
    readonly property bool showPipes: isInterrata
    // The number of pipe rows shown, by the count the form would save.
    property int shownPipes: 0

    loaded: emptyDetails()
    comparedKeys: ["diameter_cm", "status", "segment_type", "proprietario", "posa_area", "occupation",
        "obstruction_cm", "diam_testa", "notes", "numero_cav", "nome", "notes_on_map", "sondata", "utilizzab",
        "fruibilit", "fk_pavi", "fl_tecnologica"]
    photoMode: SurveyCodes.PhotoModeSegment
    changedQuestion: "Tratta da progetto modificata\nSalvo?"
    noPhotoReason: "Devi fotografare la tratta"
    deleteRefusals: ({ "NOT_CREATED": "La tratta selezionata è già stata inviato al server" })

    // ---------------------------------------------------------------- root window contract

    function loadData() {
        loading = true
        readOnly = projectReadOnly()
        routeTypes = dizDb.decoGet("DECO_ROUTE_TYPES")
        owners = dizDb.decoGet("DECO_ROUTE_PROP")
        layings = dizDb.decoGet("DECO_ROUTE_POSA")
        statuses = dizDb.decoGet("DECO_ROUTE_STATUS")
        pavings = dizDb.decoGet("DECO_ROUTE_PAVI")
        segmentCode = dizDb.getCurrentSegment()
        var details = dizDb.getSegmentDetails(segmentCode)
        found = details.pkid !== undefined
        loaded = found ? details : emptyDetails()

        diameterField.text = String(loaded.diameter_cm)
        occupationField.text = String(loaded.occupation)
        obstructionField.text = String(loaded.obstruction_cm)
        notesField.text = loaded.notes
        diamTestaField.text = String(loaded.diam_testa)
        nomeField.text = loaded.nome
        cavOrigLabel.text = loaded.numero_cav_orig + " (da progetto)"
        notesOnMapBox.checked = loaded.notes_on_map === 1

        var rows = {}
        rows.numero_cav = showIndex(pipeCountBox, loaded.numero_cav + 1)
        rows.utilizzab = showIndex(utilizzabBox, loaded.utilizzab)
        rows.sondata = showIndex(sondataBox, loaded.sondata)
        rows.fl_tecnologica = showIndex(tecnologicaBox, loaded.fl_tecnologica + 1)
        rows.segment_type = rowOf(routeTypes, loaded.segment_type)
        typeBox.currentIndex = rows.segment_type
        rows.proprietario = rowOf(owners, loaded.proprietario)
        ownerBox.currentIndex = rows.proprietario
        rows.posa_area = rowOf(layings, loaded.posa_area)
        layingBox.currentIndex = rows.posa_area
        rows.status = rowOf(statuses, loaded.status)
        statusBox.currentIndex = rows.status
        rows.fk_pavi = rowOf(pavings, loaded.fk_pavi)
        pavingBox.currentIndex = rows.fk_pavi
        loadedRows = rows

        // Every row starts from "N.D." so that a stored diameter outside the list is kept as it is.
        var pipes = []
        for (var i = 0; i < pipeRows; ++i) {
            var row = pipeRow(i)
            row.initCavi(0, 0)
            if (found && i < loaded.numero_cav) {
                var pipe = dizDb.getSegmentPipe(segmentCode, i)
                row.initCavi(pipe.diameter_cm, pipe.occupation)
            }
            pipes.push({ diameter: row.diameter_mm, occupation: row.occupaz })
        }
        loadedPipes = pipes
        refreshFlags()
        loading = false
        someChanges = false
        somePipeChanges = false
    }

    // ---------------------------------------------------------------- helpers

    function emptyDetails() {
        return { segment_type: 0, diameter_cm: 0, occupation: 0, status: 0, obstruction_cm: 0, notes: "",
                 proprietario: 0, posa_area: 0, diam_testa: 0, numero_cav: -1, nome: "", notes_on_map: 0,
                 sondata: 0, fk_pavi: 0, utilizzab: 0, fruibilit: "", source: 0, numero_cav_orig: 0,
                 fl_tecnologica: 0, created: 0 }
    }

    function pipeRow(i) {
        return pipeRepeater.itemAt(i)
    }

    function photoCount() {
        return dizDb.countSegmentPhotos(segmentCode)
    }

    function removeFromMap(map) {
        return map.routeDelete(dizDb.getNttId(SurveyCodes.TableSegments, segmentCode))
    }

    // The type row of a type value, -1 when the list does not hold it.
    function typeRow(value) {
        for (var i = 0; i < routeTypes.length; ++i) {
            if (routeTypes[i].pkid === value)
                return i
        }
        return -1
    }

    // Aerial or underground by the type that would be saved; public by the owner that would be saved.
    function refreshFlags() {
        var row = typeRow(pkidValue(typeBox, routeTypes, "segment_type"))
        isAerea = row >= 0 && routeTypes[row].attr1 === "AEREO"
        isInterrata = row >= 0 && routeTypes[row].attr1 === "INTERRATO"
        isPubblica = pkidValue(ownerBox, owners, "proprietario") === 1
        shownPipes = Math.max(0, indexValue(pipeCountBox, "numero_cav", -1))
    }

    function collect() {
        return {
            segment_type: pkidValue(typeBox, routeTypes, "segment_type"),
            diameter_cm: numberValue(diameterField, "diameter_cm"),
            occupation: numberValue(occupationField, "occupation"),
            status: pkidValue(statusBox, statuses, "status"),
            obstruction_cm: numberValue(obstructionField, "obstruction_cm"),
            notes: notesField.text,
            proprietario: pkidValue(ownerBox, owners, "proprietario"),
            posa_area: pkidValue(layingBox, layings, "posa_area"),
            diam_testa: numberValue(diamTestaField, "diam_testa"),
            numero_cav: indexValue(pipeCountBox, "numero_cav", -1),
            nome: nomeField.text,
            notes_on_map: checkValue(notesOnMapBox, "notes_on_map"),
            fk_pavi: pkidValue(pavingBox, pavings, "fk_pavi"),
            sondata: indexValue(sondataBox, "sondata", 0),
            utilizzab: indexValue(utilizzabBox, "utilizzab", 0),
            fruibilit: loaded.fruibilit,
            fl_tecnologica: indexValue(tecnologicaBox, "fl_tecnologica", -1)
        }
    }

    // The pipes that exist as rows: at most twelve, whatever the stored count.
    function pipesInRows(count) {
        return Math.max(0, Math.min(count, pipeRows))
    }

    function pipesDiffer(count) {
        for (var i = 0; i < pipesInRows(count); ++i) {
            var row = pipeRow(i)
            if (row.diameter_mm !== loadedPipes[i].diameter || row.occupaz !== loadedPipes[i].occupation)
                return true
        }
        return false
    }

    // The mandatory fields, while the root window asks for them.
    function checkFields(values) {
        if (shell.diasableFormChecks)
            return true
        var reason = ""
        if (values.proprietario === 0)
            reason = "Devi selezionare il proprietario"
        else if (values.segment_type === SurveyCodes.SegmentUndefined)
            reason = "Devi selezionare il tipo"
        else if (isAerea && values.posa_area === 0)
            reason = "Devi selezionare [Posa aerea]"
        else if (pavingBox.visible && values.fk_pavi === 0)
            reason = "Devi selezionare [Pavimentazione]"
        else if (sondataBox.visible && values.sondata === 0)
            reason = "Devi selezionare il campo [Sondata ?]"
        else if (showTecnologica && values.fl_tecnologica === -1)
            reason = "Devi selezionare il campo [Rete tecnologica ?]"
        else if (utilizzabBox.visible && values.utilizzab === 0)
            reason = "Devi selezionare il campo [Utilizzabile ?]"
        else if (showPipes && values.numero_cav === -1)
            reason = "Devi selezionare il campo [Num. Tubi]"
        else if (isPubblica && values.status === 0)
            reason = "Devi selezionare il campo [Stato]"
        if (reason === "")
            return true
        refuse(reason)
        return false
    }

    // Saves what changed, with the shown pipes, and marks the details for upload; false keeps the
    // form open.
    function saveDataInternal() {
        if (projectReadOnly() || deletedNtt || !found)
            return true
        var values = collect()
        var changed = differs(values)
        var pipesChanged = pipesDiffer(values.numero_cav)
        // Hidden fields. Those that depend on the type apply only to a type of the lookup list: for any
        // other the form cannot tell aerial from underground and keeps what is stored.
        var typeKnown = typeRow(values.segment_type) >= 0
        if (values.notes === "")
            values.notes_on_map = 0
        if (typeKnown && !isAerea)
            values.posa_area = 0
        values.fk_pavi = 0
        values.utilizzab = 0
        if (typeKnown && !showPipes)
            values.numero_cav = -1
        if (typeKnown && !showTecnologica)
            values.fl_tecnologica = 0
        if (!changed && !pipesChanged && loaded.source === 0)
            return true
        if (!checkFields(values))
            return false
        if (showPipes) {
            for (var i = 0; i < pipesInRows(values.numero_cav); ++i) {
                if (pipeRow(i).diameter_mm === 0) {
                    refuse("Devi selezionare il dimatero dei tubi")
                    return false
                }
            }
        }
        if (!changed && !pipesChanged)
            return true
        var saved = dizDb.saveSegmentDetails(segmentCode, values.segment_type, values.diameter_cm,
                                             values.occupation, values.status, values.obstruction_cm,
                                             values.notes, values.proprietario, values.posa_area,
                                             values.diam_testa, values.numero_cav, values.nome, -1,
                                             values.notes_on_map, values.fk_pavi, values.sondata,
                                             values.utilizzab, values.fruibilit, loaded.numero_cav_orig,
                                             values.fl_tecnologica)
        // Pipes numbered at or above the count stay stored as they are.
        for (var p = 0; saved && pipesChanged && p < pipesInRows(values.numero_cav); ++p)
            saved = dizDb.saveSegmentPipe(segmentCode, p, pipeRow(p).diameter_mm, pipeRow(p).occupaz)
        if (!saved || !dizDb.markToUpdate(segmentCode, "segment_details")) {
            refuse("Errore interno")
            return false
        }
        loadData()
        dizEvents.fireGisReload()
        return true
    }

    function selected() {
        if (loading)
            return
        someChanges = true
        refreshFlags()
    }

    ModelYesNo {
        id: modelYesNo
    }

    // ---------------------------------------------------------------- fields

    CompFieldLabel {
        text: "Nome"
        visible: false
    }
    CompTextCP {
        id: nomeField
        objectName: "fieldNome"
        visible: false
    }

    CompFieldLabel {
        text: "Proprietario"
        font.bold: true
    }
    ComboBox {
        id: ownerBox
        objectName: "boxOwner"
        model: owners
        textRole: "descr"
        Layout.fillWidth: true
        onCurrentIndexChanged: selected()
    }

    CompFieldLabel {
        text: "Tipo"
        font.bold: true
    }
    ComboBox {
        id: typeBox
        objectName: "boxType"
        model: routeTypes
        textRole: "descr"
        Layout.fillWidth: true
        onCurrentIndexChanged: selected()
    }

    CompFieldLabel {
        text: "Rete tecnologica?"
        visible: showTecnologica
    }
    ComboBox {
        id: tecnologicaBox
        objectName: "boxTecnologica"
        visible: showTecnologica
        model: modelYesNo
        textRole: "text"
        Layout.fillWidth: true
        onCurrentIndexChanged: edited()
    }

    CompFieldLabel {
        text: "Posa aerea"
        font.bold: true
        visible: isAerea
    }
    ComboBox {
        id: layingBox
        objectName: "boxLaying"
        visible: isAerea
        model: layings
        textRole: "descr"
        Layout.fillWidth: true
        onCurrentIndexChanged: edited()
    }

    CompFieldLabel {
        text: "Pavimentazione"
        font.bold: true
        visible: false
    }
    ComboBox {
        id: pavingBox
        objectName: "boxPaving"
        visible: false
        model: pavings
        textRole: "descr"
    }

    CompFieldLabel {
        text: "Sondata ?"
        font.bold: true
        visible: false
    }
    ComboBox {
        id: sondataBox
        objectName: "boxSondata"
        visible: false
        model: modelYesNo
        textRole: "text"
    }

    CompFieldLabel {
        text: "Dist. ostruzione (cm)"
        visible: false
    }
    CompTextCP {
        id: obstructionField
        objectName: "fieldObstruction"
        visible: false
    }

    CompFieldLabel {
        text: "Diam. testa (cm)"
        visible: false
    }
    CompTextCP {
        id: diamTestaField
        objectName: "fieldDiamTesta"
        visible: false
    }

    CompFieldLabel {
        text: "Utilizzabile ?"
        font.bold: true
        visible: false
    }
    ComboBox {
        id: utilizzabBox
        objectName: "boxUtilizzab"
        visible: false
        model: modelYesNo
        textRole: "text"
    }

    CompFieldLabel {
        objectName: "labelStatus"
        text: "Stato"
        font.bold: isPubblica
    }
    ComboBox {
        id: statusBox
        objectName: "boxStatus"
        model: statuses
        textRole: "descr"
        Layout.fillWidth: true
        onCurrentIndexChanged: edited()
    }

    CompFieldLabel {
        text: "Diam. Tubi (mm)"
        visible: false
    }
    CompTextCP {
        id: diameterField
        objectName: "fieldDiameter"
        visible: false
    }

    CompFieldLabel {
        text: "Occupazione (%)"
        visible: false
    }
    CompTextCP {
        id: occupationField
        objectName: "fieldOccupation"
        visible: false
    }

    CompFieldLabel {
        text: "Note"
    }
    CompTextCP {
        id: notesField
        objectName: "fieldNotes"
        Layout.fillWidth: true
        onTextChanged: edited()
    }

    Item {
        visible: notesField.text !== ""
        width: 1
        height: 1
    }
    CheckBox {
        id: notesOnMapBox
        objectName: "checkNotesOnMap"
        text: "Note visibili su mappa"
        visible: notesField.text !== ""
        onCheckedChanged: edited()
    }

    CompFieldLabel {
        text: "Num. Cavi"
        visible: isInterrata
    }
    Label {
        id: cavOrigLabel
        objectName: "labelCavOrig"
        visible: isInterrata
    }

    CompFieldLabel {
        text: "Num. Tubi"
        font.bold: true
        visible: showPipes
    }
    ComboBox {
        id: pipeCountBox
        objectName: "boxPipeCount"
        visible: showPipes
        model: ["NON DEFINITO", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"]
        // A stored count beyond the list is shown as its number.
        displayText: currentIndex < 0 && found && loaded.numero_cav > pipeRows
                     ? String(loaded.numero_cav) : currentText
        Layout.fillWidth: true
        onCurrentIndexChanged: selected()
    }

    Item {
        visible: showPipes
        width: 1
        height: 1
    }
    Column {
        objectName: "pipeColumn"
        visible: showPipes
        spacing: 4
        Repeater {
            id: pipeRepeater
            model: pipeRows
            CavidottoOccupazioneWO {
                objectName: "pipe" + (index + 1)
                text: "Tubo " + (index + 1)
                visible: index < shownPipes
                onModified: {
                    if (loading)
                        return
                    someChanges = true
                    somePipeChanges = true
                }
            }
        }
    }

    contentData: [
        // Drops the unsaved edits, like the tool bar's undo.
        RoundButton {
            id: undoRound
            objectName: "btnUndoRound"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            visible: someChanges
            width: 48
            height: 48
            font.family: awesome.family
            font.pixelSize: 22
            text: awesome.loaded ? awesome.icons.fa_undo : ""
            Material.foreground: "white"
            // A plain circle: the raised style needs shader effects that software rendering lacks.
            background: Rectangle {
                radius: width / 2
                color: parent.down ? Qt.darker(Material.accent, 1.3) : Material.accent
            }
            onClicked: loadData()
        }
    ]
}
