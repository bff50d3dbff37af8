import QtQuick
import Orvel

// Trust section of the Rodaz tab: confirm every script, or run at once.
SettingsSection {
    id: section

    property RodazSettingsModel model

    title: qsTr("Execution Trust")

    Column {
        width: parent.width
        spacing: 6
        Repeater {
            model: section.model ? section.model.trustModes : []
            delegate: ChoiceRow {
                required property var modelData
                objectName: "settings.rodaz.trust." + modelData.id
                width: parent.width
                verticalPadding: 12
                title: modelData.title
                subtitle: modelData.subtitle
                icon: modelData.id === "alwaysConfirm" ? "lock.shield" : "bolt.shield"
                iconColor: modelData.id === "alwaysConfirm" ? Theme.oGreen : Theme.oOrange
                isSelected: section.model.editTrustMode === modelData.id
                onClicked: section.model.editTrustMode = modelData.id
            }
        }
    }
}
