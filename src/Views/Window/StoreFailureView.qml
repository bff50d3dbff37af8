import QtQuick
import Orvel

// The content of the store failure window: what happened, the reason and
// the file's path (both selectable, to copy into a bug report or a
// terminal), what the user can do, and Quit. Tab reaches the two texts and
// the button, which has the focus at first.
FocusScope {
    id: view

    required property StoreFailureController controller
    readonly property real contentHeight: content.implicitHeight + 56

    Column {
        id: content
        x: 28
        y: 28
        width: view.width - 56
        spacing: 14

        Row {
            spacing: 10

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 18
                color: Theme.oRed
            }
            Text {
                objectName: "storeFailureTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.controller.title
                textFormat: Text.PlainText
                color: Theme.oText1
                font.family: Theme.fontSystem
                font.pixelSize: 20
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Text {
            width: parent.width
            text: view.controller.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.oText2
            font.family: Theme.fontSystem
            font.pixelSize: 13
        }

        StoreFailureField {
            objectName: "storeFailureReason"
            width: parent.width
            label: qsTr("Reason")
            value: view.controller.reason
        }

        StoreFailureField {
            objectName: "storeFailurePath"
            width: parent.width
            label: qsTr("File")
            value: view.controller.path
            mono: true
        }

        Text {
            width: parent.width
            text: view.controller.advice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.oText3
            font.family: Theme.fontSystem
            font.pixelSize: 12
        }

        Item {
            width: parent.width
            height: quit.height + 6

            OrvelButton {
                id: quit
                objectName: "storeFailureQuit"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                title: "Quit"
                focus: true
                onClicked: view.controller.quit()
            }
        }
    }

}
