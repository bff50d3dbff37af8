/*
 * Drives a looping three-step demonstration with a timer and holds a language choice for preview
 * only. The running timer is itself the active state, so there is no second flag to keep in step
 * with it.
 */
#include "Views/Onboarding/ModesPhaseController.h"

#include "Models/TranscriptionLanguage.h"

#include <QVariantMap>

ModesPhaseController::ModesPhaseController(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1500);
    // Runs 0, 1, 2 and back to 0.
    connect(&m_timer, &QTimer::timeout, this, [this] { setBatchPhase((m_batchPhase + 1) % 3); });
}

void ModesPhaseController::setActive(bool active)
{
    // Setting active twice changes nothing, so a repeated call does not throw the demonstration
    // back to its first step.
    if (active == isActive())
        return;
    if (active) {
        // Reset before the timer starts, so the first step gets a full interval; after stopping,
        // the last phase stays as it was.
        setBatchPhase(0);
        m_timer.start();
    } else {
        m_timer.stop();
    }
    Q_EMIT activeChanged();
}

void ModesPhaseController::setPreviewLanguage(const QString &language)
{
    if (m_previewLanguage == language)
        return;
    m_previewLanguage = language;
    Q_EMIT previewLanguageChanged();
}

void ModesPhaseController::setBatchPhase(int phase)
{
    if (m_batchPhase == phase)
        return;
    m_batchPhase = phase;
    Q_EMIT batchPhaseChanged();
}

QVariantList ModesPhaseController::languages()
{
    QVariantList list;
    for (const TranscriptionLanguage language : allCases<TranscriptionLanguage>())
        list.append(QVariantMap{{QStringLiteral("value"), rawValue(language)},
                                {QStringLiteral("label"), description(language)}});
    return list;
}
