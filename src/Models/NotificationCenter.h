#pragma once

#include <QObject>
#include <QVariantMap>

// In-process notifications by name (the names live in Models/Enums.h).
// Posting is synchronous: observers connected to posted() run before post()
// returns. Used on the main thread.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    static NotificationCenter *defaultCenter();

    void post(const QString &name, const QVariantMap &userInfo = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariantMap &userInfo);
};
