import QtQuick
import QtQuick.Controls
import Orvel

// The card on which the user reads a Rodaz script before it runs: the
// command that asked for it, the model's explanation, the script's kind, the
// script itself and, when the safety check matches, a red warning. "Execute"
// approves and "Cancel" refuses; the card decides nothing itself.
Item {
    id: card

    // The script's rows (ScriptLineModel).
    property ScriptLineModel lines
    property string explanation
    property string scriptTypeIcon
    property string scriptTypeLabel
    property string userCommand
    property string safetyWarning

    signal approve
    signal deny

    readonly property color accent: Theme.hex(0xDFF000)

    implicitWidth: 420
    implicitHeight: stack.implicitHeight
    width: implicitWidth
    height: implicitHeight

    // Two shadows: black at 50 % (40 points of blur, 10 points down), then a
    // faint accent glow (30 points) all around.
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: -extent + 10
        anchors.bottomMargin: -extent - 10
        color: Qt.rgba(0, 0, 0, 0.5)
        radius: 40
        cornerRadius: 20
    }
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        color: Theme.opacity(card.accent, 0.1)
        radius: 30
        cornerRadius: 20
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.oBgRaised
        border.width: 1
        border.color: Theme.opacity(card.accent, 0.2)
    }

    Column {
        id: stack

        width: parent.width
        spacing: 0

        Item { width: 1; height: 24 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: Theme.opacity(card.accent, 0.12)

            SymbolIcon {
                anchors.centerIn: parent
                name: "wand.and.stars"
                size: 24
                color: card.accent
            }
        }

        Item { width: 1; height: 14 }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Execute Script?")
            color: Theme.oText1
            font.family: Theme.fontSystem
            font.pixelSize: 17
            font.weight: Font.Bold
        }

        Item { width: 1; height: 6 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "mic.fill"
                size: 10
                color: Theme.oText4
            }
            Text {
                objectName: "userCommand"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, card.width - 60)
                text: qsTr("\"%1\"").arg(card.userCommand)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.oText3
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                font.italic: true
            }
        }

        Item { width: 1; height: 12 }
        Text {
            x: 20
            width: parent.width - 40
            text: card.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeightMode: Text.FixedHeight
            lineHeight: fontMetrics.height + 3
            color: Theme.oText2
            font.family: Theme.fontSystem
            font.pixelSize: 13
            font.weight: Font.Medium

            FontMetrics {
                id: fontMetrics
                font.family: Theme.fontSystem
                font.pixelSize: 13
            }
        }

        Item { width: 1; height: 12 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: badge.implicitWidth + 20
            height: badge.implicitHeight + 8
            radius: height / 2
            color: Theme.opacity(card.accent, 0.1)

            Row {
                id: badge

                anchors.centerIn: parent
                spacing: 6

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.scriptTypeIcon
                    size: 10
                    color: card.accent
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "badgeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.scriptTypeLabel
                    color: card.accent
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }

        Item { width: 1; height: 14 }
        // The script, all of it, scrolling inside a box of at most 180
        // points. Only the rows in view are laid out, so a script of
        // megabytes opens at once. A drag selects over any rows; with the
        // box focused, the arrows, Page Up/Down and Home/End scroll, Ctrl+A
        // selects all and Ctrl+C copies the selection (the whole script when
        // nothing is selected).
        Item {
            id: scriptArea

            x: 20
            width: parent.width - 40
            height: scriptBox.height

            Rectangle {
                id: scriptBox

                objectName: "scriptBox"
                width: parent.width
                // A long script that is still being split fills the box.
                height: card.lines && !card.lines.ready ? 180
                        : Math.min(180, scriptList.contentHeight + 2 * scriptText.inset)
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.3)
                border.width: 1
                border.color: Theme.oBorder
                clip: true

                ListView {
                    id: scriptList

                    objectName: "scriptList"
                    anchors.fill: parent
                    // 12 points inside the box's outline.
                    topMargin: scriptText.inset + 1
                    bottomMargin: scriptText.inset - 1
                    leftMargin: scriptText.inset + 1
                    rightMargin: scriptText.inset - 1
                    model: card.lines
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    reuseItems: true
                    activeFocusOnTab: true

                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Script")
                    Accessible.readOnly: true
                    Accessible.multiLine: true
                    Accessible.focusable: true
                    Accessible.focused: activeFocus

                    readonly property real rowHeight: scriptMetrics.height
                    readonly property bool scrolls: contentHeight > height - topMargin - bottomMargin + 1

                    // How many characters fit in a row.
                    Binding {
                        target: card.lines
                        property: "columns"
                        value: Math.max(8, Math.floor((scriptList.width - 2 * scriptText.inset)
                                                      / scriptMetrics.advanceWidth("M")))
                        when: card.lines !== null && scriptList.width > 2 * scriptText.inset
                    }

                    ScrollBar.vertical: ScrollBar {
                        id: scriptScroll
                        objectName: "scriptScrollBar"
                        policy: scriptList.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    delegate: TextEdit {
                        required text
                        required property int selectedFrom
                        required property int selectedTo

                        // Selecting tells of a changed text before the
                        // selection is set: one call at a time.
                        property bool selecting: false
                        function showSelection() {
                            if (selecting)
                                return
                            selecting = true
                            if (selectedFrom >= 0)
                                select(selectedFrom, selectedTo)
                            else
                                deselect()
                            selecting = false
                        }

                        width: ListView.view.width - 2 * scriptText.inset
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: false
                        activeFocusOnPress: false
                        persistentSelection: true
                        wrapMode: TextEdit.WrapAnywhere
                        tabStopDistance: scriptMetrics.advanceWidth("M") * (card.lines ? card.lines.tabColumns : 4)
                        color: Theme.oText2
                        selectionColor: Theme.opacity(card.accent, 0.35)
                        selectedTextColor: Theme.oText1
                        font: scriptMetrics.font
                        onSelectedFromChanged: showSelection()
                        onSelectedToChanged: showSelection()
                        onTextChanged: showSelection()
                        Component.onCompleted: showSelection()
                    }

                    // Scrolls by `delta` points within the script.
                    function scrollBy(delta) {
                        const top = originY - topMargin
                        const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                        contentY = Math.max(top, Math.min(bottom, contentY + delta))
                    }

                    // The row and column under a point of the list.
                    function hit(x, y) {
                        const count = scriptList.count
                        if (count === 0)
                            return { row: 0, column: 0 }
                        // Every row starts at the left edge of the content.
                        const cx = 0
                        const cy = y + contentY
                        let row = indexAt(cx, cy)
                        if (row < 0) {
                            const first = itemAtIndex(0)
                            if (cy < (first ? first.y : originY))
                                return { row: 0, column: 0 }
                            row = indexAt(cx, Math.min(cy, originY + contentHeight - 1))
                            if (row < 0)
                                return { row: count, column: 0 }
                        }
                        const item = itemAtIndex(row)
                        if (!item)
                            return { row: row, column: 0 }
                        const p = item.mapFromItem(scriptList, x, y)
                        return { row: row, column: item.positionAt(p.x, Math.max(0, Math.min(p.y, item.height - 1))) }
                    }

                    Keys.onPressed: (event) => {
                        if (!card.lines)
                            return
                        if (event.matches(StandardKey.Copy)) {
                            card.lines.copy()
                        } else if (event.matches(StandardKey.SelectAll)) {
                            card.lines.selectAll()
                        } else if (event.key === Qt.Key_Up) {
                            scrollBy(-rowHeight)
                        } else if (event.key === Qt.Key_Down) {
                            scrollBy(rowHeight)
                        } else if (event.key === Qt.Key_PageUp) {
                            scrollBy(-(height - 2 * scriptText.inset))
                        } else if (event.key === Qt.Key_PageDown) {
                            scrollBy(height - 2 * scriptText.inset)
                        } else if (event.key === Qt.Key_Home) {
                            positionViewAtBeginning()
                            scrollBy(-contentHeight)
                        } else if (event.key === Qt.Key_End) {
                            // The last rows are laid out first, then the
                            // box's inset below them shows.
                            positionViewAtEnd()
                            scrollBy(height)
                        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                            event.accepted = FocusVisibility.tabWithinFence(scriptList, event.key === Qt.Key_Tab)
                            return
                        } else {
                            event.accepted = false
                            return
                        }
                        event.accepted = true
                    }

                }

                // Selecting with the pointer; the wheel goes on to the list.
                MouseArea {
                    id: selecting

                    property int anchorRow: 0
                    property int anchorColumn: 0
                    // Scrolls while the pointer is held above or below the list.
                    property real outside: 0

                    // The scroll bar stays free for the pointer.
                    anchors.fill: scriptList
                    anchors.rightMargin: scriptList.scrolls ? scriptScroll.width : 0
                    cursorShape: Qt.IBeamCursor
                    preventStealing: true

                    function extend(x, y) {
                        const at = scriptList.hit(x, y)
                        card.lines.select(anchorRow, anchorColumn, at.row, at.column)
                    }

                    onPressed: (mouse) => {
                        scriptList.forceActiveFocus(Qt.MouseFocusReason)
                        if (!card.lines)
                            return
                        const at = scriptList.hit(mouse.x, mouse.y)
                        anchorRow = at.row
                        anchorColumn = at.column
                        card.lines.clearSelection()
                    }
                    onPositionChanged: (mouse) => {
                        if (!pressed || !card.lines)
                            return
                        outside = mouse.y < 0 ? mouse.y : mouse.y > height ? mouse.y - height : 0
                        extend(mouse.x, mouse.y)
                    }
                    onReleased: outside = 0
                    onCanceled: outside = 0

                    Timer {
                        interval: 30
                        repeat: true
                        running: selecting.pressed && selecting.outside !== 0
                        onTriggered: {
                            scriptList.scrollBy(Math.max(-40, Math.min(40, selecting.outside)))
                            selecting.extend(selecting.mouseX, selecting.mouseY)
                        }
                    }
                }
            }

            FocusRing {
                target: scriptList
                controlRadius: 10
            }

            // The inset of the script inside its box, and its font.
            QtObject {
                id: scriptText
                readonly property real inset: 12
            }
            FontMetrics {
                id: scriptMetrics
                font.family: Theme.fontMono
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }

        // The safety warning, only when the check matched.
        Item {
            visible: card.safetyWarning.length > 0
            width: parent.width
            height: visible ? warning.height + 10 : 0

            Rectangle {
                id: warning

                objectName: "safetyWarning"
                x: 20
                y: 10
                width: parent.width - 40
                height: warningRow.implicitHeight + 16
                radius: 8
                color: Theme.opacity(Theme.oRed, 0.08)

                Row {
                    id: warningRow

                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle.fill"
                        size: 11
                        color: Theme.oRed
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: warning.width - 28 - 17
                        text: card.safetyWarning
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.oRed
                        font.family: Theme.fontSystem
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
            }
        }

        Item { width: 1; height: 16 }
        Row {
            x: 20
            width: parent.width - 40
            spacing: 10

            // Cancel: only its colours change under the pointer.
            // Both take Tab and act on Return only, so a stray Space answers
            // nothing; Return on "Execute" counts once the card is armed.
            OrvelControl {
                id: cancel

                objectName: "cancelButton"
                width: (parent.width - 10) / 2
                height: cancelLabel.implicitHeight + 22
                focusRadius: 10
                actsOnSpace: false
                Accessible.name: qsTr("Cancel")
                onClicked: card.deny()

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: cancelHover.hovered ? Theme.oBgGlassStrong : Theme.oBgGlass
                    border.width: 1
                    border.color: cancelHover.hovered ? Theme.oBorderHover : Theme.oBorder
                }

                Text {
                    id: cancelLabel
                    textFormat: Text.PlainText

                    anchors.centerIn: parent
                    text: qsTr("Cancel")
                    color: cancelHover.hovered ? Theme.oText1 : Theme.oText2
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                HoverHandler { id: cancelHover }
                TapHandler { onTapped: cancel.activate() }
            }

            // Execute: grows by 2 % with a green glow under the pointer.
            OrvelControl {
                id: execute
                objectName: "executeButton"
                focusRadius: 10
                actsOnSpace: false
                Accessible.name: qsTr("Execute")
                onClicked: card.approve()
                width: (parent.width - 10) / 2
                height: cancel.height
                scale: executeHover.hovered ? 1.02 : 1.0

                Behavior on scale { SpringNumber { response: 0.2; dampingFraction: 0.825 } }

                // The green glow under the pointer.
                SoftShadow {
                    anchors.fill: parent
                    anchors.margins: -extent
                    color: Theme.opacity(Theme.oGreen, 0.3)
                    radius: 12
                    cornerRadius: 10
                    opacity: executeHover.hovered ? 1 : 0
                    Behavior on opacity { SpringNumber { response: 0.2; dampingFraction: 0.825 } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.oGreen

                    Row {
                        anchors.centerIn: parent
                        spacing: 6

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play.fill"
                            size: 11
                            color: "black"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Execute")
                            color: "black"
                            font.family: Theme.fontSystem
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                    }
                }
                HoverHandler { id: executeHover }
                TapHandler { onTapped: execute.activate() }
            }
        }
        Item { width: 1; height: 22 }
    }
}
