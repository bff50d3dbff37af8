import QtQuick
import Orvel

// The toast's tints, and the toast layer over the dotted window background.
Item {
    id: scene
    width: 1100
    height: 720

    property AppState appState
    property var shots: ["language", "deleted", "done", "warning"]
    property string shot

    Component.onCompleted: {
        const toasts = {
            "language": ["Language set to English", "globe"],
            "deleted": ["Transcript deleted", "trash.fill"],
            "done": ["Copied to clipboard", "checkmark.circle.fill"],
            "warning": ["Microphone not available", "exclamationmark.triangle.fill"]
        }
        const t = toasts[shot] || toasts["done"]
        appState.showToast(t[0], t[1])
    }

    DotGridTexture {
        anchors.fill: parent
        opacity: 0.35
    }

    Column {
        x: 40
        y: 40
        spacing: 20
        ToastView { message: "Language set to English"; icon: "globe" }
        ToastView { message: "Transcript deleted"; icon: "trash.fill" }
        ToastView { message: "Failed"; icon: "xmark.circle.fill" }
        ToastView { message: "Copied to clipboard"; icon: "checkmark.circle.fill" }
        ToastView { message: "Microphone not available"; icon: "exclamationmark.triangle.fill" }
    }

    ToastLayer {
        anchors.fill: parent
        appState: scene.appState
    }
}
