import QtQuick
import Orvel

// The 54 pt strip across the top of the working layout. Left: the home button
// (logo, wordmark, recording dot). Middle, on the record screen only: the mode
// pill. Right: the language chip with its picker, the engine tag, while a
// permission is missing the red permissions badge with its popover, and on a
// desktop without a tray the menu button, which opens the tray's own menu.
// Every action goes through the window's navigation, the permission watch or
// that menu.
Item {
    id: bar

    required property AppState appState
    required property WindowNavigation navigation
    required property PermissionWatch permissionWatch
    // The tray menu; its button shows while no tray does.
    property WindowMenu windowMenu: null

    // Open while the language picker shows.
    property bool showLanguagePicker: false
    readonly property bool popoverOpen: showLanguagePicker || permissionWatch.popoverOpen

    readonly property alias homeButton: home
    readonly property alias languageChip: languageChip
    readonly property alias engineTag: engineTag
    readonly property alias permissionsBadge: badge
    readonly property alias modePill: pill
    readonly property alias languagePicker: languagePicker
    readonly property alias permissionsPopover: permissionsPopover
    readonly property alias menuButton: menuButton

    height: 54

    Rectangle {
        anchors.fill: parent
        color: Theme.oBg
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.025) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
        }
    }
    Hairline {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    // --- Home button ------------------------------------------------------
    OrvelControl {
        id: home
        focusRadius: 8
        onClicked: bar.navigation.goHome()
        objectName: "window.homeButton"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: homeRow.implicitWidth + 6
        height: homeRow.implicitHeight + 12

        Accessible.name: qsTr("Orvel · Home")

        Row {
            id: homeRow
            y: 6
            spacing: 9

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "🎙️"
                font.pixelSize: 24
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "ORVEL"
                color: Theme.oText2
                font.family: Theme.fontRounded
                font.pixelSize: 13
                font.weight: Font.Black
                font.letterSpacing: 0.22
            }
            StatusDot {
                anchors.verticalCenter: parent.verticalCenter
                recordingState: bar.appState.recordingState
            }
        }

        HoverHandler { id: homeHover }
        TapHandler { onTapped: home.activate() }
        OrvelToolTip {
            below: true
            delay: 700
            text: qsTr("Orvel · Home")
            visible: homeHover.hovered
        }
    }

    // --- Mode pill --------------------------------------------------------
    LiquidModePill {
        id: pill
        anchors.centerIn: parent
        appMode: bar.appState.appMode
        opacity: bar.navigation.showsModePill ? 1 : 0
        visible: opacity > 0
        onActivated: (mode) => bar.navigation.chooseMode(mode)
        Behavior on opacity { NumberAnimation { duration: 300; easing: Motion.easeOut } }
    }

    // --- Language chip, engine tag, permissions badge ----------------------
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter

        TopBarCapsule {
            id: languageChip
            objectName: "window.languageChip"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            fill: Qt.rgba(1, 1, 1, 0.03)
            outline: Qt.rgba(1, 1, 1, 0.06)
            toolTip: bar.navigation.languageName
            popoverOpen: bar.popoverOpen
            onClicked: bar.showLanguagePicker = !bar.showLanguagePicker

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: bar.navigation.languageFlag
                font.pixelSize: 13
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: bar.navigation.languageShortName.toUpperCase()
                color: Theme.oText3
                font.family: Theme.fontRounded
                font.pixelSize: 10
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.14
            }
        }

        Item { width: 8; height: 1 }

        TopBarCapsule {
            id: engineTag
            objectName: "window.engineTag"
            anchors.verticalCenter: parent.verticalCenter
            fill: Theme.opacity(Theme.oAccent, 0.08)
            outline: Theme.opacity(Theme.oAccent, 0.22)
            toolTip: qsTr("Model settings")
            popoverOpen: bar.popoverOpen
            onClicked: bar.navigation.openModelSettings()

            Text {
                textFormat: Text.PlainText
                text: bar.navigation.engineName.toUpperCase()
                color: Theme.opacity(Theme.oAccent, 0.9)
                font.family: Theme.fontRounded
                font.pixelSize: 10
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.18
            }
        }

        // The badge's place: it opens and closes with the badge, so the chip
        // and the tag glide to the right edge when the last permission is
        // granted.
        Item {
            id: badgeSlot
            readonly property bool present: bar.permissionWatch.missingCount > 0
            anchors.verticalCenter: parent.verticalCenter
            width: present ? badge.implicitWidth + 8 : 0
            height: badge.implicitHeight
            Behavior on width { SpringNumber { response: 0.3; dampingFraction: 0.8 } }

            TopBarCapsule {
                id: badge
                objectName: "window.permissionsBadge"
                anchors.right: parent.right
                width: implicitWidth
                spacing: 6
                fill: Theme.opacity(Theme.oRed, 0.12)
                outline: Theme.opacity(Theme.oRed, 0.35)
                toolTip: qsTr("Grant missing permissions")
                popoverOpen: bar.popoverOpen
                opacity: badgeSlot.present ? 1 : 0
                scale: badgeSlot.present ? 1 : 0.9
                visible: opacity > 0
                enabled: badgeSlot.present
                onClicked: bar.permissionWatch.togglePopover()
                Behavior on opacity { SpringNumber { response: 0.3; dampingFraction: 0.8 } }
                Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.8 } }

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: 9.5
                    color: Theme.oRed
                }
                Text {
                    id: count
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    // Keeps the last count while the badge fades out.
                    property int shown: 1
                    text: shown
                    color: Theme.oRed
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    Binding on shown {
                        when: badgeSlot.present
                        value: bar.permissionWatch.missingCount
                        restoreMode: Binding.RestoreNone
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: count.shown === 1 ? qsTr("PERMISSION") : qsTr("PERMISSIONS")
                    color: Theme.oRed
                    font.family: Theme.fontRounded
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.14
                }
            }
        }

        // The menu button: the tray menu's entries where no tray shows them,
        // as a menu bar would hold them.
        Item {
            width: menuButton.visible ? 8 : 0
            height: 1
        }
        OrvelControl {
            id: menuButton
            objectName: "window.menuButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.windowMenu !== null && bar.windowMenu.shown
            width: 30
            height: 26
            radius: height / 2
            color: menuHover.hovered ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.03)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.06)
            focusRadius: height / 2
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: qsTr("Orvel menu")
            // Space, Return or a screen reader: the first entry is lit.
            onClicked: bar.windowMenu.open(menuButton, true)

            SymbolIcon {
                anchors.centerIn: parent
                name: "line.3.horizontal"
                size: 15
                color: menuHover.hovered ? Theme.oText1 : Theme.oText3
            }

            HoverHandler { id: menuHover }
            TapHandler { onTapped: bar.windowMenu.open(menuButton, false) }
            OrvelToolTip {
                below: true
                delay: 700
                text: qsTr("Orvel menu")
                visible: menuHover.hovered && !bar.popoverOpen
            }
        }
    }

    LanguagePickerPopover {
        id: languagePicker
        parent: languageChip
        shown: bar.showLanguagePicker
        selectedLanguage: bar.appState.language
        onChosen: (languageId) => bar.navigation.chooseLanguage(languageId)
        onDismissed: bar.showLanguagePicker = false
    }

    PermissionsPopover {
        id: permissionsPopover
        parent: badge
        permissionWatch: bar.permissionWatch
        shown: bar.permissionWatch.popoverOpen && badgeSlot.present
        onDismissed: bar.permissionWatch.popoverOpen = false
    }
}
