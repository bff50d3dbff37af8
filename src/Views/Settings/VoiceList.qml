import QtQuick
import Orvel

// A captioned list of voices; hidden while it has none.
Column {
    id: list

    property string caption
    property real topGap: 0
    property var voices
    property RodazSettingsModel model

    visible: repeater.count > 0
    spacing: 6
    topPadding: topGap

    Text {
        textFormat: Text.PlainText
        text: list.caption
        font.family: Theme.fontSystem
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 0.08
        color: Theme.oText4
    }

    Repeater {
        id: repeater
        model: list.voices
        delegate: VoiceOption {
            required property string voiceId
            required property string name
            required property string subtitle
            width: list.width
            voiceName: name
            voiceSubtitle: subtitle
            isSelected: list.model && list.model.editTTSVoice === voiceId
            previewPhase: list.model && list.model.previewingVoice === voiceId ? list.model.previewPhase : ""
            onSelected: list.model.editTTSVoice = voiceId
            onPreview: list.model.previewVoice(voiceId, name)
        }
    }
}
