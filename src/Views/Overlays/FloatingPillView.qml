import QtQuick
import QtQuick.Shapes
import Orvel

// The content of the pill window: nothing while idle, the result bubble for a
// finished dictation, else a dark capsule with a turning border in the
// state's colour, an indicator, a title over a subtitle and an accessory on
// the right. Everything it shows comes from the controller.
Item {
    id: root

    required property FloatingPillController controller

    // The shape the window keeps when the desktop has no compositor.
    readonly property rect maskRect: controller.showsBubble
        ? Qt.rect(20, 20, width - 40, height - 40)
        : Qt.rect(capsule.x, capsule.y, capsule.width, capsule.height)
    readonly property real maskRadius: controller.showsBubble ? 18 : capsule.height / 2

    readonly property bool showsCapsule: controller.stateKind !== "idle" && !controller.showsBubble

    // Shared by the recording dot and the busy dots; keeps running from the
    // capsule's first display on.
    property real pulse: 0
    property real borderRotation: 0

    SequentialAnimation on pulse {
        running: root.showsCapsule
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1000; easing.type: Easing.InOutQuad }
    }
    NumberAnimation on borderRotation {
        running: root.showsCapsule
        from: 0
        to: 360
        duration: 3000
        loops: Animation.Infinite
    }

    // The capsule: 30 points of margin, as tall as its content plus 24.
    Item {
        id: capsule

        visible: root.showsCapsule
        x: 30
        width: root.width - 60
        height: Math.max(28, titles.implicitHeight) + 24
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.opacity(root.controller.glowColor, 0.15)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.85)
        }

        CapsuleBorder {
            anchors.fill: parent
            color: root.controller.glowColor
            angle: root.borderRotation
        }

        Row {
            id: row

            x: 18
            width: parent.width - 36
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            // The indicator, centred in a 28 x 28 slot.
            Item {
                width: 28
                height: 28
                anchors.verticalCenter: parent.verticalCenter

                Loader {
                    anchors.centerIn: parent
                    sourceComponent: root.controller.indicator === "dot" ? recordingDot
                        : root.controller.indicator === "spinner" ? spinner
                        : root.controller.indicator === "symbol" ? stateSymbol : null
                }
            }

            Column {
                id: titles

                // What the pill says, for screen readers: the state in its
                // name, the detail beside it.
                Accessible.role: Accessible.StatusBar
                Accessible.name: root.controller.title
                Accessible.description: root.controller.subtitle

                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 28 - 24 - accessory.width
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    text: root.controller.title
                    color: root.controller.titleColor
                    font.family: Theme.fontSystem
                    font.pixelSize: 14
                    font.weight: Font.ExtraBold
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.controller.subtitle
                    color: Qt.rgba(1, 1, 1, 0.65)
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }

            Row {
                id: accessory

                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Rectangle {
                    visible: root.controller.accessory === "time" || root.controller.accessory === "attempt"
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 16
                    height: badgeText.implicitHeight + 8
                    radius: height / 2
                    color: Theme.opacity(root.controller.glowColor, 0.12)

                    Text {
                        id: badgeText
                        textFormat: Text.PlainText

                        anchors.centerIn: parent
                        text: root.controller.accessoryText
                        color: root.controller.accessoryColor
                        font.family: Theme.fontMono
                        font.pixelSize: 11
                        font.weight: Font.Bold
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    visible: root.controller.accessory === "snippet"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.accessoryText
                    color: root.controller.accessoryColor
                    font.family: Theme.fontSystem
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    maximumLineCount: 1
                }

                // Busy dots: the outer two bob, 0.3 s apart; the middle one rests low.
                Row {
                    visible: root.controller.accessory === "dots"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    spacing: 3

                    Repeater {
                        model: 3

                        Rectangle {
                            id: dot

                            required property int index
                            property real lift: 0

                            width: 4
                            height: 4
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.4)
                            y: 2 - (index % 2 === 0 ? 4 * lift : 0)

                            SequentialAnimation on lift {
                                running: root.showsCapsule && root.controller.accessory === "dots"
                                loops: Animation.Infinite
                                PauseAnimation { duration: 150 * dot.index }
                                SequentialAnimation {
                                    loops: Animation.Infinite
                                    NumberAnimation { from: 0; to: 1; duration: 500; easing.type: Easing.InOutQuad }
                                    NumberAnimation { from: 1; to: 0; duration: 500; easing.type: Easing.InOutQuad }
                                }
                            }
                        }
                    }
                }

                // The stop button, shown only where the window takes clicks.
                Rectangle {
                    objectName: "stopButton"
                    visible: root.controller.showsStopButton
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Stop")
                    Accessible.onPressAction: root.controller.stop()
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 13
                    color: Qt.rgba(1, 1, 1, 0.15)
                    border.width: 0.5
                    border.color: Qt.rgba(1, 1, 1, 0.2)

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "stop.fill"
                        size: 9
                        color: Qt.rgba(1, 1, 1, 0.85)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.controller.stop()
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.controller.showsBubble
        sourceComponent: DoneBubble {
            controller: root.controller
        }
    }

    Component {
        id: recordingDot

        Item {
            width: 28
            height: 28

            Rectangle {
                anchors.centerIn: parent
                width: 24
                height: 24
                radius: 12
                color: "transparent"
                border.width: 1.5
                border.color: Theme.opacity(root.controller.glowColor, 0.4 * (1 - root.pulse))
                scale: 1 + 0.6 * root.pulse
            }
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: root.controller.glowColor
            }
        }
    }

    Component {
        id: spinner

        SpinnerRing {
            width: 22
            height: 22
            color: root.controller.glowColor
        }
    }

    Component {
        id: stateSymbol

        SymbolIcon {
            name: root.controller.indicatorSymbol
            size: root.controller.indicatorSymbolSize
            color: root.controller.glowColor
        }
    }

    // The busy indicator: 70 % of a circle whose colour fades in from its
    // tail to its head, turning clockwise once every 0.8 s.
    component SpinnerRing: Item {
        id: ring

        property color color
        property real rotationAngle: 0

        readonly property int segments: 28

        NumberAnimation on rotationAngle {
            from: 0
            to: 360
            duration: 800
            loops: Animation.Infinite
        }

        Item {
            anchors.fill: parent
            rotation: ring.rotationAngle

            Repeater {
                model: ring.segments

                Shape {
                    required property int index

                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: 2.5
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        // Along the arc the colour grows from 0 to 70 %.
                        strokeColor: Theme.opacity(ring.color, 0.7 * (index + 1) / ring.segments)
                        PathAngleArc {
                            centerX: ring.width / 2
                            centerY: ring.height / 2
                            radiusX: (ring.width - 2.5) / 2
                            radiusY: (ring.height - 2.5) / 2
                            startAngle: 252 * index / ring.segments
                            sweepAngle: 252 / ring.segments + 0.5
                        }
                    }
                }
            }
            // The rounded head.
            Rectangle {
                readonly property real a: 252 * Math.PI / 180
                width: 2.5
                height: 2.5
                radius: 1.25
                color: Theme.opacity(ring.color, 0.7)
                x: ring.width / 2 + Math.cos(a) * (ring.width - 2.5) / 2 - 1.25
                y: ring.height / 2 + Math.sin(a) * (ring.height - 2.5) / 2 - 1.25
            }
        }
    }

    // The result card: "Done", a Copy button and the text, 520 wide inside
    // 20 points of margin; a failure's card wears red with a warning sign and
    // its own heading. The pointer anywhere on it holds back its hide.
    component DoneBubble: Item {
        id: bubble

        required property FloatingPillController controller
        property bool copied: false
        readonly property color accent: controller.bubbleIsFailure ? Theme.oRed : Theme.hex(0x22C55E)

        function copyResult() {
            controller.copyText(controller.doneText)
            copied = true
        }

        // Screen readers announce the result as the card shows.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: controller.bubbleHeading + ": " + controller.doneText

        HoverHandler {
            onHoveredChanged: bubble.controller.isHoveringDone = hovered
        }

        // Black at 50 %, 14 points of blur, 6 points down.
        SoftShadow {
            anchors.fill: card
            anchors.margins: -extent
            anchors.topMargin: -extent + 6
            anchors.bottomMargin: -extent - 6
            color: Qt.rgba(0, 0, 0, 0.5)
            radius: 14
            cornerRadius: card.radius
        }

        Rectangle {
            id: card

            x: 20
            y: 20
            width: 520
            height: parent.height - 40
            radius: 18
            color: Qt.rgba(0, 0, 0, 0.92)
            border.width: 1.5
            border.color: Theme.opacity(bubble.accent, 0.45)

            Column {
                x: 18
                y: 14
                width: 484
                spacing: 10

                Item {
                    width: parent.width
                    height: 24

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: bubble.controller.bubbleIsFailure ? "exclamationmark.triangle.fill"
                                                                    : "checkmark.circle.fill"
                            size: 16
                            color: bubble.accent
                        }
                        Text {
                            objectName: "bubbleHeading"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: bubble.controller.bubbleHeading
                            color: bubble.accent
                            font.family: Theme.fontSystem
                            font.pixelSize: 14
                            font.weight: Font.ExtraBold
                        }
                    }

                    Rectangle {
                        objectName: "copyButton"
                        Accessible.role: Accessible.Button
                        Accessible.name: bubble.copied ? qsTr("Copied") : qsTr("Copy")
                        Accessible.onPressAction: bubble.copyResult()
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: copyLabel.implicitWidth + 20
                        height: 24
                        radius: 12
                        color: Qt.rgba(1, 1, 1, 0.1)

                        Row {
                            id: copyLabel

                            anchors.centerIn: parent
                            spacing: 5

                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: bubble.copied ? "checkmark" : "doc.on.doc"
                                size: 12
                                color: Qt.rgba(1, 1, 1, bubble.copied ? 0.6 : 0.9)
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: bubble.copied ? qsTr("Copied") : qsTr("Copy")
                                color: Qt.rgba(1, 1, 1, bubble.copied ? 0.6 : 0.9)
                                font.family: Theme.fontSystem
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: bubble.copyResult()
                        }
                    }
                }

                Text {
                    objectName: "doneText"
                    width: parent.width
                    text: bubble.controller.doneText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 12
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
        }
    }
}
