import QtQuick
import Orvel

// The card that asks for accessibility once onboarding is over: a lock badge,
// the title, why Orvel needs it, the yellow button and the text buttons. What
// it says and what the buttons do come from the controller; a launch that did
// not start leaves a short red line under the yellow button.
ModalCard {
    id: card

    required property AccessibilityModalController controller

    objectName: "window.accessibilityModal"

    Item { width: 1; height: 24 }

    CardBadge {
        symbol: "lock.shield.fill"
    }

    Item { width: 1; height: 14 }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Accessibility Required")
        color: Theme.oText1
        font.family: Theme.fontSystem
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    Item { width: 1; height: 4 }

    Text {
        textFormat: Text.PlainText
        x: 24
        width: parent.width - 48
        text: card.controller.description
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.oText3
        font.family: Theme.fontSystem
        font.pixelSize: 13
    }

    Item { width: 1; height: 18 }

    CardPrimaryButton {
        objectName: "window.accessibilityModal.primary"
        title: card.controller.primaryButtonTitle
        onClicked: card.controller.primaryAction()
    }

    Text {
        textFormat: Text.PlainText
        objectName: "window.accessibilityModal.error"
        x: 24
        width: parent.width - 48
        visible: card.controller.errorText !== ""
        topPadding: 8
        text: card.controller.errorText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.oRed
        font.family: Theme.fontSystem
        font.pixelSize: 11
        font.weight: Font.Medium
    }

    Item { width: 1; height: 10; visible: card.controller.offersInstalledCopy }

    CardTextButton {
        visible: card.controller.offersInstalledCopy
        text: qsTr("Open Settings For This Copy")
        color: Theme.oText3
        font.weight: Font.Medium
        onClicked: card.controller.openSettings()
    }

    Item { width: 1; height: 10 }

    CardTextButton {
        text: qsTr("Show in File Manager")
        color: Theme.opacity(Theme.oAccent, 0.7)
        font.weight: Font.Medium
        onClicked: card.controller.revealInFinder()
    }

    Item { width: 1; height: 8 }

    CardTextButton {
        objectName: "window.accessibilityModal.skip"
        text: qsTr("Skip")
        color: Theme.oText4
        onClicked: card.controller.skip()
    }

    Item { width: 1; height: 20 }
}
