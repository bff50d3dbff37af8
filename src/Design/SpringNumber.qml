import QtQuick
import Orvel

// A number animated by a spring of the design (response in seconds, damping
// fraction), e.g. Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.7 } }.
NumberAnimation {
    property real response: 0.3
    property real dampingFraction: 0.8

    duration: Motion.springDuration(response, dampingFraction)
    easing: Motion.springCurve(response, dampingFraction)
}
