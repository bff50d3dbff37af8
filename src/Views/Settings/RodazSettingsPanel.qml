import QtQuick
import QtQuick.Controls
import Orvel

// The Rodaz tab: provider and keys, trust, voice and the mode-switch
// shortcut, one section at a time under a row of pills, with "Done" below.
Item {
    id: panel

    required property AppState appState

    RodazSettingsModel {
        id: rodaz
        state: panel.appState
    }

    Component.onCompleted: rodaz.loadCurrentValues()
    Component.onDestruction: rodaz.leave()

    Item {
        id: pills
        anchors.top: parent.top
        width: parent.width
        height: track.height + 24

        Rectangle {
            id: track
            anchors.centerIn: parent
            width: pillRow.width + 6
            height: pillRow.height + 6
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.03)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)

            Rectangle {
                id: slider
                readonly property Item target: pillRepeater.itemAt(Math.max(0, ["provider", "trust", "voice", "shortcut"].indexOf(rodaz.activeSection)))
                x: target ? target.x + 3 : 3
                y: 3
                width: target ? target.width : 0
                height: pillRow.height
                radius: height / 2
                color: Theme.opacity(Theme.rodaz, 0.12)
                Behavior on x { SpringAnimation { spring: 5; damping: 0.5 } }
                Behavior on width { SpringAnimation { spring: 5; damping: 0.5 } }
            }

            Row {
                id: pillRow
                x: 3
                y: 3
                Repeater {
                    id: pillRepeater
                    model: [
                        { id: "provider", title: qsTr("Provider"), icon: "cpu" },
                        { id: "trust", title: qsTr("Trust"), icon: "lock.shield" },
                        { id: "voice", title: qsTr("Voice"), icon: "waveform" },
                        { id: "shortcut", title: qsTr("Shortcut"), icon: "command" }
                    ]
                    delegate: OrvelControl {
                        id: sectionPill
                        required property var modelData
                        readonly property bool active: rodaz.activeSection === modelData.id
                        tabStop: active
                        groupMember: true
                        focusRadius: height / 2
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selectable: true
                        Accessible.selected: active
                        onClicked: rodaz.activeSection = modelData.id
                        objectName: "settings.rodaz.section." + modelData.id
                        width: pillContent.implicitWidth + 28
                        height: pillContent.implicitHeight + 16
                        Row {
                            id: pillContent
                            anchors.centerIn: parent
                            spacing: 5
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: modelData.icon
                                size: 10
                                color: active ? Theme.rodaz : Theme.oText4
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.title
                                font.family: Theme.fontRounded
                                font.pixelSize: 12
                                font.bold: true
                                color: active ? Theme.rodaz : Theme.oText4
                            }
                        }
                        TapHandler { onTapped: sectionPill.activate() }
                    }
                }
            }
        }
    }

    Rectangle {
        id: rule
        anchors.top: pills.bottom
        width: parent.width
        height: 1
        color: Theme.oBorder
    }

    Flickable {
        id: scroll
        anchors.top: rule.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: sectionLoader.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Loader {
            id: sectionLoader
            x: 28
            y: 16
            width: scroll.width - 56
            sourceComponent: rodaz.activeSection === "trust" ? trustSection
                           : rodaz.activeSection === "voice" ? voiceSection
                           : rodaz.activeSection === "shortcut" ? shortcutSection
                           : providerSection
            onLoaded: { item.opacity = 0; fade.restart() }
            NumberAnimation { id: fade; target: sectionLoader.item; property: "opacity"; to: 1; duration: 150; easing.type: Easing.OutQuad }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: doneButton.implicitHeight + 28
        Rectangle { width: parent.width; height: 1; color: Theme.oBorder }
        OrvelButton {
            id: doneButton
            objectName: "settings.rodaz.done"
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            title: qsTr("Done")
            onClicked: rodaz.done()
        }
    }

    Component {
        id: providerSection
        RodazProviderSection { model: rodaz }
    }
    Component {
        id: trustSection
        RodazTrustSection { model: rodaz }
    }
    Component {
        id: voiceSection
        RodazVoiceSection { model: rodaz }
    }
    Component {
        id: shortcutSection
        RodazShortcutSection { model: rodaz }
    }
}
