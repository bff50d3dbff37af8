import QtQuick
import Orvel

// The live transcript of the record screen. While recording it is read-only
// with a blinking accent cursor after the last word and follows the newest
// line; otherwise the text is editable and edits go straight to the shared
// transcript. No scroll bars, no background of its own.
Item {
    id: panel

    property AppState appState
    property bool recording: false

    readonly property string text: appState ? appState.liveTranscript : ""
    // The user is editing the text (the editor has the keys).
    readonly property bool editing: edit.activeFocus
    readonly property int fontSize: 15

    // As tall as the text (16 pt above and below), at most 220 pt: what acts
    // on the text stays right under it.
    readonly property real textHeight: recording ? liveText.implicitHeight : edit.implicitHeight
    implicitHeight: Math.min(220, Math.max(fontMetrics.height + 6, textHeight) + 32)

    // --- while recording ------------------------------------------------
    Flickable {
        id: live
        objectName: "recorder.transcript.live"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        visible: panel.recording
        clip: true
        contentWidth: width
        contentHeight: liveText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        property real cursorOpacity: 1
        SequentialAnimation on cursorOpacity {
            running: panel.recording && AmbientMotion.allowed
            loops: Animation.Infinite
            NumberAnimation { to: 0.3; duration: 800; easing: Motion.easeInOut }
            NumberAnimation { to: 1; duration: 800; easing: Motion.easeInOut }
        }

        // The newest line stays in view.
        readonly property real bottomY: Math.max(0, contentHeight - height)
        onBottomYChanged: {
            follow.stop()
            follow.to = bottomY
            follow.start()
        }
        NumberAnimation {
            id: follow
            target: live
            property: "contentY"
            duration: 150
            easing: Motion.easeOut
        }

        Text {
            id: liveText
            width: live.width
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            color: Theme.oText1
            font.family: Theme.fontRounded
            font.pixelSize: panel.fontSize
            font.weight: Font.Medium
            font.letterSpacing: -0.01
            lineHeightMode: Text.FixedHeight
            lineHeight: fontMetrics.height + 6
            text: panel.styled(panel.text) + "<font color=\"" + Theme.opacity(Theme.oAccent, live.cursorOpacity)
                  + "\">\u258E</font>"
        }
    }

    FontMetrics {
        id: fontMetrics
        font.family: Theme.fontRounded
        font.pixelSize: panel.fontSize
        font.weight: Font.Medium
    }

    // The live text as marked-up text: its own characters, never markup.
    function styled(plain) {
        return plain.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>")
    }

    // --- otherwise --------------------------------------------------------
    Flickable {
        id: editor
        objectName: "recorder.transcript.editor"
        anchors.fill: live
        visible: !panel.recording
        clip: true
        contentWidth: width
        contentHeight: edit.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        function ensureVisible(r) {
            if (contentY >= r.y)
                contentY = r.y
            else if (contentY + height <= r.y + r.height)
                contentY = r.y + r.height - height
        }

        TextEdit {
            id: edit
            textFormat: TextEdit.PlainText
            objectName: "recorder.transcript.edit"
            width: editor.width
            text: panel.text
            onTextChanged: if (panel.appState && text !== panel.appState.liveTranscript) panel.appState.liveTranscript = text
            onCursorRectangleChanged: editor.ensureVisible(cursorRectangle)
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            color: Theme.oText1
            selectionColor: Theme.opacity(Theme.oAccent, 0.35)
            selectedTextColor: Theme.oText1
            font.family: Theme.fontRounded
            font.pixelSize: panel.fontSize
            font.weight: Font.Medium
            // A tab stop between the top bar and the actions; Tab leaves
            // the text (it types no tab characters), Return starts a line.
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Transcript")
            Accessible.multiLine: true
            Keys.onTabPressed: (event) => nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: (event) => nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            onActiveFocusChanged: if (activeFocus) FocusVisibility.reveal(editor)
        }
    }
}
