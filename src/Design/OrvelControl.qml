import QtQuick
import Orvel

// The base of every control that acts when chosen. It takes the keyboard
// focus on Tab (while enabled and a tab stop), acts on Space and Return as on
// a click, tells screen readers what it is (a button unless the control says
// otherwise; the control names itself), scrolls its page to show itself when
// focused, and draws the focus ring when the keyboard put the focus on it.
//
// Members of a group of choices (segments, tiles, rows of a list, a grid)
// are tab stops only while chosen (the caller says which), and the arrow keys
// move the focus to the neighbouring member in their direction and choose it;
// the arrows stop at the group's edges and never leave it.
Rectangle {
    id: control

    // False greys the control out: no clicks, no keys, no tab stop.
    property bool isEnabled: true
    // Whether Tab stops here; a group keeps only its current member.
    property bool tabStop: true
    // Whether Space acts too (Return always does).
    property bool actsOnSpace: true
    // A member of a group of choices: the arrows move among its siblings.
    property bool groupMember: false
    // Filled with the accent colour: the focus ring is drawn light.
    property bool accentFilled: false
    // The rounding the focus ring follows.
    property alias focusRadius: ring.controlRadius
    readonly property alias focusRing: ring

    signal clicked()

    // Acts as a click does (Space, Return, a screen reader's press).
    function activate() {
        if (isEnabled)
            clicked()
    }

    // An arrow key in a group: the neighbour takes the focus and is chosen.
    function moveInGroup(dx, dy) {
        const to = FocusVisibility.neighbour(control, dx, dy)
        if (to) {
            to.forceActiveFocus(Qt.TabFocusReason)
            to.activate()
        }
    }

    // Transparent unless the control fills itself (many are a rounded box).
    color: "transparent"
    activeFocusOnTab: isEnabled && tabStop

    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: control.activate()

    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat && control.actsOnSpace)
            control.activate()
    }
    Keys.onReturnPressed: (event) => {
        if (!event.isAutoRepeat)
            control.activate()
    }
    Keys.onEnterPressed: (event) => {
        if (!event.isAutoRepeat)
            control.activate()
    }

    Keys.onLeftPressed: (event) => { event.accepted = groupMember; if (groupMember) moveInGroup(-1, 0) }
    Keys.onRightPressed: (event) => { event.accepted = groupMember; if (groupMember) moveInGroup(1, 0) }
    Keys.onUpPressed: (event) => { event.accepted = groupMember; if (groupMember) moveInGroup(0, -1) }
    Keys.onDownPressed: (event) => { event.accepted = groupMember; if (groupMember) moveInGroup(0, 1) }

    // Inside a modal card Tab goes round the card's own stops.
    Keys.onTabPressed: (event) => event.accepted = FocusVisibility.tabWithinFence(control, true)
    Keys.onBacktabPressed: (event) => event.accepted = FocusVisibility.tabWithinFence(control, false)

    onActiveFocusChanged: if (activeFocus) FocusVisibility.reveal(control)

    FocusRing {
        id: ring
        target: control
        controlRadius: control.radius > 0 ? control.radius : 8
        onAccent: control.accentFilled
    }
}
