#pragma once

#include "Design/OneShotTimer.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Models/AppState.h"

// Clears the main window's toast 2.0 s after it appears. A toast whose text
// is replaced while it shows keeps its time (it does not appear again); once
// the toast is gone, by the timer or because someone cleared it, the timer is
// dropped, so a later toast always gets its own full 2.0 s.
class ToastController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // Whether a toast is showing.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    static constexpr int kClearDelayMs = 2000;

    explicit ToastController(QObject *parent = nullptr);
    // Tests pass a timer they run themselves.
    explicit ToastController(std::unique_ptr<OneShotTimer> timer, QObject *parent = nullptr);
    ~ToastController() override;

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    bool showing() const { return m_showing; }

Q_SIGNALS:
    void appStateChanged();
    void showingChanged();

private:
    void messageChanged();

    QPointer<AppState> m_state;
    std::unique_ptr<OneShotTimer> m_timer;
    bool m_showing = false;
};
