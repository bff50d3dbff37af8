#pragma once

#include "Services/Rodaz/RodazCoordinator.h"

#include <QStringList>

#include <memory>

// What a Rodaz coordinator calls, made to note what it is asked and never
// answer, so a run waits at its first request: "script <command>" for a
// command's script, "fix <command>" (with the failed scripts handed over)
// for a repaired one. Nothing reaches the network, nothing plays or speaks.
// Hand services() to RodazCoordinator::setServices; the noter must outlive
// the runs.
struct NotingRodazServices {
    QStringList asked;
    QList<QStringList> failedScripts;

    RodazCoordinator::Services services()
    {
        struct Client : LLMService {
            QStringList *asked = nullptr;
            void generateScript(const ScriptRequest &request, QObject *, Completion) override
            {
                asked->append(QStringLiteral("script ") + request.userIntent);
            }
        };
        RodazCoordinator::Services s;
        s.scriptClient = [this](LLMProvider, AppState *) {
            auto client = std::make_unique<Client>();
            client->asked = &asked;
            return client;
        };
        s.fixedScript = [this](const QString &, const QString &intent,
                               const QList<RodazCoordinator::FailedAttempt> &failed, const QStringList &, bool,
                               QObject *, RodazAutoFixService::ScriptDone) {
            asked.append(QStringLiteral("fix ") + intent);
            QStringList scripts;
            for (const RodazCoordinator::FailedAttempt &attempt : failed)
                scripts.append(attempt.script);
            failedScripts.append(scripts);
        };
        s.osContext = [] { return QStringLiteral("--- OS Context ---"); };
        s.playCue = [](SoundService::Cue) {};
        s.speak = [](const QString &) {};
        return s;
    }
};
