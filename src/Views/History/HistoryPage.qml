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

        header: Column {
            width: list.width

            HistorySectionLabel {
                visible: controller.hasKeptRecordings
                text: "NOT TRANSCRIBED"
                color: Theme.oRed
            }

            Repeater {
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
