// Finds what a screen draws over something else: controls and texts whose drawn boxes intersect.
// A control counts whole (its inner parts are its own); a text counts by the box its glyphs take,
// which may pass its item's width. Scroll bars float over their view by design and are left out.
// What a clipping view hides is cut away first, so content scrolled out of sight is not compared.

.pragma library

function isScrollBar(item) {
    return item.orientation !== undefined && item.position !== undefined && item.size !== undefined
}

// Plain texts and labels; a text field is a control.
function isText(item) {
    return item.text !== undefined && item.font !== undefined && item.contentWidth !== undefined
           && item.cursorPosition === undefined
}

// Controls and the text fields (which are no controls underneath) have a background.
function isControl(item) {
    return item.background !== undefined && !isText(item)
}

function intersect(a, b) {
    var x = Math.max(a.x, b.x)
    var y = Math.max(a.y, b.y)
    var r = Math.min(a.x + a.width, b.x + b.width)
    var bottom = Math.min(a.y + a.height, b.y + b.height)
    return { x: x, y: y, width: Math.max(0, r - x), height: Math.max(0, bottom - y) }
}

// The box, in the screen's coordinates, that the item draws in.
function drawnBox(item, screen) {
    var x = 0
    var y = 0
    var width = item.width
    var height = item.height
    if (isText(item)) {
        width = item.contentWidth
        height = item.contentHeight
        if (item.horizontalAlignment === 2) // Text.AlignRight
            x = item.width - width
        else if (item.horizontalAlignment === 4) // Text.AlignHCenter
            x = (item.width - width) / 2
        if (item.verticalAlignment === 64) // Text.AlignBottom
            y = item.height - height
        else if (item.verticalAlignment === 128) // Text.AlignVCenter
            y = (item.height - height) / 2
    }
    var origin = item.mapToItem(screen, x, y)
    return { x: origin.x, y: origin.y, width: width, height: height }
}

function describe(item) {
    var name = item.objectName !== "" ? item.objectName : String(item).replace(/\(.*$/, "")
    return isText(item) ? name + " \"" + item.text + "\"" : name
}

function collect(item, screen, clip, out) {
    if (!item.visible || isScrollBar(item))
        return
    var box = intersect(drawnBox(item, screen), clip)
    if (isControl(item) || (isText(item) && item.text !== "")) {
        if (box.width > 0.5 && box.height > 0.5)
            out.push({ item: item, box: box })
        return
    }
    var inner = item.clip ? intersect(drawnBox(item, screen), clip) : clip
    var children = item.children
    for (var i = 0; i < children.length; ++i)
        collect(children[i], screen, inner, out)
}

// "a | b" for every pair of the screen's controls and texts that overlap by more than half a pixel.
function overlaps(screen) {
    var found = []
    var all = []
    var children = screen.children
    for (var c = 0; c < children.length; ++c)
        collect(children[c], screen, { x: 0, y: 0, width: screen.width, height: screen.height }, all)
    for (var i = 0; i < all.length; ++i) {
        for (var j = i + 1; j < all.length; ++j) {
            var common = intersect(all[i].box, all[j].box)
            if (common.width > 0.5 && common.height > 0.5)
                found.push(describe(all[i].item) + " | " + describe(all[j].item))
        }
    }
    return found
}
