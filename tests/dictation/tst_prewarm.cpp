#include "Services/Dictation/AutomationPrewarmService.h"

#include <QThread>
#include <QtTest>

class TestPrewarm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsEveryTargetInOrderThenCompletes()
    {
        QStringList seen;
        QList<int> positions;
        bool done = false;
        bool progressAfterDone = false;
        bool offMainThread = false;
        QThread *main = QThread::currentThread();
        AutomationPrewarmService::prewarmAll(
            [&](int position, int count, const QString &bundleId) {
                QCOMPARE(count, 12);
                offMainThread |= QThread::currentThread() != main;
                progressAfterDone |= done;
                positions.append(position);
                seen.append(bundleId);
            },
            [&] {
                offMainThread |= QThread::currentThread() != main;
                done = true;
            });
        QVERIFY(!done); // returns at once
        QTRY_VERIFY(done);
        QVERIFY(!offMainThread);
        QVERIFY(!progressAfterDone);
        QCOMPARE(positions, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(seen, AutomationPrewarmService::targets());
        QCOMPARE(seen.first(), QStringLiteral("com.apple.systemevents"));
        QCOMPARE(seen.last(), QStringLiteral("com.apple.Terminal"));
    }

    void withoutCallbacksItStillRuns()
    {
        AutomationPrewarmService::prewarmAll(nullptr, nullptr);
        QVERIFY(AutomationPrewarmService::sendNoOpEvent("com.apple.Notes"));
    }

    void noOpScriptText()
    {
        QCOMPARE(AutomationPrewarmService::noOpScript("com.apple.finder"),
                 QStringLiteral("tell application id \"com.apple.finder\"\n    try\n        get name\n    end try\nend tell"));
    }
};

QTEST_GUILESS_MAIN(TestPrewarm)
#include "tst_prewarm.moc"
