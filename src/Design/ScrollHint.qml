import QtQuick
import Orvel

// Shows that a Flickable holds more than it shows: at each edge with content
// beyond it, the content fades into the page colour, and a thin indicator
// tells where the view stands. Lay it over the Flickable (same geometry); it
// takes no input. Vertical by default; `horizontal` for a row.
Item {
    id: hint

    property Flickable flickable
    property bool horizontal: false
    // The colour the content fades into: the page behind it.
    property color fadeColor: Theme.oBg
    property real fadeSize: 28

    readonly property real contentExtent: !flickable ? 0 : horizontal ? flickable.contentWidth : flickable.contentHeight
    readonly property real viewExtent: !flickable ? 0 : horizontal ? flickable.width : flickable.height
    readonly property real position: !flickable ? 0 : horizontal ? flickable.contentX : flickable.contentY
    readonly property bool scrolls: contentExtent > viewExtent + 1
    readonly property bool moreBefore: scrolls && position > 1
    readonly property bool moreAfter: scrolls && position + viewExtent < contentExtent - 1

    enabled: false

    // The fades at both ends.
    Rectangle {
        id: before
        width: hint.horizontal ? hint.fadeSize : hint.width
        height: hint.horizontal ? hint.height : hint.fadeSize
        opacity: hint.moreBefore ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing: Motion.easeOut } }
        gradient: Gradient {
            orientation: hint.horizontal ? Gradient.Horizontal : Gradient.Vertical
            GradientStop { position: 0; color: hint.fadeColor }
            GradientStop { position: 1; color: Theme.opacity(hint.fadeColor, 0) }
        }
    }
    Rectangle {
        x: hint.horizontal ? hint.width - width : 0
        y: hint.horizontal ? 0 : hint.height - height
        width: before.width
        height: before.height
        opacity: hint.moreAfter ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing: Motion.easeOut } }
        gradient: Gradient {
            orientation: hint.horizontal ? Gradient.Horizontal : Gradient.Vertical
            GradientStop { position: 0; color: Theme.opacity(hint.fadeColor, 0) }
            GradientStop { position: 1; color: hint.fadeColor }
        }
    }

    // The indicator: a short capsule along the trailing (or bottom) edge.
    Rectangle {
        objectName: "scrollIndicator"
        readonly property real track: (hint.horizontal ? hint.width : hint.height) - 8
        readonly property real length: hint.scrolls ? Math.max(24, track * hint.viewExtent / hint.contentExtent) : 0
        readonly property real offset: hint.scrolls
            ? (track - length) * Math.max(0, Math.min(1, hint.position / (hint.contentExtent - hint.viewExtent))) : 0
        visible: hint.scrolls
        x: hint.horizontal ? 4 + offset : hint.width - width - 3
        y: hint.horizontal ? hint.height - height - 1 : 4 + offset
        width: hint.horizontal ? length : 3
        height: hint.horizontal ? 3 : length
        radius: 1.5
        color: Theme.oBorderHover
        opacity: hint.flickable && hint.flickable.moving ? 1 : 0.7
    }
}
