import QtQuick
import QtQuick.Shapes

// A rounded rectangle drawn with a dashed 1 pt line (6 on, 4 off).
Shape {
    id: outline

    property real radius: 0
    property color color: "white"

    readonly property real r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeColor: outline.color
        strokeWidth: 1
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [6, 4]
        startX: outline.r + 0.5
        startY: 0.5
        PathLine { x: outline.width - outline.r - 0.5; y: 0.5 }
        PathArc { x: outline.width - 0.5; y: outline.r + 0.5; radiusX: outline.r; radiusY: outline.r }
        PathLine { x: outline.width - 0.5; y: outline.height - outline.r - 0.5 }
        PathArc { x: outline.width - outline.r - 0.5; y: outline.height - 0.5; radiusX: outline.r; radiusY: outline.r }
        PathLine { x: outline.r + 0.5; y: outline.height - 0.5 }
        PathArc { x: 0.5; y: outline.height - outline.r - 0.5; radiusX: outline.r; radiusY: outline.r }
        PathLine { x: 0.5; y: outline.r + 0.5 }
        PathArc { x: outline.r + 0.5; y: 0.5; radiusX: outline.r; radiusY: outline.r }
    }
}
