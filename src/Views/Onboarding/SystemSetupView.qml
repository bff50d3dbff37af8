import QtQuick
import QtQuick.Layouts
import Orvel

// The last step: the command-line tools Rodaz's scripts use (installed with
// the system's package manager when the user agrees) and the list of
// installed applications for Rodaz. The
// process has one setup run; this screen starts it or shows the one under way.
Item {
    id: view

    required property AppState appState
    required property OnboardingFlowController flow
    // The setup to show; the application's when not given.
    property SystemSetupService setupService
    readonly property SystemSetupScreenController setup: setup

    // The system's own red and orange, as the tool states use them.
    readonly property color systemRed: "#FF453A"
    readonly property color systemOrange: "#FF9F0A"

    SystemSetupScreenController {
        id: setup
        service: view.setupService
        active: view.visible
    }

    function statusColor(status) {
        switch (status) {
        case "installing": return Theme.oAccent
        case "installed":
        case "skipped": return Theme.oGreen
        case "failed": return view.systemRed
        default: return Theme.oText4 // pending, optional
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 4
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
                objectName: "systemSetup.title"
                text: qsTr("Setting Up Rodaz")
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 24
                text: setup.subtitle
                wrapMode: Text.WordWrap
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }

            // Progress: the phase, the percentage and the bar.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        text: setup.phaseLabel
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.oText2
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "systemSetup.percent"
                        text: setup.percentText
                        font.family: Theme.fontMono
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.oText3
                    }
                }
                Rectangle {
                    id: track
                    Layout.fillWidth: true
                    Layout.preferredHeight: 8
                    radius: 4
                    color: Theme.opacity("white", 0.06)
                    Rectangle {
                        height: parent.height
                        radius: 4
                        width: Math.max(0, track.width * setup.progress)
                        Behavior on width { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#FACC15" }
                            GradientStop { position: 1.0; color: "#F59E0B" }
                        }
                    }
                }
            }

            // The notice of missing tools, the tools and the application scan.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.topMargin: 16
                spacing: 6

                Rectangle {
                    objectName: "systemSetup.installerNotice"
                    Layout.fillWidth: true
                    visible: setup.showsInstallerNotice
                    implicitHeight: notice.implicitHeight + 24
                    radius: 10
                    color: Theme.opacity(view.systemOrange, 0.06)
                    border.width: 1
                    border.color: Theme.opacity(view.systemOrange, 0.15)
                    RowLayout {
                        id: notice
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        SymbolIcon {
                            name: "exclamationmark.triangle.fill"
                            size: 14
                            color: view.systemOrange
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: setup.noticeTitle
                                font.family: Theme.fontSystem
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.oText1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: setup.noticeText
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.family: Theme.fontSystem
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: Theme.oText3
                            }
                        }
                    }
                }

                // Before the password prompt: what "Install & Continue" installs.
                Rectangle {
                    objectName: "systemSetup.plannedPackages"
                    Layout.fillWidth: true
                    visible: setup.showsPlannedPackages
                    implicitHeight: planned.implicitHeight + 20
                    radius: 10
                    color: Theme.opacity("white", 0.02)
                    border.width: 1
                    border.color: Theme.opacity(Theme.oBorder, 0.5)
                    RowLayout {
                        id: planned
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 8
                            color: Theme.opacity(Theme.oAccent, 0.1)
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: "list.bullet"
                                size: 13
                                color: Theme.oAccent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: setup.plannedTitle
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.family: Theme.fontSystem
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.oText1
                            }
                            Text {
                                objectName: "systemSetup.plannedList"
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                visible: text.length > 0
                                text: setup.plannedList
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.family: Theme.fontMono
                                font.pixelSize: 12
                                color: Theme.oText2
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: setup.plannedNote
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.family: Theme.fontSystem
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: Theme.oText3
                            }
                        }
                    }
                }

                // The tools scroll in a list of their own; the application
                // scan stays in sight below it.
                ListView {
                    id: toolList
                    objectName: "systemSetup.toolList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 5.5 * 58)
                    visible: count > 0
                    clip: true
                    spacing: 6
                    boundsBehavior: Flickable.StopAtBounds
                    model: setup.tools
                    delegate: Item {
                        id: toolRow
                        required property string toolId
                        required property string name
                        required property string description
                        required property string icon
                        required property string status
                        required property string message
                        required property int index
                        objectName: "systemSetup.tool." + toolId
                        width: ListView.view.width
                        // The row being installed stays in sight.
                        onStatusChanged: if (status === "installing") toolList.positionViewAtIndex(index, ListView.Contain)
                        implicitHeight: row.implicitHeight

                        SetupRow {
                            id: row
                            width: parent.width
                            icon: toolRow.icon
                            tint: view.statusColor(toolRow.status)
                            title: toolRow.name
                            detail: toolRow.description
                            busy: toolRow.status === "installing"
                            markSymbol: toolRow.status === "pending" ? "circle.dotted"
                                      : toolRow.status === "optional" ? "info.circle"
                                      : toolRow.status === "failed" ? "xmark.circle.fill" : "checkmark.circle.fill"
                            markColor: toolRow.status === "pending" || toolRow.status === "optional" ? Theme.oText4
                                     : toolRow.status === "failed" ? view.systemRed : Theme.oGreen
                            markText: toolRow.status === "skipped" ? qsTr("Already installed")
                                    : toolRow.status === "failed" || toolRow.status === "optional" ? toolRow.message : ""
                            markTextColor: toolRow.status === "failed" ? Theme.opacity(view.systemRed, 0.7) : Theme.oText4
                        }
                    }
                }

                SetupRow {
                    objectName: "systemSetup.appDiscovery"
                    Layout.fillWidth: true
                    visible: setup.showsAppRow
                    icon: "app.badge.fill"
                    tint: setup.phase === "done" ? Theme.oGreen : Theme.oAccent
                    title: qsTr("App Discovery")
                    detail: setup.appRowDetail
                    busy: setup.phase !== "done"
                    markSymbol: "checkmark.circle.fill"
                    markColor: Theme.oGreen
                }
            }
            Item { Layout.fillHeight: true }
        }

        // The bottom area follows the phase.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 12
            visible: setup.phase === "idle"

            OrvelButton {
                objectName: "systemSetup.installButton"
                Layout.fillWidth: true
                fullWidth: true
                title: qsTr("Install & Continue")
                onClicked: setup.installAndContinue()
            }
            OrvelTextButton {
                objectName: "systemSetup.skipButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Skip for now")
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oText4
                onClicked: view.flow.complete()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28 + 14
            Layout.topMargin: 14
            spacing: 8
            visible: setup.phase !== "idle" && setup.phase !== "done"

            Item { Layout.fillWidth: true }
            SmallSpinner {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Text {
                textFormat: Text.PlainText
                objectName: "systemSetup.currentStep"
                text: setup.currentToolName
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            id: doneArea
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            Layout.preferredHeight: continueButton.implicitHeight
            visible: setup.phase === "done"

            OrvelButton {
                id: continueButton
                objectName: "systemSetup.continueButton"
                width: parent.width
                fullWidth: true
                title: qsTr("Continue")
                opacity: doneArea.visible ? 1 : 0
                y: doneArea.visible ? 0 : 24
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
                Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
                onClicked: view.flow.complete()
            }
        }
    }
}
