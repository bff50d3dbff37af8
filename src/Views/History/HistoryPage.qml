import QtQuick
import Orvel

// The history page: Rodaz runs above the transcripts grouped by day, or the
// empty-history drawing when both are empty. The lists and every decision
// live in HistoryController.
Item {
    id: page

    property AppState appState
    property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property KeptRecordings keptRecordings
    property PermissionWatch permissionWatch

    readonly property HistoryController controller: controller

    HistoryController {
        id: controller
        store: page.modelContainer
        keptRecordings: page.keptRecordings
        coordinator: page.rodazCoordinator
        window: page.Window.window
    }

    Column {
        id: header
        width: parent.width
        topPadding: 24
        bottomPadding: 8
        leftPadding: 28
        rightPadding: 28

        Item {
            width: header.width - 56
            height: Math.max(title.implicitHeight, actions.implicitHeight)

            Text {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: "Transcripts"
                font.family: Theme.fontRounded
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.oText1
                Accessible.name: "transcripts.title"
            }

            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                HistoryActionButton {
                    objectName: "rodazToggle"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: controller.hasRodazLogs
                    symbol: "wand.and.stars"
                    spacing: 4
                    label: controller.rodazToggleText
                    labelSize: 11
                    tint: controller.showRodazLogs ? Theme.oAccent : Theme.oText4
                    onClicked: controller.toggleRodazLogs()
                }

                HistoryActionButton {
                    objectName: "clearAll"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !controller.isEmpty
                    label: "Clear all"
                    labelSize: 12
                    tint: Theme.oText4
                    onClicked: controller.requestClearAll()
                }
            }
        }

        // What the last delete, report or "Clear all" could not do.
        Text {
            objectName: "historyFailure"
            width: header.width - 56
            topPadding: 6
            visible: controller.failure.length > 0
            text: controller.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontRounded
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.oRed
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    Column {
        objectName: "emptyState"
        anchors.centerIn: body
        visible: controller.isEmpty
        spacing: 16
        Accessible.name: "transcripts.emptyState"

        EmptyTranscriptsIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No transcripts yet"
            font.family: Theme.fontRounded
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.oText3
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Start recording to see your transcripts here"
            font.family: Theme.fontRounded
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.oText4
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }

    // One lazily built list for both kinds of rows: only what is in view
    // (and a margin) exists, however long the history.
    ListView {
        id: list
        objectName: "historyList"
        anchors.fill: body
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        topMargin: 2
        bottomMargin: 8
        visible: !controller.isEmpty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: controller.rows
        // No current row: the focus lives on the rows' own controls, and a
        // current row (the first, by default) pulls the view back up to it
        // when a row is put in above it, a new transcript say.
        currentIndex: -1

        // Page Up, Page Down, Home and End scroll the list from any control
        // in it. The focus goes along to the first control of the first row
        // wholly in view, or of the last (first) row once that row is in
        // view: a row scrolled far away is let go of, and the focus would go
        // with it.
        Keys.onPressed: (event) => {
            if (event.modifiers !== Qt.NoModifier)
                return
            if (event.key === Qt.Key_PageDown)
                pageBy(1)
            else if (event.key === Qt.Key_PageUp)
                pageBy(-1)
            else if (event.key === Qt.Key_Home)
                toEdge(false)
            else if (event.key === Qt.Key_End)
                toEdge(true)
            else
                return
            event.accepted = true
        }

        // The row at content height y, or the nearest one towards `inward`
        // (section labels lie between rows); -1 for none within a row's reach.
        function rowNear(y, inward) {
            for (let step = 0; step < 200; step += 4) {
                const index = indexAt(width / 2, y + inward * step)
                if (index >= 0)
                    return index
            }
            return -1
        }

        // Whether the row at index is wholly in view.
        function rowInView(index) {
            const row = itemAtIndex(index)
            return row !== null && row.y >= contentY - 0.5 && row.y + row.height <= contentY + height + 0.5
        }

        // The first row whose top is in view.
        function firstRowInView() {
            const index = rowNear(contentY, 1)
            const row = index >= 0 ? itemAtIndex(index) : null
            return row && row.y < contentY - 0.5 && index + 1 < count ? index + 1 : index
        }

        function pageBy(direction) {
            const top = rowNear(contentY, 1)
            if (direction > 0) {
                // The row cut by the bottom edge becomes the top one.
                let index = rowNear(contentY + height - 1, -1)
                if (index <= top)
                    index = top + 1
                if (index < count)
                    positionViewAtIndex(index, ListView.Beginning)
                else
                    positionViewAtEnd()
                focusRow(rowInView(count - 1) ? count - 1 : firstRowInView())
            } else {
                if (top <= 0) {
                    positionViewAtBeginning()
                } else {
                    // The row cut by the top edge becomes the bottom one.
                    positionViewAtIndex(top, ListView.End)
                }
                focusRow(rowInView(0) ? 0 : firstRowInView())
            }
        }

        function toEdge(end) {
            if (end) {
                positionViewAtEnd()
                focusRow(count - 1)
            } else {
                positionViewAtBeginning()
                focusRow(0)
            }
        }

        function focusRow(index) {
            focusInside(index >= 0 ? itemAtIndex(index) : null)
        }

        // Gives the focus to the first control of `row`; false when it has none.
        function focusInside(row) {
            if (!row)
                return false
            const next = row.nextItemInFocusChain(true)
            for (let item = next; item; item = item.parent) {
                if (item === row) {
                    next.forceActiveFocus(Qt.TabFocusReason)
                    return true
                }
            }
            return false
        }

        function holdsFocus(row) {
            for (let item = Window.activeFocusItem; row && item; item = item.parent) {
                if (item === row)
                    return true
            }
            return false
        }

        // A row taken out while it holds the focus (deleted, transcribed)
        // hands the focus on to the row that takes its place, or to the one
        // before it at the end, so that the keyboard's user stays where they
        // were; a kept recording's row hands it on to the next kept one, or
        // to the list's first row.
        property int refocusRow: -1
        property int refocusKept: -1
        // `first` when one of the rows first..last (each found by `itemAt`)
        // holds the focus; -1 otherwise.
        function focusedAmong(itemAt, first, last) {
            for (let index = first; index <= last; ++index) {
                if (holdsFocus(itemAt(index)))
                    return first
            }
            return -1
        }
        function refocusLater() {
            if (refocusRow >= 0 || refocusKept >= 0)
                Qt.callLater(refocusAfterRemoval)
        }
        Connections {
            target: list.model
            function onRowsAboutToBeRemoved(parent, first, last) {
                const focused = list.focusedAmong(index => list.itemAtIndex(index), first, last)
                if (focused >= 0)
                    list.refocusRow = focused
            }
            function onRowsRemoved() { list.refocusLater() }
        }
        Connections {
            target: controller.keptList
            function onRowsAboutToBeRemoved(parent, first, last) {
                const focused = list.keptRows ? list.focusedAmong(index => list.keptRows.itemAt(index), first, last) : -1
                if (focused >= 0)
                    list.refocusKept = focused
            }
            function onRowsRemoved() { list.refocusLater() }
        }
        function refocusAfterRemoval() {
            forceLayout()
            if (refocusKept >= 0) {
                const kept = keptRows ? Math.min(refocusKept, keptRows.count - 1) : -1
                refocusKept = -1
                if (!focusInside(kept >= 0 ? keptRows.itemAt(kept) : null))
                    focusRow(0)
            }
            if (refocusRow >= 0) {
                const index = Math.min(refocusRow, count - 1)
                refocusRow = -1
                focusRow(index)
            }
        }

        // The list keeps its first row in place when the kept recordings
        // above it grow or shrink; while the user has not scrolled
        // away from the top, the top stays in view instead.
        property bool keepsTop: true
        onMovementEnded: keepsTop = contentY <= originY - topMargin + 1
        Connections {
            target: list.headerItem
            function onHeightChanged() {
                if (list.keepsTop)
                    list.contentY = list.originY - list.topMargin
            }
        }

        readonly property Repeater keptRows: headerItem ? headerItem.keptRows : null

        header: Column {
            readonly property alias keptRows: keptRows
            width: list.width

            HistorySectionLabel {
                visible: controller.hasKeptRecordings
                text: "NOT TRANSCRIBED"
                color: Theme.oRed
            }

            Repeater {
                id: keptRows
                model: controller.keptList

                KeptRecordingRow {
                    width: list.width
                    onTranscribeRequested: controller.transcribeKept(recordingId)
                    onDiscardRequested: controller.discardKept(recordingId)
                }
            }
        }

        section.property: "section"
        section.delegate: HistorySectionLabel {
            required property string section
            text: section.toUpperCase()
            color: section === "RODAZ EXECUTIONS" ? Theme.rodaz : Theme.oText4
        }

        delegate: HistoryRow {
            width: list.width
            controller: page.controller
        }
    }

    ConfirmDialog {
        objectNamePrefix: "clearAll"
        shown: controller.clearAllPending
        title: qsTr("Clear all")
        message: qsTr("Delete every transcript and Rodaz run?")
        confirmLabel: qsTr("Delete all")
        onCancelled: controller.cancelClearAll()
        onConfirmed: controller.confirmClearAll()
    }
}
