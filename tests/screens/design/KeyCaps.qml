import QtQuick
import Orvel

// The animated key cap in its four states, with short and long labels.
Item {
    width: 560
    height: 200

    Column {
        x: 40
        y: 36
        spacing: 28

        Row {
            spacing: 16
            AnimatedKeyCap { label: "Super"; keyState: Theme.Normal }
            AnimatedKeyCap { label: "Super"; keyState: Theme.Active }
            AnimatedKeyCap { label: "Super"; keyState: Theme.Success }
            AnimatedKeyCap { label: "Super"; keyState: Theme.Error }
        }
        Row {
            spacing: 16
            AnimatedKeyCap { label: "Alt"; keyState: Theme.Normal }
            AnimatedKeyCap { label: "Page Up"; keyState: Theme.Active }
            AnimatedKeyCap { label: "G"; keyState: Theme.Normal }
        }
    }
}
