.pragma library

// Command table of the map screen: its working modes and the toolbar commands of each.
//
// A command record: icon, subOperation (what the screen does), ttip (tooltip), selectedFlag
// (0 always shown, 1 only while an entity of the mode is selected, 2 only while none is; the
// flag counts in the node and segment modes only) and edits (true for the commands that change
// the project: hidden and refused while the project is read-only).

var SELECTED_ALWAYS = 0
var SELECTED_ONLY = 1
var SELECTED_NONE = 2

var MODE_GENERAL = 0
var MODE_NODES = 1
var MODE_ROUTES = 2
var MODE_PARCELS = 3
var MODE_PHOTO_NODES = 4
var MODE_PHOTO_ROUTES = 5
var MODE_NEW_ROUTE = 6
var MODE_LINK = 7
var MODE_EDIT_VERTEXES = 8

// Sub-operations of the two common commands.
var SUB_COORDS = 101
var SUB_LEGEND = 102

function cmd(icon, subOperation, ttip, selectedFlag, edits) {
    return { icon: icon, subOperation: subOperation, ttip: ttip, selectedFlag: selectedFlag || 0,
             edits: edits === true }
}

var commonCommands = [
    cmd("assets/svg/compass.svg", SUB_COORDS, "Coordinate", SELECTED_NONE),
    cmd("assets/svg/list-ul-solid.svg", SUB_LEGEND, "Apri legenda", SELECTED_ALWAYS)
]

// In the order of the mode drawer; the last three are entered from commands only. Commands are
// listed in toolbar order.
var modes = [
    { id: MODE_GENERAL, label: "Comandi generali", icon: "assets/svg/bars-solid.svg", pickSource: "",
      inDrawer: true, commands: [
        cmd("assets/svg/map-marker-alt-solid.svg", 0, "Punti di interesse"),
        cmd("assets/svg/search-solid.svg", 1, "Cerca entità")
    ] },
    { id: MODE_NODES, label: "Seleziona nodo", icon: "assets/svg/stop-circle-regular.svg", pickSource: "nodes",
      inDrawer: true, commands: [
        cmd("assets/svg/folder-open-regular.svg", 0, "Apri scheda", SELECTED_ONLY),
        cmd("assets/svg/camera-solid.svg", 5, "Apri foto collegate", SELECTED_ONLY),
        cmd("assets/svg/plus-solid.svg", 1, "Crea", SELECTED_NONE, true),
        cmd("assets/svg/link-solid.svg", 4, "Collega nodi", SELECTED_ONLY, true),
        cmd("assets/svg/expand-arrows-alt-solid.svg", 2, "Sposta", SELECTED_ONLY, true),
        cmd("assets/svg/trash-alt-regular.svg", 3, "Cancella", SELECTED_ONLY, true)
    ] },
    { id: MODE_ROUTES, label: "Seleziona tratta", icon: "assets/svg/arrows-alt-h-solid.svg", pickSource: "routes",
      inDrawer: true, commands: [
        cmd("assets/svg/folder-open-regular.svg", 0, "Apri scheda", SELECTED_ONLY),
        cmd("assets/svg/camera-solid.svg", 4, "Apri foto collegate", SELECTED_ONLY),
        cmd("assets/svg/plus-solid.svg", 1, "Crea", SELECTED_NONE, true),
        cmd("assets/svg/expand-arrows-alt-solid.svg", 2, "Sposta", SELECTED_ONLY, true),
        cmd("assets/svg/trash-alt-regular.svg", 3, "Cancella", SELECTED_ONLY, true)
    ] },
    { id: MODE_PARCELS, label: "Particelle", icon: "assets/svg/laravel-brands.svg", pickSource: "parcels",
      inDrawer: true, commands: [
        cmd("kelto/usermgm/user-solid.svg", 0, "Apri proptietari"),
        cmd("assets/svg/times-solid.svg", 1, "Deseleziona")
    ] },
    { id: MODE_PHOTO_NODES, label: "Seleziona foto nodi", icon: "assets/svg/camera-solid.svg",
      pickSource: "ph_nodes", inDrawer: true, commands: [
        cmd("assets/svg/folder-open-regular.svg", 0, "Apri foto")
    ] },
    { id: MODE_PHOTO_ROUTES, label: "Seleziona foto tratte", icon: "assets/svg/camera-solid.svg",
      pickSource: "ph_routes", inDrawer: true, commands: [
        cmd("assets/svg/folder-open-regular.svg", 0, "Apri foto")
    ] },
    { id: MODE_NEW_ROUTE, label: "Nuova tratta", icon: "assets/svg/pen-solid.svg", pickSource: "",
      inDrawer: false, commands: [
        cmd("assets/svg/plus-solid.svg", 0, "Aggiungi punto", SELECTED_ALWAYS, true),
        cmd("assets/svg/undo-solid.svg", 1, "Undo punto", SELECTED_ALWAYS, true),
        cmd("assets/svg/check-solid.svg", 2, "Salva", SELECTED_ALWAYS, true),
        cmd("assets/svg/times-solid.svg", 3, "Annulla")
    ] },
    { id: MODE_LINK, label: "Collega nodi", icon: "assets/svg/link-solid.svg", pickSource: "nodes",
      inDrawer: false, commands: [
        cmd("assets/svg/check-solid.svg", 0, "Salva", SELECTED_ALWAYS, true),
        cmd("assets/svg/times-solid.svg", 1, "Annulla")
    ] },
    { id: MODE_EDIT_VERTEXES, label: "Modifica vertici", icon: "assets/svg/link-solid.svg", pickSource: "",
      inDrawer: false, commands: [
        cmd("assets/svg/check-solid.svg", 0, "Salva", SELECTED_ALWAYS, true),
        cmd("assets/svg/times-solid.svg", 1, "Annulla")
    ] }
]

function mode(id) {
    for (var i = 0; i < modes.length; ++i) {
        if (modes[i].id === id)
            return modes[i]
    }
    return null
}

function drawerModes() {
    var out = []
    for (var i = 0; i < modes.length; ++i) {
        if (modes[i].inDrawer)
            out.push(modes[i])
    }
    return out
}

// The common commands stand on the left of the drawer modes' toolbars only.
function hasCommonCommands(id) {
    var m = mode(id)
    return m !== null && m.inDrawer
}

// Whether the mode's selection decides which of its commands show.
function followsSelection(id) {
    return id === MODE_NODES || id === MODE_ROUTES
}

// Whether a command shows in mode id, given whether an entity of the mode is selected and whether
// the project may be edited.
function commandVisible(command, id, selected, readOnly) {
    if (command.edits && readOnly)
        return false
    if (!followsSelection(id))
        return true
    if (command.selectedFlag === SELECTED_ONLY)
        return selected
    if (command.selectedFlag === SELECTED_NONE)
        return !selected
    return true
}
