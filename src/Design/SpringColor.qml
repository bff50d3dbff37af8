import QtQuick
import Orvel

// A colour animated by a spring of the design; see SpringNumber.
ColorAnimation {
    property real response: 0.3
    property real dampingFraction: 0.8

    duration: Motion.springDuration(response, dampingFraction)
    easing: Motion.springCurve(response, dampingFraction)
}
