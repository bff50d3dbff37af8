import QtQuick
import Orvel

// A row of text segments in one glass capsule with a lighter capsule behind
// the selected one. A click emits activated(option); the caller assigns its
// selection, and a change that follows a click slides the capsule with a
// spring. A change made elsewhere moves it at once, and a selection that
// matches no option shows no capsule.
Item {
    id: group

    property var options: []
    property var selection
    // The label of an option: its text form unless the caller says otherwise.
    property var labelFor: function (option) { return String(option) }

    signal activated(var option)

    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i] === selection)
                return i
        }
        return -1
    }
    readonly property Item selectedSegment: selectedIndex >= 0 && segments.count > selectedIndex
                                            ? segments.itemAt(selectedIndex) : null
    property bool _animating: false

    // The segment item of an option's index (for tests and pictures).
    function segmentAt(i) { return segments.itemAt(i) }

    function choose(option) {
        _animating = true
        settle.restart()
        activated(option)
    }

    implicitWidth: row.implicitWidth + 6
    implicitHeight: Math.max(row.implicitHeight, 0) + 6

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.oBgGlass
        border.width: 1
        border.color: Theme.oBorder
    }

    Rectangle {
        id: capsule
        objectName: "activePill"
        visible: group.selectedSegment !== null
        x: group.selectedSegment ? row.x + group.selectedSegment.x : 0
        y: row.y
        width: group.selectedSegment ? group.selectedSegment.width : 0
        height: row.height
        radius: height / 2
        color: Theme.opacity("white", 0.08)
        Behavior on x { enabled: group._animating; SpringNumber { response: 0.3; dampingFraction: 0.75 } }
        Behavior on width { enabled: group._animating; SpringNumber { response: 0.3; dampingFraction: 0.75 } }
    }

    Row {
        id: row
        x: 3
        y: 3

        Repeater {
            id: segments
            model: group.options

            delegate: OrvelControl {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === group.selectedIndex

                // One tab stop for the group: the selected segment (the first
                // without a selection); the arrows choose the neighbours.
                tabStop: selected || (group.selectedIndex < 0 && index === 0)
                focusRadius: height / 2
                Accessible.role: Accessible.RadioButton
                Accessible.name: label.text
                Accessible.checkable: true
                Accessible.checked: selected
                groupMember: true
                onClicked: group.choose(segment.modelData)

                width: label.implicitWidth + 32
                height: label.implicitHeight + 12

                Text {
                    id: label
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: group.labelFor(segment.modelData)
                    color: segment.selected ? Theme.oText1 : Theme.oText3
                    font.family: Theme.fontRounded
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.01 * 12.5
                    Behavior on color { enabled: group._animating; SpringColor { response: 0.3; dampingFraction: 0.75 } }
                }

                TapHandler {
                    onTapped: segment.activate()
                }
            }
        }
    }

    Timer {
        id: settle
        interval: Motion.springDuration(0.3, 0.75)
        onTriggered: group._animating = false
    }
}
