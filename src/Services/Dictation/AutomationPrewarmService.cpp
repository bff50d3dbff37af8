/*
 * Walks a list of applications on a pool thread and posts progress and completion back to the
 * application object's thread. The list is empty here and the sender just reports success, so a
 * run comes down to the completion call.
 */
#include "Services/Dictation/AutomationPrewarmService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace AutomationPrewarmService {

bool isNeeded()
{
    return false;
}

const QStringList &targets()
{
    static const QStringList none;
    return none;
}

QString noOpScript(const QString &bundleId)
{
    return QStringLiteral("tell application id \"%1\"\n    try\n        get name\n    end try\nend tell").arg(bundleId);
}

bool sendNoOpEvent(const QString &)
{
    // No application-control consent exists on X11; nothing to send.
    return true;
}

void prewarmAll(Progress onProgress, std::function<void()> completion)
{
    QObject *mainContext = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([onProgress = std::move(onProgress), completion = std::move(completion),
                                          mainContext] {
        const QStringList &list = targets();
        for (int i = 0; i < list.size(); ++i) {
            const QString bundleId = list.at(i);
            if (onProgress) {
                // Everything is captured by value because the call runs later; in a list of three,
                // i = 0 reports position 1 of 3.
                QMetaObject::invokeMethod(mainContext, [onProgress, i, count = int(list.size()), bundleId] {
                    onProgress(i + 1, count, bundleId);
                }, Qt::QueuedConnection);
            }
            (void)sendNoOpEvent(bundleId);
        }
        // Posted from the same thread to the same object, so it runs after the progress calls.
        if (completion)
            QMetaObject::invokeMethod(mainContext, completion, Qt::QueuedConnection);
    });
}

} // namespace AutomationPrewarmService
