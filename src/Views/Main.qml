import QtQuick
import QtQuick.Window

Window {
    id: window
    required property AppState appState

    width: 1100
    height: 720
    minimumWidth: 860
    minimumHeight: 600
    visible: true
    color: "#09090B"
    title: "Orvel"
}
