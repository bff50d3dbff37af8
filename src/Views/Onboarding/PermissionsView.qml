import QtQuick
import QtQuick.Layouts
import Orvel

// The permissions step: the four rows, "Grant All" or the all-granted banner,
// and Next, which is always offered. The checks run while the screen is
// shown; a request shows Orvel's guidance in the main window.
Item {
    id: view

    required property AppState appState
    required property OnboardingFlowController flow
    property PermissionWatch permissionWatch
    readonly property PermissionsScreenController permissions: permissions

    PermissionsScreenController {
        id: permissions
        permissionWatch: view.permissionWatch
        active: view.visible
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 3
            total: 5
            onBack: view.flow.back()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 0

            Item { Layout.fillHeight: true }
            Text {
                objectName: "permissions.title"
                text: qsTr("Permissions")
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Text {
                Layout.topMargin: 4
                Layout.bottomMargin: 20
                text: qsTr("Orvel needs these to work. Grant them below.")
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: 8

                PermissionRow {
                    objectName: "permissions.microphoneRow"
                    Layout.fillWidth: true
                    icon: "mic.fill"
                    title: qsTr("Microphone")
                    description: qsTr("Required to capture your voice")
                    isGranted: permissions.micGranted
                    onRequest: permissions.requestMicrophone()
                }
                PermissionRow {
                    objectName: "permissions.accessibilityRow"
                    Layout.fillWidth: true
                    icon: "checkmark.seal.fill"
                    title: qsTr("Accessibility")
                    description: qsTr("Required for global keyboard shortcuts")
                    isGranted: permissions.accessibilityGranted
                    onRequest: permissions.requestAccessibility()
                }
                PermissionRow {
                    objectName: "permissions.screenRecordingRow"
                    Layout.fillWidth: true
                    icon: "rectangle.on.rectangle"
                    title: qsTr("Screen Recording")
                    description: qsTr("Required to read on-screen context")
                    isGranted: permissions.screenRecordingGranted
                    onRequest: permissions.requestScreenRecording()
                }
                PermissionRow {
                    objectName: "permissions.automationRow"
                    Layout.fillWidth: true
                    icon: "gearshape.2.fill"
                    title: qsTr("App Automation (optional)")
                    description: permissions.automationRowDescription
                    isGranted: permissions.automationPrewarmDone
                    statusText: permissions.automationNeeded ? "" : qsTr("Not needed")
                    onRequest: permissions.runAutomationPrewarm()
                }
            }

            // "Grant All" and the banner take each other's place.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: permissions.allGranted ? banner.height + 16 : grantAll.height + 12

                OrvelControl {
                    id: grantAll
                    onClicked: permissions.requestAll()
                    objectName: "permissions.grantAllButton"
                    y: 12
                    width: parent.width
                    height: grantAllLabel.implicitHeight + 20
                    radius: 12
                    color: Theme.oAccent
                    visible: !permissions.allGranted
                    accentFilled: true
                    Accessible.name: qsTr("Grant All")

                    Row {
                        id: grantAllLabel
                        anchors.centerIn: parent
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark.shield.fill"
                            size: 13
                            font.bold: true
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Grant All")
                            font.family: Theme.fontSystem
                            font.pixelSize: 13
                            font.bold: true
                            color: "white"
                        }
                    }

                    TapHandler {
                        onTapped: grantAll.activate()
                    }
                }

                Rectangle {
                    id: banner
                    objectName: "permissions.allGrantedBanner"
                    y: 16 + (permissions.allGranted ? 0 : -12)
                    width: parent.width
                    height: bannerLabel.implicitHeight + 24
                    radius: 12
                    color: Theme.opacity(Theme.oGreen, 0.05)
                    border.width: 1
                    border.color: Theme.opacity(Theme.oGreen, 0.2)
                    opacity: permissions.allGranted ? 1 : 0
                    scale: permissions.allGranted ? 1 : 0.95
                    visible: opacity > 0
                    Behavior on y { SpringNumber { response: 0.6; dampingFraction: 0.7 } }
                    Behavior on opacity { SpringNumber { response: 0.6; dampingFraction: 0.7 } }
                    Behavior on scale { SpringNumber { response: 0.6; dampingFraction: 0.7 } }

                    Row {
                        id: bannerLabel
                        anchors.centerIn: parent
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark.circle.fill"
                            size: 16
                            font.bold: true
                            color: Theme.oGreen
                            scale: permissions.allGranted ? 1.1 : 1
                            Behavior on scale { SpringNumber { response: 0.5; dampingFraction: 0.6 } }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("All permissions granted")
                            font.family: Theme.fontSystem
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.oGreen
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }

        OrvelButton {
            objectName: "permissions.getStartedButton"
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            fullWidth: true
            title: qsTr("Next")
            onClicked: view.flow.finishPermissions()
        }
    }
}
