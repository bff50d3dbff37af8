import QtQuick
import Orvel

// The working-mode switcher: Dictation, Rodaz (with a "Beta" badge) and LLM
// in one dark capsule, the selected one in its colour over a tinted capsule.
// A click emits activated(mode) with the mode's raw value; the caller writes
// the mode, and a change that follows a click slides the highlight with the
// top bar's spring. A change made elsewhere moves it at once. The pill is as
// wide as its content.
Item {
    id: pill

    // "dictation", "rodaz" or "command".
    property string appMode: "dictation"

    signal activated(string mode)

    readonly property var segments: Theme.modeSegments()
    readonly property int selectedIndex: {
        for (let i = 0; i < segments.length; ++i) {
            if (segments[i].mode === appMode)
                return i
        }
        return -1
    }
    readonly property Item selectedSegment: selectedIndex >= 0 && repeater.count > selectedIndex
                                            ? repeater.itemAt(selectedIndex) : null
    property bool _animating: false

    // The segment item of an option's index (for tests and pictures).
    function segmentAt(i) { return repeater.itemAt(i) }

    function choose(mode) {
        _animating = true
        settle.restart()
        activated(mode)
    }

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6

    Accessible.name: "recorder.modeTabs"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.opacity("white", 0.03)
        border.width: 1
        border.color: Theme.opacity("white", 0.08)
    }

    Rectangle {
        id: highlight
        objectName: "modePill"
        visible: pill.selectedSegment !== null
        x: pill.selectedSegment ? row.x + pill.selectedSegment.x : 0
        y: row.y
        width: pill.selectedSegment ? pill.selectedSegment.width : 0
        height: row.height
        radius: height / 2
        color: Theme.opacity(pill.selectedIndex >= 0 ? pill.segments[pill.selectedIndex].color : "transparent", 0.12)
        Behavior on x { enabled: pill._animating; SpringNumber { response: 0.35; dampingFraction: 0.75 } }
        Behavior on width { enabled: pill._animating; SpringNumber { response: 0.35; dampingFraction: 0.75 } }
        Behavior on color { enabled: pill._animating; SpringColor { response: 0.35; dampingFraction: 0.75 } }
    }

    Row {
        id: row
        x: 3
        y: 3

        Repeater {
            id: repeater
            model: pill.segments

            delegate: OrvelControl {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === pill.selectedIndex

                // One tab stop: the current mode; the arrows choose the neighbours.
                tabStop: selected || (pill.selectedIndex < 0 && index === 0)
                focusRadius: height / 2
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: selected
                groupMember: true
                onClicked: pill.choose(modelData.mode)
                readonly property color tint: selected ? modelData.color : Theme.oText4

                width: content.implicitWidth + 28
                height: content.implicitHeight + 14

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 5

                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: segment.modelData.icon
                        size: 10
                        color: segment.tint
                        Behavior on color { enabled: pill._animating; SpringColor { response: 0.35; dampingFraction: 0.75 } }
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        color: segment.tint
                        font.family: Theme.fontRounded
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        Behavior on color { enabled: pill._animating; SpringColor { response: 0.35; dampingFraction: 0.75 } }
                    }

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: segment.modelData.badge !== ""
                        width: badgeText.implicitWidth + 8
                        height: badgeText.implicitHeight + 3
                        radius: height / 2
                        color: Theme.opacity(segment.selected ? segment.modelData.color : "white", 0.12)

                        Text {
                            id: badgeText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: qsTr(segment.modelData.badge)
                            color: segment.tint
                            font.family: Theme.fontRounded
                            font.pixelSize: 8
                            font.weight: Font.Black
                        }
                    }
                }

                TapHandler {
                    onTapped: segment.activate()
                }
            }
        }
    }

    Timer {
        id: settle
        interval: Motion.springDuration(0.35, 0.75)
        onTriggered: pill._animating = false
    }
}
