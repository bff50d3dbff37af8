/*
 * Passes a name and its data on to whoever is connected to the one shared center, created at first
 * use.
 */
#include "Models/NotificationCenter.h"

NotificationCenter *NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = new NotificationCenter; // lives for the process
    return center;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    Q_EMIT posted(name, userInfo);
}
