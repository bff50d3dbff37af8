import QtQuick
import QtQuick.Controls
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

    Rectangle {
        id: background

        anchors.fill: parent
        radius: 20
        color: Theme.opacity(root.bg, 0.95)
        border.width: 1
        border.color: Theme.opacity(root.purple, 0.2)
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

                Repeater {
                    model: root.plan.steps

                    StepCard {
                        required property var modelData
                        width: parent.width
                        step: modelData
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

        property var step
        // The plan gives the status as its number: pending, in progress, completed, failed.
        readonly property string status: ["pending", "inProgress", "completed", "failed"][step ? step.status : 0]
        readonly property bool inProgress: status === "inProgress"

        height: row.implicitHeight + 24
        radius: 12
        color: status === "inProgress" ? Theme.opacity(root.purple, 0.08)
             : status === "completed" ? root.cardBg
             : status === "failed" ? Theme.opacity(root.red, 0.06)
             : Theme.opacity(root.cardBg, 0.5)
        border.width: inProgress ? 1 : 0.5
        border.color: status === "inProgress" ? Theme.opacity(root.purple, 0.3)
                    : status === "completed" ? Qt.rgba(1, 1, 1, 0.06)
                    : status === "failed" ? Theme.opacity(root.red, 0.3)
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
                    visible: card.status === "pending"
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    radius: 9
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.opacity(root.textDimmed, 0.4)
                }
                BusyIndicator {
                    visible: card.inProgress
                    running: visible
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    palette.dark: root.purple
                }
                SymbolIcon {
                    visible: card.status === "completed" || card.status === "failed"
                    anchors.centerIn: parent
                    name: card.status === "failed" ? "xmark.circle.fill" : "checkmark.circle.fill"
                    size: 18
                    color: card.status === "failed" ? root.red : root.green
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    text: card.step ? card.step.title : ""
                    color: card.status === "pending" ? root.textDimmed
                         : card.status === "failed" ? root.red : root.textPrimary
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: card.inProgress ? Font.Bold : Font.DemiBold
                }
                Text {
                    text: card.step ? card.step.subtitle : ""
                    color: card.status === "pending" ? Theme.opacity(root.textDimmed, 0.6)
                         : card.status === "failed" ? Theme.opacity(root.red, 0.7)
                         : card.status === "completed" ? Theme.opacity(root.textSecondary, 0.7)
                         : root.textSecondary
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
    }
}
