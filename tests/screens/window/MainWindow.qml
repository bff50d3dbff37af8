import QtQuick
import Orvel
import OrvelScreens

// The main window after onboarding: the record screen in each mode, the
// recording dot, the settings page, the language picker (open, then
// searched), the permissions badge with its popover, the guidance for a
// permission, the accessibility card, toasts (on the record screen and over
// a transcript) and the menu button of a desktop without a tray.
Item {
    id: scene
    // The window's smallest size for one shot, its first size for the others.
    width: shot === "no-tray-small" ? 860 : 1100
    height: shot === "no-tray-small" ? 600 : 720

    property var shots: ["dictation", "rodaz", "command", "recording", "processing", "settings", "help",
                         "hover-tab", "language", "language-search", "one-permission", "permissions",
                         "guidance", "accessibility", "toast", "toast-transcript", "no-tray", "no-tray-focus",
                         "no-tray-small"]
    property string shot
    property AppState appState
    property PermissionWatch permissionWatch
    property RodazCoordinator rodazCoordinator
    property WindowMenu windowMenu

    function prepare(shot) {
        if (shot === "rodaz" || shot === "command")
            window.navigation.chooseMode(shot)
        if (shot === "settings")
            window.navigation.navigateToTab("Settings")
        if (shot === "help")
            window.navigation.navigateToTab("Help")
        if (shot === "hover-tab")
            Screens.hover(window.tabBar.tabButton("History"))
        if (shot === "permissions" || shot === "guidance")
            window.accessibilityModal.skip()
        Screens.advance(1500)
        if (shot === "language" || shot === "language-search")
            Screens.click(window.topBar.languageChip)
        if (shot === "language-search") {
            Screens.advance(200)
            Screens.type(scene.find(window.topBar.languagePicker.contentItem, "window.languageSearch"), "an")
        }
        if (shot === "permissions" || shot === "one-permission") {
            Screens.draw()
            Screens.click(window.topBar.permissionsBadge)
            Screens.advance(200)
            Screens.draw()
        }
        if (shot === "permissions")
            Screens.hover(scene.find(window.topBar.permissionsPopover.contentItem, "window.permission.Accessibility"))
        if (shot === "guidance")
            window.permissionWatch.request("accessibility")
        if (shot === "toast")
            scene.appState.showToast("🇫🇷 French", "globe")
        if (shot === "toast-transcript") {
            scene.appState.liveTranscript = "Sure — here is a shorter version of that paragraph."
            Screens.advance(400)
            scene.appState.showToast("Answer copied to the clipboard", "doc.on.doc")
        }
        if (shot === "no-tray-focus")
            Screens.focus(window.topBar.menuButton)
        if (shot === "no-tray-small") {
            scene.appState.liveTranscript = "A transcript, to see the toast beside the tab bar."
            Screens.advance(400)
            scene.appState.showToast("Answer copied to the clipboard", "doc.on.doc")
        }
    }

    // The first item below `item` whose objectName is `name`.
    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    ContentView {
        id: window
        objectName: "contentView"
        anchors.fill: parent
        appState: scene.appState
        rodazCoordinator: scene.rodazCoordinator
        permissionWatch: scene.permissionWatch
        windowMenu: scene.windowMenu
    }
}
