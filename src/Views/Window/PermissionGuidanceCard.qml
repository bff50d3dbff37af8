import QtQuick
import Orvel

// Orvel's own guidance for one missing permission (this system has no
// privacy panes to open): what the feature needs and how to provide it, why
// the last check failed when the system said so, "Check Again" and "Close".
ModalCard {
    id: card

    required property PermissionWatch permissionWatch

    objectName: "window.permissionGuidance"
    implicitWidth: 340

    Item { width: 1; height: 24 }

    CardBadge {
        symbol: card.permissionWatch.guidance === "microphone" ? "mic.fill"
              : card.permissionWatch.guidance === "screenRecording" ? "rectangle.on.rectangle"
              : "lock.shield.fill"
    }

    Item { width: 1; height: 14 }

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: card.permissionWatch.guidanceTitle
        color: Theme.oText1
        font.family: Theme.fontSystem
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    Item { width: 1; height: 6 }

    Text {
        textFormat: Text.PlainText
        x: 24
        width: parent.width - 48
        text: card.permissionWatch.guidanceText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.oText2
        font.family: Theme.fontSystem
        font.pixelSize: 13
        lineHeight: 1.15
    }

    Text {
        textFormat: Text.PlainText
        x: 24
        width: parent.width - 48
        visible: card.permissionWatch.guidanceProblem !== ""
        topPadding: 8
        text: card.permissionWatch.guidanceProblem
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.oText3
        font.family: Theme.fontMono
        font.pixelSize: 11
    }

    Item { width: 1; height: 18 }

    CardPrimaryButton {
        title: qsTr("Check Again")
        onClicked: card.permissionWatch.request(card.permissionWatch.guidance)
    }

    Item { width: 1; height: 10 }

    CardTextButton {
        text: qsTr("Close")
        color: Theme.oText3
        font.weight: Font.Medium
        onClicked: card.permissionWatch.closeGuidance()
    }

    Item { width: 1; height: 20 }
}
