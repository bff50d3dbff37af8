/*
 * Checks the automation warm-up on Linux, where no application needs waking: the run has no
 * targets, still completes, and accepts null callbacks. The last test pins the exact script text
 * built for one application identifier.
 */
#include "Services/Dictation/AutomationPrewarmService.h"

#include <QThread>
#include <QtTest>

class TestPrewarm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onLinuxItVisitsNothingAndCompletes()
    {
        // No application asks consent to be driven here: the run names no
        // application and only reports its completion, on the main thread.
        QVERIFY(!AutomationPrewarmService::isNeeded());
        QVERIFY(AutomationPrewarmService::targets().isEmpty());
        int reports = 0;
        bool done = false;
        bool offMainThread = false;
        QThread *main = QThread::currentThread();
        // Both callbacks capture this function's locals by reference, so the test has to see the
        // completion before it returns.
        AutomationPrewarmService::prewarmAll([&](int, int, const QString &) { ++reports; },
                                             [&] {
                                                 offMainThread |= QThread::currentThread() != main;
                                                 done = true;
                                             });
        QVERIFY(!done); // returns at once
        // Completion arrives through the event loop, which this wait keeps turning; a plain check
        // here would fail.
        QTRY_VERIFY(done);
        QVERIFY(!offMainThread);
        QCOMPARE(reports, 0);
    }

    void withoutCallbacksItStillRuns()
    {
        AutomationPrewarmService::prewarmAll(nullptr, nullptr);
        // The event reports success even though nothing needs warming.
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
