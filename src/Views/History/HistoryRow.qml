import QtQuick
import Orvel

// One row of the history list: a Rodaz run or a transcript, by its kind.
// Only the rows in view (and a margin) exist; each is made when it scrolls in.
Loader {
    id: slot

    required property var model
    required property string kind
    property HistoryController controller

    sourceComponent: kind === "rodaz" ? rodazRow : transcriptRow

    Component {
        id: rodazRow

        RodazLogRow {
            width: slot.width
            logId: slot.model.logId
            userIntent: slot.model.userIntent
            time: slot.model.time
            scriptType: slot.model.scriptType
            script: slot.model.script
            statusLabel: slot.model.statusLabel
            statusIcon: slot.model.statusIcon
            statusColor: slot.model.statusColor
            details: slot.model.details
            showsExpander: slot.model.showsExpander
            canReport: slot.model.canReport
            onRerunRequested: slot.controller.rerun(logId)
            onReportRequested: slot.controller.reportNotWorking(logId)
            onDeleteRequested: slot.controller.deleteRodazLog(logId)
        }
    }

    Component {
        id: transcriptRow

        TranscriptRow {
            width: slot.width
            transcriptId: slot.model.transcriptId
            text: slot.model.text
            time: slot.model.time
            badgeText: slot.model.badgeText
            badgeColor: slot.model.badgeColor
            badgeBackground: slot.model.badgeBackground
            onCopyRequested: slot.controller.copyTranscript(transcriptId)
            onDeleteRequested: slot.controller.deleteTranscript(transcriptId)
        }
    }
}
