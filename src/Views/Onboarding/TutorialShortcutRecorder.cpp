/*
 * Sets the base recorder to the push-to-talk slot and gives it the settings' event parsing with
 * the tutorial's refusal check.
 */
#include "Views/Onboarding/TutorialShortcutRecorder.h"

#include "Models/AppState.h"
#include "Views/Onboarding/TutorialShortcutRules.h"
#include "Views/Settings/ShortcutRules.h"

TutorialShortcutRecorder::TutorialShortcutRecorder(QObject *parent)
    : ShortcutRecorder(parent)
{
    setSlot(Slot::PushToTalk);
    setCustomRules(&ShortcutRules::comboFromEvent, &TutorialShortcutRules::refusal);
}
