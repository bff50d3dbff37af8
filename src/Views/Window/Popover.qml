import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Orvel

// A popover below the control it belongs to (its parent): a dark panel with
// an arrow on top that points at the control's centre, kept 8 pt inside the
// window. A press outside the panel and outside the control closes it, and so
// does Escape; a press on the control is left to the control, which toggles
// its own flag. `open` follows the owner's flag both ways.
Popup {
    id: popover

    // The owner's flag: true while the popover is up.
    property bool shown: false
    property color fill: Theme.oBgRaised
    // The popover wants to close: a press outside, Escape, or a choice made
    // in it. The owner clears its flag.
    signal dismissed()

    readonly property real arrowHeight: 7
    readonly property real arrowHalfWidth: 9
    readonly property real cornerRadius: 10
    // Where the arrow's tip sits, from the panel's left edge.
    property real arrowX: width / 2
    property real _placedLeft: 0

    padding: 0
    topPadding: arrowHeight
    // It holds the keyboard while open (Escape closes it) and, when the
    // keyboard opened it, hands the focus back to its control on closing.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: {
        if (shown)
            dismissed()
        if (FocusVisibility.keyboard && parent && parent.activeFocusOnTab)
            parent.forceActiveFocus(Qt.TabFocusReason)
    }

    // Placed on every opening: centred under the control when it fits, else
    // pushed inside the window, with the arrow still on the control.
    onAboutToShow: place()
    function place() {
        const owner = popover.parent
        const win = owner ? owner.Window.window : null
        if (!owner || !win)
            return
        const ownerLeft = owner.mapToItem(null, 0, 0).x
        const centre = ownerLeft + owner.width / 2
        const left = Math.max(8, Math.min(centre - width / 2, win.width - width - 8))
        x = left - ownerLeft
        y = owner.height + 2
        arrowX = centre - left
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing: Motion.easeOut }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120; easing: Motion.easeOut }
    }

    background: Item {
        SoftShadow {
            anchors.fill: body
            anchors.margins: -extent
            anchors.topMargin: -extent + 6
            anchors.bottomMargin: -extent - 6
            radius: 24
            cornerRadius: popover.cornerRadius
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.topMargin: popover.arrowHeight
        }
        // The panel and its arrow as one outline.
        Shape {
            anchors.fill: parent
            ShapePath {
                id: outline
                readonly property real w: popover.width
                readonly property real h: popover.height
                readonly property real a: popover.arrowHeight
                readonly property real r: popover.cornerRadius
                readonly property real tip: Math.max(r + popover.arrowHalfWidth,
                                                     Math.min(popover.arrowX, w - r - popover.arrowHalfWidth))
                fillColor: popover.fill
                strokeColor: Theme.oBorderHover
                strokeWidth: 1
                joinStyle: ShapePath.RoundJoin
                startX: r; startY: a
                PathLine { x: outline.tip - popover.arrowHalfWidth; y: outline.a }
                PathLine { x: outline.tip; y: 0.5 }
                PathLine { x: outline.tip + popover.arrowHalfWidth; y: outline.a }
                PathLine { x: outline.w - outline.r; y: outline.a }
                PathArc { x: outline.w; y: outline.a + outline.r; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: outline.w; y: outline.h - outline.r }
                PathArc { x: outline.w - outline.r; y: outline.h; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: outline.r; y: outline.h }
                PathArc { x: 0; y: outline.h - outline.r; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: 0; y: outline.a + outline.r }
                PathArc { x: outline.r; y: outline.a; radiusX: outline.r; radiusY: outline.r }
            }
        }
    }
}
