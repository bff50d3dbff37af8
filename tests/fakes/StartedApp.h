#pragma once

// The whole application in the test's process, started as main() starts it.

#include "App/AppDelegate.h"
#include "App/OrvelApp.h"

#include <QSignalSpy>
#include <QString>

#include <memory>

// Creates the composition root, starts it and waits until its main window is
// set up (the wiring included). Nothing and the reason in `failure` when the
// store cannot be opened, the window cannot be loaded or set up.
inline std::unique_ptr<OrvelApp> startedApp(QString *failure)
{
    auto app = std::make_unique<OrvelApp>();
    if (!app->isReady()) {
        *failure = QStringLiteral("The store cannot be opened: ") + app->storeError();
        return nullptr;
    }
    QSignalSpy setUp(app->appDelegate(), &AppDelegate::windowSetUpFinished);
    app->start();
    if (!app->mainWindow()) {
        *failure = QStringLiteral("The main window was not loaded");
        return nullptr;
    }
    if (!setUp.wait()) {
        *failure = QStringLiteral("The main window was not set up");
        return nullptr;
    }
    return app;
}
