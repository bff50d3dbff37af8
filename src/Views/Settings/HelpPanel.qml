import QtQuick
import Orvel

// The Help page: the modes, the shortcuts as key caps (live from AppState),
// common questions that open and close, and the support links.
Item {
    id: panel

    required property AppState appState

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 28
            y: 24
            width: scroll.width - 56
            spacing: 28

            Column {
                spacing: 6
                Text {
                    text: qsTr("Help")
                    font.family: Theme.fontRounded
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.oText1
                }
                Text {
                    text: qsTr("Learn how to get the most out of Orvel.")
                    font.family: Theme.fontRounded
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.oText3
                }
            }

            HelpSection {
                width: parent.width
                title: "Getting Started"
                HelpRow {
                    width: parent.width
                    icon: "mic.fill"
                    iconColor: Theme.oAccent
                    title: "Dictation Mode"
                    description: "Hold your push-to-talk shortcut to record, release to transcribe. Text is automatically pasted at your cursor."
                }
                HelpRow {
                    width: parent.width
                    icon: "wand.and.stars"
                    iconColor: Theme.rodaz
                    title: "Rodaz Mode"
                    description: "Speak a command and Rodaz will execute it on your computer. Try \"open Firefox\" or \"take a screenshot\"."
                }
                HelpRow {
                    width: parent.width
                    icon: "globe"
                    iconColor: Theme.oAccent
                    title: "Language"
                    description: "Switch transcription language from the language picker in the top bar or the Language settings tab."
                }
            }

            HelpSection {
                width: parent.width
                title: "Keyboard Shortcuts"
                HelpShortcutRow { width: parent.width; keys: panel.appState.shortcutKeys; label: "Push-to-Talk (hold)" }
                HelpShortcutRow { width: parent.width; keys: panel.appState.modeSwitchShortcutKeys; label: "Switch Mode" }
                HelpShortcutRow { width: parent.width; keys: panel.appState.rePasteShortcutKeys; label: "Re-paste Last Transcript" }
            }

            HelpSection {
                width: parent.width
                title: "FAQ"
                HelpFAQRow {
                    objectName: "settings.help.faq.0"
                    width: parent.width
                    question: "Why isn't my microphone working?"
                    answer: "Make sure a microphone is connected and selected as an input in your system's sound settings, and that no other program holds it. You can also change the input device in Model settings."
                }
                HelpFAQRow {
                    width: parent.width
                    question: "How do I change the push-to-talk shortcut?"
                    answer: "In Settings, choose Shortcuts and click the shortcut capture box to record a new key combination."
                }
                HelpFAQRow {
                    width: parent.width
                    question: "Which speech-to-text engine does Orvel use?"
                    answer: "Rez. It cuts your audio at natural pauses while you talk and sends each piece to Groq Whisper (large-v3-turbo) in parallel, so only the last few seconds are left when you let go. ElevenLabs Scribe is the fallback if Groq errors."
                }
                HelpFAQRow {
                    width: parent.width
                    question: "Does Orvel work without internet?"
                    answer: "No. Orvel requires an internet connection to communicate with the speech-to-text API provider."
                }
            }

            HelpSection {
                width: parent.width
                title: "Support"
                Row {
                    spacing: 12
                    SupportButton {
                        icon: "exclamationmark.bubble.fill"
                        label: qsTr("Report an Issue")
                        onClicked: Qt.openUrlExternally(SupportLinks.issueTracker)
                    }
                    SupportButton {
                        icon: "chevron.left.forwardslash.chevron.right"
                        label: qsTr("GitHub")
                        onClicked: Qt.openUrlExternally(SupportLinks.sourceRepository)
                    }
                }
            }
        }
    }

    ScrollHint {
        objectName: "help.scrollHint"
        anchors.fill: scroll
        flickable: scroll
    }
}
