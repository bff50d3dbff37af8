import QtQuick
import QtQuick.Controls
import Orvel

// The root view of the main window. From back to front: the background, the
// onboarding flow or the working layout (top bar, the current screen, the
// floating tab bar), the Rodaz approval card, the toast, the accessibility
// card and the permission guidance.
//
// Each area is its own file, created anew whenever it is shown:
// RecordScreen.qml, SettingsPage.qml, HistoryPage.qml and OnboardingView.qml.
// They receive appState, rodazCoordinator, modelContainer and permissionWatch.
Item {
    id: root

    required property AppState appState
    required property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property KeptRecordings keptRecordings
    // Answers the Rodaz run waiting on the approval card.
    property ScriptApprovalBridge approvalBridge
    // The tray menu, which the top bar offers where no tray shows it.
    property WindowMenu windowMenu
    // Started with the view; whoever creates the view may hand in another.
    property PermissionWatch permissionWatch: ownPermissionWatch

    readonly property alias navigation: nav
    readonly property alias accessibilityModal: accessibility
    readonly property alias topBar: topBar
    readonly property alias tabBar: tabBar

    focus: true

    PermissionWatch {
        id: ownPermissionWatch
        seen: AmbientMotion.onScreen
    }

    WindowNavigation {
        id: nav
        appState: root.appState
        rodazCoordinator: root.rodazCoordinator
    }

    AccessibilityModalController {
        id: accessibility
        appState: root.appState
        permissionWatch: root.permissionWatch
    }

    // Up and down walk the bottom tabs once onboarding is complete; before,
    // the keys go on to whoever else wants them. A text field or editor with
    // the focus keeps them (a popover's field too: its keys come here).
    Keys.onUpPressed: (event) => event.accepted = nav.navigateByKey(-1, root.Window.activeFocusItem)
    Keys.onDownPressed: (event) => event.accepted = nav.navigateByKey(1, root.Window.activeFocusItem)
    // Return belongs to the screen shown (the record screen records with it)
    // while the window itself holds the keys, not a card or a field.
    Keys.onReturnPressed: (event) => event.accepted = root.activeFocus && screens.handOnReturn()
    Keys.onEnterPressed: (event) => event.accepted = root.activeFocus && screens.handOnReturn()

    function appeared() {
        accessibility.appeared()
    }

    Component.onCompleted: {
        permissionWatch.start()
        if (root.Window.window && root.Window.window.visible)
            appeared()
    }

    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window.visible)
                root.appeared()
        }
        // The control with the focus went away with its page (an arrow key
        // changed the page, say): the window takes the keys back, so the
        // arrows and Return keep working and Tab starts from the top. An
        // inactive window has no focus item at all: it gets back the one it
        // had (an approval card's, say) when it is active again.
        function onActiveFocusItemChanged() {
            Qt.callLater(root.keepTheKeys)
        }
    }

    function keepTheKeys() {
        const win = root.Window.window
        if (win && win.visible && win.active
                && (win.activeFocusItem === null || win.activeFocusItem === win.contentItem))
            root.forceActiveFocus()
    }

    // --- 1. Background --------------------------------------------------
    // oBg, the dot grid at 0.35 and the faint accent glow, painted once into
    // one opaque picture.
    WindowBackdrop {
        anchors.fill: parent
    }

    // --- 2. Screens -----------------------------------------------------
    Loader {
        id: onboarding
        anchors.fill: parent
        opacity: nav.showsOnboarding ? 1 : 0
        active: opacity > 0
        visible: active
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
        sourceComponent: OnboardingView {
            appState: root.appState
            rodazCoordinator: root.rodazCoordinator
            modelContainer: root.modelContainer
            permissionWatch: root.permissionWatch
        }
    }

    Item {
        id: working
        anchors.fill: parent
        opacity: nav.showsOnboarding ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }

        TopBar {
            id: topBar
            anchors { top: parent.top; left: parent.left; right: parent.right }
            appState: root.appState
            navigation: nav
            permissionWatch: root.permissionWatch
            windowMenu: root.windowMenu
        }

        StackView {
            id: screens
            anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 86 }
            clip: true
            // The pages' own controls take the focus, not the stack around them.
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false

            // A change of view slides; a change of page inside the settings
            // view only cross-fades.
            property bool slide: true
            property string shownView: ""
            property string shownScreen: ""
            readonly property int travel: width

            function show(screen) {
                shownScreen = screen
                if (screen === "onboarding") {
                    // The working layout is hidden; its screen starts afresh.
                    clear(StackView.Immediate)
                    shownView = ""
                    return
                }
                const component = screen === "recorder" ? recordScreen
                                : screen === "history" ? historyPage : settingsPage
                const view = root.appState.currentView
                slide = view !== shownView
                shownView = view
                if (currentItem === null)
                    push(component, {}, StackView.Immediate)
                else
                    replace(null, component, {}, StackView.Transition)
            }

            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: screens.slide ? screens.travel : 0; to: 0; duration: 300; easing.type: Easing.OutQuad }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutQuad }
                }
            }
            replaceExit: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: 0; to: screens.slide ? -screens.travel : 0; duration: 300; easing.type: Easing.OutQuad }
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.OutQuad }
                }
            }

            Component.onCompleted: show(nav.screen)

            function handOnReturn() {
                const screen = currentItem
                if (!screen || typeof screen.handleReturn !== "function")
                    return false
                screen.handleReturn()
                return true
            }

            Connections {
                target: nav
                function onScreenChanged() {
                    if (nav.screen !== screens.shownScreen)
                        screens.show(nav.screen)
                }
            }
        }

        BottomTabBar {
            id: tabBar
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            navigation: nav
        }
    }

    Component {
        id: recordScreen
        RecordScreen {
            appState: root.appState
            rodazCoordinator: root.rodazCoordinator
            modelContainer: root.modelContainer
            permissionWatch: root.permissionWatch
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            appState: root.appState
            rodazCoordinator: root.rodazCoordinator
            modelContainer: root.modelContainer
            permissionWatch: root.permissionWatch
        }
    }
    Component {
        id: historyPage
        HistoryPage {
            appState: root.appState
            rodazCoordinator: root.rodazCoordinator
            modelContainer: root.modelContainer
            keptRecordings: root.keptRecordings
            permissionWatch: root.permissionWatch
        }
    }

    // --- 3. Rodaz script approval ---------------------------------------
    ApprovalLayer {
        bridge: root.approvalBridge
        onReleased: root.forceActiveFocus()
    }

    // --- 4. Toast ---------------------------------------------------------
    ToastLayer {
        anchors.fill: parent
        appState: root.appState
        // Beside the tab bar while it shows: over neither the bar nor the
        // screen's controls above it (the record button, say).
        beside: working.visible ? tabBar : null
    }

    // --- 5. Accessibility -------------------------------------------------
    ModalLayer {
        shown: accessibility.shown
        onReleased: root.forceActiveFocus()

        AccessibilityPermissionModal {
            controller: accessibility
        }
    }

    // Orvel's own guidance for a missing permission, above everything.
    ModalLayer {
        shown: root.permissionWatch.guidance !== ""
        onReleased: root.forceActiveFocus()

        PermissionGuidanceCard {
            permissionWatch: root.permissionWatch
        }
    }
}
