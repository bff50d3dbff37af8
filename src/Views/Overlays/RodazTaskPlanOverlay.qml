import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Orvel

// The task-plan panel's content: a header, the spoken request in quotes, one
// card per step of the run and the model at work. The panel moves when
// dragged by its background and resizes from its edges.
Item {
    id: root

    required property RodazTaskPlanController controller
    readonly property RodazTaskPlan plan: controller.taskPlan

    readonly property color purple: Theme.hex(0xDFF000)
    readonly property color green: Theme.hex(0x22C55E)
    readonly property color red: Theme.hex(0xEF4444)
    readonly property color yellow: Theme.hex(0xFACC15)
    readonly property color bg: Theme.hex(0x0F0F12)
    readonly property color cardBg: Qt.rgba(1, 1, 1, 0.04)
    readonly property color textPrimary: Theme.hex(0xFAFAFA)
    readonly property color textSecondary: Theme.hex(0xA1A1AA)
    readonly property color textDimmed: Theme.hex(0x52525B)

    // The shape the window keeps when the desktop has no compositor.
    readonly property rect maskRect: Qt.rect(0, 0, width, height)
    readonly property real maskRadius: 20

    // Drag the panel by its background.
    DragHandler {
        target: null
        onActiveChanged: if (active) root.Window.window.startSystemMove()
    }

    // Two shadows: an accent glow all around, black below.
    SoftShadow {
        anchors.fill: background
        anchors.margins: -extent
        color: Theme.opacity(root.purple, 0.15)
        radius: 30
        cornerRadius: 20
    }
    SoftShadow {
        anchors.fill: background
        anchors.margins: -extent
        anchors.topMargin: -extent + 8
        anchors.bottomMargin: -extent - 8
        color: Qt.rgba(0, 0, 0, 0.6)
        radius: 20
        cornerRadius: 20
    }

    Rectangle {
        id: background

        anchors.fill: parent
        radius: 20
        color: Theme.opacity(root.bg, 0.95)
    }

    // The outline, one point wide, lit from the top-left corner: the accent
    // at 0.3, fading through the accent at 0.08 to white at 0.04.
    Shape {
        anchors.fill: parent

        ShapePath {
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: root.height
                GradientStop { position: 0; color: Theme.opacity(root.purple, 0.3) }
                GradientStop { position: 0.5; color: Theme.opacity(root.purple, 0.08) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.04) }
            }
            PathSvg {
                path: root.roundedRect(0, 20) + " " + root.roundedRect(1, 19)
            }
        }
    }

    // An SVG rounded rectangle of the panel's size, inset by `d`.
    function roundedRect(d, r) {
        const x0 = d, y0 = d, x1 = width - d, y1 = height - d
        return "M " + (x0 + r) + " " + y0 + " L " + (x1 - r) + " " + y0
            + " A " + r + " " + r + " 0 0 1 " + x1 + " " + (y0 + r)
            + " L " + x1 + " " + (y1 - r)
            + " A " + r + " " + r + " 0 0 1 " + (x1 - r) + " " + y1
            + " L " + (x0 + r) + " " + y1
            + " A " + r + " " + r + " 0 0 1 " + x0 + " " + (y1 - r)
            + " L " + x0 + " " + (y0 + r)
            + " A " + r + " " + r + " 0 0 1 " + (x0 + r) + " " + y0 + " Z"
    }

    Column {
        id: content

        anchors.fill: parent
        spacing: 0

        // Header.
        Item {
            width: parent.width
            height: 20 + 32 + root.controller.headerBottomPadding

            Row {
                x: 20
                y: 20
                spacing: 10

                Rectangle {
                    width: 32
                    height: 32
                    radius: 8
                    color: Theme.opacity(root.purple, 0.15)

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "doc.text.fill"
                        size: 14
                        color: root.purple
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Task Execution Plan")
                    color: root.textPrimary
                    font.family: Theme.fontSystem
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
        }

        // The request.
        Item {
            visible: root.controller.showsIntent
            width: parent.width
            height: visible ? intent.implicitHeight + 14 : 0

            Text {
                id: intent

                x: 20
                width: parent.width - 40
                text: "\u201C" + root.plan.userIntent + "\u201D"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                color: root.textSecondary
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }

        // The steps.
        ScrollView {
            id: steps

            width: parent.width
            height: content.height - y - footer.height
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth

            Column {
                x: 16
                width: steps.width - 32
                spacing: 10
                bottomPadding: 12

                // Cards change in place as their steps do, so each one
                // animates to its new look.
                Repeater {
                    model: root.plan.stepModel

                    StepCard {
                        width: parent.width
                    }
                }
            }
        }

        // The model at work.
        Item {
            id: footer

            visible: root.controller.showsFooter
            width: parent.width
            height: visible ? model.implicitHeight + 18 : 0

            Text {
                id: model
                textFormat: Text.PlainText

                y: 4
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.plan.modelName
                color: root.textDimmed
                font.family: Theme.fontMono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
    }

    // Resize from the edges and corners, within the panel's limits.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 8, w: 6, h: -16, shape: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -6, y: 8, w: 6, h: -16, shape: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 8, y: 0, w: -16, h: 6, shape: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 8, y: -6, w: -16, h: 6, shape: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -10, y: -10, w: 10, h: 10, shape: Qt.SizeFDiagCursor }
        ]

        MouseArea {
            required property var modelData

            x: modelData.x < 0 ? root.width + modelData.x : modelData.x
            y: modelData.y < 0 ? root.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? root.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? root.height + modelData.h : modelData.h
            cursorShape: modelData.shape
            onPressed: root.Window.window.startSystemResize(modelData.edges)
        }
    }

    // One step: status icon, title and subtitle, coloured by its status.
    component StepCard: Rectangle {
        id: card

        required property string title
        required property string subtitle
        required property int status
        // The plan gives the status as its number: pending, in progress, completed, failed, skipped.
        readonly property string statusName: ["pending", "inProgress", "completed", "failed", "skipped"][status]
        readonly property bool inProgress: statusName === "inProgress"

        height: row.implicitHeight + 24
        radius: 12
        color: statusName === "inProgress" ? Theme.opacity(root.purple, 0.08)
             : statusName === "completed" ? root.cardBg
             : statusName === "skipped" ? Theme.opacity(root.yellow, 0.05)
             : statusName === "failed" ? Theme.opacity(root.red, 0.06)
             : Theme.opacity(root.cardBg, 0.5)
        border.width: inProgress ? 1 : 0.5
        border.color: statusName === "inProgress" ? Theme.opacity(root.purple, 0.3)
                    : statusName === "completed" ? Qt.rgba(1, 1, 1, 0.06)
                    : statusName === "skipped" ? Theme.opacity(root.yellow, 0.25)
                    : statusName === "failed" ? Theme.opacity(root.red, 0.3)
                    : Qt.rgba(1, 1, 1, 0.03)

        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }

        Row {
            id: row

            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Item {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter

                Rectangle {
                    visible: card.statusName === "pending"
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    radius: 9
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.opacity(root.textDimmed, 0.4)
                }
                // A small indeterminate progress indicator in the accent.
                Shape {
                    visible: card.inProgress
                    anchors.centerIn: parent
                    width: 16
                    height: 16

                    RotationAnimation on rotation {
                        running: card.inProgress
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                    }

                    ShapePath {
                        strokeWidth: 2
                        strokeColor: root.purple
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: 8
                            centerY: 8
                            radiusX: 7
                            radiusY: 7
                            startAngle: 0
                            sweepAngle: 270
                        }
                    }
                }
                SymbolIcon {
                    visible: card.statusName === "completed" || card.statusName === "failed"
                             || card.statusName === "skipped"
                    anchors.centerIn: parent
                    name: card.statusName === "failed" ? "xmark.circle.fill"
                        : card.statusName === "skipped" ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                    size: 18
                    color: card.statusName === "failed" ? root.red
                         : card.statusName === "skipped" ? root.yellow : root.green
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    text: card.title
                    color: card.statusName === "pending" ? root.textDimmed
                         : card.statusName === "failed" ? root.red : root.textPrimary
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: card.inProgress ? Font.Bold : Font.DemiBold
                }
                Text {
                    textFormat: Text.PlainText
                    text: card.subtitle
                    color: card.statusName === "pending" ? Theme.opacity(root.textDimmed, 0.6)
                         : card.statusName === "failed" ? Theme.opacity(root.red, 0.7)
                         : card.statusName === "completed" ? Theme.opacity(root.textSecondary, 0.7)
                         : card.statusName === "skipped" ? Theme.opacity(root.yellow, 0.8)
                         : root.textSecondary
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
    }
}
