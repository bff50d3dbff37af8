import QtQuick
import QtQuick.Layouts
import Orvel

// The shortcut tutorial: set the shortcut, practise it, see how it works;
// one phase at a time under one header.
Item {
    id: view

    required property AppState appState
    readonly property ShortcutTutorialController tutorial: tutorial

    ShortcutTutorialController {
        id: tutorial
        appState: view.appState
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 2
            total: 5
            onBack: tutorial.back()
        }

        TutorialDots {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            total: tutorial.phaseCount
            current: tutorial.phase
        }

        Loader {
            id: phaseLoader
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: tutorial.phase === 0 ? setShortcutPhase
                           : tutorial.phase === 1 ? practicePhase : modesPhase
            onLoaded: {
                item.opacity = 0
                item.x = width * 0.2
                phaseEnter.target = item
                phaseEnter.restart()
            }
        }
    }

    ParallelAnimation {
        id: phaseEnter
        property Item target
        SpringAnimation { target: phaseEnter.target; property: "x"; to: 0; spring: 5; damping: 0.4; epsilon: 0.5 }
        NumberAnimation { target: phaseEnter.target; property: "opacity"; to: 1; duration: 300 }
    }

    Component {
        id: setShortcutPhase
        SetShortcutPhase {
            appState: view.appState
            onNext: tutorial.advance()
            onSkip: tutorial.leave()
        }
    }
    Component {
        id: practicePhase
        PracticePhase {
            appState: view.appState
            onNext: tutorial.advance()
            onSkip: tutorial.leave()
        }
    }
    Component {
        id: modesPhase
        ModesPhase {
            appState: view.appState
            onNext: tutorial.leave()
        }
    }
}
