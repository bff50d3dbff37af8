import QtQuick
import Orvel
import OrvelScreens

// The main window after onboarding: the record screen in each mode, the
// recording dot, the settings page, the language picker (open, then
// searched), the permissions badge with its popover, the guidance for a
// permission, the accessibility card and a toast.
Item {
    id: scene
    width: 1100
    height: 720

    property var shots: ["dictation", "rodaz", "command", "recording", "processing", "settings", "help",
                         "hover-tab", "language", "language-search", "one-permission", "permissions",
                         "guidance", "accessibility", "toast"]
    property string shot
    property AppState appState
    property PermissionWatch permissionWatch
    property RodazCoordinator rodazCoordinator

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
    }
}
