#pragma once

#include <QDateTime>
#include <QUuid>

#include <optional>

// One recorded Rodaz attempt or outcome.
struct RodazLog {
    QUuid id;
    QString userIntent;
    QDateTime createdAt;
    QString scriptType; // raw value of the script type
    QString script;
    bool succeeded = false;
    std::optional<QString> errorMessage;
    std::optional<QString> fixApplied;
    std::optional<QString> failureReason;
    QString model;
    bool wasUserReported = false;

    // A new record with a fresh id, made now. Not yet stored.
    static RodazLog make(const QString &userIntent, const QString &scriptType, const QString &script, bool succeeded,
                         const std::optional<QString> &errorMessage, const std::optional<QString> &fixApplied,
                         const std::optional<QString> &failureReason, const QString &model, bool wasUserReported);

    QString timeString() const;
};
