import QtQuick
import Orvel

// Badges, tags, section labels and both progress rows, with out-of-range
// positions.
Item {
    width: 640
    height: 420

    Column {
        x: 40
        y: 32
        spacing: 22

        SectionLabel { text: "Badges and tags" }
        Row {
            spacing: 12
            OrvelBadge { text: "Recommended"; variant: Theme.Accent }
            OrvelBadge { text: "Fast"; variant: Theme.Green }
            OrvelBadge { text: "Beta"; variant: Theme.Orange }
            OrvelTag { text: "Whisper v3 Turbo" }
            OrvelTag { text: "Segmented" }
        }

        SectionLabel { text: "Step dots: 4 steps at 0, 2, 3, 4 (past the end) and -1" }
        Column {
            spacing: 14
            StepDots { total: 4; current: 0 }
            StepDots { total: 4; current: 2 }
            StepDots { total: 4; current: 3 }
            StepDots { total: 4; current: 4 }
            StepDots { total: 4; current: -1 }
        }

        SectionLabel { text: "Tutorial dots: 3 phases at 0, 1, 2 and 5" }
        Row {
            spacing: 28
            TutorialDots { total: 3; current: 0 }
            TutorialDots { total: 3; current: 1 }
            TutorialDots { total: 3; current: 2 }
            TutorialDots { total: 3; current: 5 }
        }
    }
}
