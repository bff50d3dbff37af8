import QtQuick
import QtQuick.Shapes

// A rounded-rectangle outline, solid or dashed (6 on, 4 off).
Shape {
    id: border

    property real radius: 16
    property bool dashed: false
    property real lineWidth: 1
    property color strokeColor: "white"

    readonly property real inset: lineWidth / 2
    readonly property real r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeColor: border.strokeColor
        strokeWidth: border.lineWidth
        fillColor: "transparent"
        strokeStyle: border.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: [6 / border.lineWidth, 4 / border.lineWidth]
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10

        startX: border.inset + border.r
        startY: border.inset
        PathLine { x: border.width - border.inset - border.r; y: border.inset }
        PathArc { x: border.width - border.inset; y: border.inset + border.r; radiusX: border.r; radiusY: border.r }
        PathLine { x: border.width - border.inset; y: border.height - border.inset - border.r }
        PathArc { x: border.width - border.inset - border.r; y: border.height - border.inset; radiusX: border.r; radiusY: border.r }
        PathLine { x: border.inset + border.r; y: border.height - border.inset }
        PathArc { x: border.inset; y: border.height - border.inset - border.r; radiusX: border.r; radiusY: border.r }
        PathLine { x: border.inset; y: border.inset + border.r }
        PathArc { x: border.inset + border.r; y: border.inset; radiusX: border.r; radiusY: border.r }
    }
}
