#pragma once

#include "Views/Settings/ShortcutRecorder.h"

#include <QtQml/qqmlregistration.h>

// The tutorial's capture box: the settings' push-to-talk capture under the
// tutorial's own rules. A recorded combination waits until "Next" stores it
// (save()); "Clear shortcut" forgets it (discardPending()).
class TutorialShortcutRecorder : public ShortcutRecorder
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TutorialShortcutRecorder(QObject *parent = nullptr);
};
