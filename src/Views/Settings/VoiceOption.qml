import QtQuick
import Orvel

// One voice: its tile, name and description, a play button for a sample,
// and the check mark when chosen.
OrvelControl {
    id: row

    property string voiceName
    property string voiceSubtitle
    property bool isSelected: false
    // This voice's sample: "loading", "playing" or "" (none).
    property string previewPhase
    readonly property bool isHovered: hover.hovered

    signal selected()
    signal preview()

    // A choice among the voices; Tab goes on to the chosen voice's play button.
    groupMember: true
    tabStop: isSelected
    Accessible.role: Accessible.RadioButton
    Accessible.name: voiceName
    Accessible.checkable: true
    Accessible.checked: isSelected
    onClicked: row.selected()

    implicitHeight: 36 + 24
    radius: 12
    color: isSelected ? Theme.opacity(Theme.rodaz, 0.04) : isHovered ? Theme.oBgGlass : "transparent"
    border.width: isSelected || isHovered ? 1 : 0
    border.color: isSelected ? Theme.opacity(Theme.rodaz, 0.2) : Theme.oBorder

    // A tap on the play button is the button's alone: it never selects.
    TapHandler {
        onTapped: (eventPoint) => {
            const p = play.mapFromItem(row, eventPoint.position)
            if (!play.contains(p))
                row.activate()
        }
    }
    HoverHandler { id: hover }

    Rectangle {
        id: tile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 9
        color: row.isSelected ? Theme.opacity(Theme.rodaz, 0.10) : Qt.rgba(1, 1, 1, 0.04)
        SymbolIcon {
            anchors.centerIn: parent
            name: "waveform"
            size: 15
            color: row.isSelected ? Theme.rodaz : Theme.oText4
        }
    }

    Column {
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: play.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.voiceName
            elide: Text.ElideRight
            font.family: Theme.fontSystem
            font.pixelSize: 14
            font.bold: true
            color: Theme.oText1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.voiceSubtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontSystem
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.oText3
        }
    }

    OrvelControl {
        id: play
        tabStop: row.isSelected
        Accessible.name: qsTr("Play sample of %1").arg(row.voiceName)
        onClicked: row.preview()
        objectName: "settings.voice.play"
        anchors.right: check.visible ? check.left : parent.right
        anchors.rightMargin: check.visible ? 12 : 14
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 15
        color: Theme.opacity(Theme.rodaz, row.previewPhase === "playing" ? 0.22 : 0.10)
        Accessible.description: row.previewPhase === "loading" ? qsTr("Loading sample")
                              : row.previewPhase === "playing" ? qsTr("Playing sample") : ""

        // Loading: a spinner; playing: a speaker that breathes; else ▶.
        SmallSpinner {
            anchors.centerIn: parent
            width: 13
            height: 13
            visible: row.previewPhase === "loading"
            color: Theme.rodaz
        }
        SymbolIcon {
            anchors.centerIn: parent
            id: playIcon
            visible: row.previewPhase !== "loading"
            name: row.previewPhase === "playing" ? "speaker.wave.2.fill" : "play.fill"
            size: row.previewPhase === "playing" ? 13 : 11
            color: Theme.rodaz
            SequentialAnimation on opacity {
                running: row.previewPhase === "playing"
                loops: Animation.Infinite
                onRunningChanged: if (!running) playIcon.opacity = 1
                NumberAnimation { to: 0.45; duration: 500; easing: Motion.easeInOut }
                NumberAnimation { to: 1; duration: 500; easing: Motion.easeInOut }
            }
        }
        TapHandler { onTapped: play.activate() }
    }

    SymbolIcon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: row.isSelected
        name: "checkmark.circle.fill"
        size: 16
        color: Theme.rodaz
    }
}
