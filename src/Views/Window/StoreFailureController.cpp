/*
 * Holds the path and reason given at construction, supplies fixed translated text around them, and
 * passes on the wish to quit.
 */
#include "Views/Window/StoreFailureController.h"

StoreFailureController::StoreFailureController(const QString &path, const QString &reason, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_reason(reason)
{
}

QString StoreFailureController::title() const { return tr("Orvel cannot open its history"); }

QString StoreFailureController::explanation() const
{
    return tr("The file that keeps your transcripts and Rodaz runs could not be opened, and Orvel does not start "
              "without it. The file has been left exactly as it is.");
}

QString StoreFailureController::advice() const
{
    return tr("To start with an empty history, quit, move the file somewhere else (keep it if you want to recover "
              "it) and start Orvel again. To keep your history, put back a working copy of the file.");
}

// Only emits the signal; ending the application is up to whatever is connected to quitRequested().
void StoreFailureController::quit() { Q_EMIT quitRequested(); }
