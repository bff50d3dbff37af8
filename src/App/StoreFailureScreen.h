#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <memory>

class QQmlApplicationEngine;
class StoreFailureController;

// The window Orvel shows instead of starting when its history store cannot
// be opened: the reason and the file's path, and Quit. finished() comes once
// the user quits or closes it; the caller then ends the process with a
// failure status. The file itself is never touched here.
class StoreFailureScreen : public QObject
{
    Q_OBJECT

public:
    StoreFailureScreen(const QString &path, const QString &reason, QObject *parent = nullptr);
    ~StoreFailureScreen() override;

    // Loads and shows the window; false when it could not be loaded.
    bool show();
    // A later launch asked for Orvel: the window comes to the front.
    void raise();

    StoreFailureController *controller() const { return m_controller.get(); }
    QQuickWindow *window() const { return m_window; }

Q_SIGNALS:
    void finished();

private:
    std::unique_ptr<StoreFailureController> m_controller;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
