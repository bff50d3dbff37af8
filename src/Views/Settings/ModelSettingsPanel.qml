import QtQuick
import Orvel

// The Model tab: the engine (one fixed choice), the Groq key, the audio input
// and the silence slider, with Reset and Done below. Every change is stored
// at once; Done only leaves the settings page.
Item {
    id: panel

    required property AppState appState

    ModelSettingsModel {
        id: pageModel
        state: panel.appState
    }

    Component.onCompleted: pageModel.loadCurrentValues()
    // Leaving the tab keeps a typed key, as Done does.
    Component.onDestruction: pageModel.saveGroqKey()

    Flickable {
        id: scroll
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 28
            y: 24
            width: scroll.width - 56
            spacing: 24

            SettingsSection {
                width: parent.width
                title: qsTr("Speech-to-text engine")

                Column {
                    spacing: 8
                    ProviderChip {
                        objectName: "settings.provider.rez"
                        title: qsTr("Rez")
                        isSelected: true
                    }
                    Text {
                        text: qsTr("Rez engine · Groq Whisper, pause-cut segments in parallel, Scribe fallback")
                        font.family: Theme.fontRounded
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.oText4
                    }
                }
            }

            SettingsSection {
                width: parent.width
                title: qsTr("Groq API Key")

                Column {
                    width: parent.width
                    spacing: 6

                    KeyField {
                        width: parent.width
                        objectName: "settings.groqKeyField"
                        label: qsTr("Groq API Key")
                        text: pageModel.groqKeyField
                        placeholder: "gsk_..."
                        onEdited: (value) => pageModel.groqKeyField = value
                        onCommitted: pageModel.saveGroqKey()
                    }

                    Row {
                        spacing: 8
                        KeyTestButton {
                            provider: "groq"
                            tester: pageModel.keyTest
                            onClicked: pageModel.testGroqKey()
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        visible: pageModel.groqKeyError.length > 0
                        width: parent.width
                        text: pageModel.groqKeyError
                        wrapMode: Text.Wrap
                        font.family: Theme.fontRounded
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.oRed
                    }
                }
            }

            SettingsSection {
                width: parent.width
                title: qsTr("Audio Input")

                Column {
                    width: parent.width
                    spacing: 4

                    OrvelControl {
                        id: header
                        Accessible.role: Accessible.ComboBox
                        Accessible.name: qsTr("Audio Input") + ": " + pageModel.selectedDeviceName
                        onClicked: pageModel.toggleAudioDropdown()
                        width: parent.width
                        height: headerText.implicitHeight + 22
                        radius: 12
                        color: Theme.oBgGlass
                        border.width: pageModel.showAudioDropdown ? 1.5 : 1
                        border.color: pageModel.showAudioDropdown ? Theme.oBorderFocus : Theme.oBorder
                        objectName: "settings.audioInput"

                        Text {
                            id: headerText
                            textFormat: Text.PlainText
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.right: chevron.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: pageModel.selectedDeviceName
                            elide: Text.ElideRight
                            font.family: Theme.fontRounded
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Theme.oText1
                        }

                        SymbolIcon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.down"
                            size: 10
                            color: Theme.oText4
                            rotation: pageModel.showAudioDropdown ? 180 : 0
                            Behavior on rotation { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                        }

                        TapHandler { onTapped: header.activate() }
                    }

                    Rectangle {
                        id: list
                        width: parent.width
                        visible: opacity > 0
                        opacity: pageModel.showAudioDropdown ? 1 : 0
                        height: pageModel.showAudioDropdown ? listColumn.implicitHeight : 0
                        clip: true
                        radius: 12
                        color: Theme.oBgRaised
                        border.width: 1
                        border.color: Theme.oBorder
                        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                        Behavior on height { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

                        Column {
                            id: listColumn
                            width: parent.width
                            Repeater {
                                model: pageModel.devices
                                delegate: AudioDropdownItem {
                                    required property string deviceId
                                    required property string name
                                    required property bool isSelected
                                    width: listColumn.width
                                    label: name
                                    selected: isSelected
                                    onClicked: pageModel.chooseDevice(deviceId)
                                }
                            }
                        }
                    }
                }
            }

            SettingsSection {
                width: parent.width
                title: qsTr("Silence auto-stop")
                spacing: 10

                Column {
                    width: parent.width
                    spacing: 5

                    Row {
                        width: parent.width
                        spacing: 12
                        OrvelSlider {
                            id: slider
                            objectName: "settings.model.silenceTimeout"
                            width: parent.width - 40 - 12
                            from: 5
                            to: 60
                            stepSize: 1
                            snapMode: OrvelSlider.SnapAlways
                            value: pageModel.editSilenceTimeout
                            onMoved: pageModel.editSilenceTimeout = value
                            Accessible.name: qsTr("Silence auto-stop")
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: 40
                            anchors.verticalCenter: slider.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: Math.round(pageModel.editSilenceTimeout) + "s"
                            font.family: Theme.fontMono
                            font.pixelSize: 13
                            font.bold: true
                            color: Theme.oText1
                        }
                    }

                    Text {
                        text: qsTr("Stop recording after silence")
                        font.family: Theme.fontRounded
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.oText4
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: doneButton.implicitHeight + 28

        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: Theme.oBorder
        }

        OrvelTextButton {
            objectName: "settings.resetButton"
            anchors.left: parent.left
            anchors.leftMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Reset")
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.oText4
            onClicked: pageModel.reset()
        }

        OrvelButton {
            id: doneButton
            objectName: "settings.saveButton"
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            title: qsTr("Done")
            onClicked: pageModel.done()
        }
    }
}
