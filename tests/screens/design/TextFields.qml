import QtQuick
import Orvel
import OrvelScreens

// The labelled text field: at rest, focused, with a rejected text, secure
// (masked and revealed), monospaced, and without a caption.
Item {
    id: scene
    width: 720
    height: 460

    property var shots: ["rest", "focused", "rejected", "rejected-unfocused", "accepted-after-rejected",
                         "revealed", "placeholder-mono"]

    function mustStartWithGsk(text) {
        return text.startsWith("gsk_") ? null : "Groq keys start with gsk_"
    }

    function prepare(shot) {
        if (shot === "focused") {
            Screens.focus(plain.input)
        } else if (shot === "rejected") {
            Screens.type(key.input, "abc")
        } else if (shot === "rejected-unfocused") {
            Screens.type(key.input, "abc")
            Screens.focus(plain.input)
        } else if (shot === "accepted-after-rejected") {
            Screens.type(key.input, "abc")
            key.text = ""
            Screens.type(key.input, "gsk_123456")
        } else if (shot === "revealed") {
            Screens.type(key.input, "gsk_secret")
            Screens.click(key.eye)
        }
    }

    Column {
        x: 40
        y: 32
        spacing: 26

        OrvelTextField {
            id: plain
            width: 360
            label: "Name"
            text: "Orvel"
            placeholder: "Your name"
        }

        OrvelTextField {
            id: key
            width: 360
            label: "API Key"
            placeholder: "Paste your key..."
            isSecure: true
            isMonospace: true
            validationRule: scene.mustStartWithGsk
        }

        OrvelTextField {
            width: 360
            label: ""
            placeholder: "No caption, empty"
        }

        OrvelTextField {
            width: 360
            label: "Monospaced"
            text: "sk-or-v1-0123456789"
            isMonospace: true
        }
    }
}
