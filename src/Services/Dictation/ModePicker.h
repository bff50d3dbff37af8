#pragma once

#include <QObject>

// The mode picker the mode-switch shortcut opens, as the recording
// coordinator drives it: the picker itself switches the mode when the user
// confirms one. The overlay in Views implements it; the start-up wiring hands
// it to the coordinator, which holds it weakly. Main thread only.
class ModePicker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};
