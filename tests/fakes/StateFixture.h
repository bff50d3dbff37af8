/*
 * Members are destroyed in reverse order, so the state goes before the settings and secrets it was
 * given.
 */
#pragma once

#include "FakeSecretStore.h"
#include "Models/AppState.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// A fresh settings file and an AppState over it.
struct StateFixture {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    FakeSecretStore secrets;
    std::unique_ptr<AppState> state;

    StateFixture()
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("Orvel.conf")), QSettings::IniFormat);
    }
    AppState *make()
    {
        // A second call builds the new state over the same settings, then destroys the old one,
        // ending earlier pointers.
        state = std::make_unique<AppState>(settings.get(), &secrets);
        return state.get();
    }
};
