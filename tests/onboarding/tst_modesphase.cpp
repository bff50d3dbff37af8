// The modes phase: the demonstration steps while the phase is on screen and
// stops off it; the language pills never touch the stored language.
#include "StateFixture.h"
#include "Views/Onboarding/ModesPhaseController.h"

#include <QtTest>

// Drives a ModesPhaseController on its own, without any QML. Two tests shorten its interval to 20
// ms and let the event loop step batchPhase through 0, 1, 2 while it is active, then switch it off
// and on. The last test puts an AppState beside it and checks that the preview language stays
// inside the controller.
class TestModesPhase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demonstrationCyclesWhileShown();
    void comingBackRestartsAtTheFirstStep();
    void languagePillsOnlyPreview();
};

void TestModesPhase::demonstrationCyclesWhileShown()
{
    ModesPhaseController modes;
    modes.setInterval(20);
    QSignalSpy steps(&modes, &ModesPhaseController::batchPhaseChanged);
    modes.setActive(true);
    QCOMPARE(modes.batchPhase(), 0);

    // 0, 1, 2, 0: each step follows the one before it.
    QList<int> seen;
    // Connected after the phase was seen at 0 and before the event loop runs again, so the first
    // value noted is 1.
    connect(&modes, &ModesPhaseController::batchPhaseChanged, this, [&] { seen.append(modes.batchPhase()); });
    QTRY_VERIFY(seen.size() >= 3);
    // The wait may end with more than three values, so neighbours are compared instead of a fixed
    // list; after 2 comes (2 + 1) % 3 = 0.
    for (int i = 1; i < seen.size(); ++i)
        QCOMPARE(seen.at(i), (seen.at(i - 1) + 1) % 3);
    modes.setActive(false);
    const int stoppedAt = modes.batchPhase();
    const int changes = steps.size();
    // 100 ms is five intervals of 20 ms, long enough for a timer left running to show up as extra
    // changes.
    QTest::qWait(100);
    QCOMPARE(steps.size(), changes);
    QCOMPARE(modes.batchPhase(), stoppedAt);
}

void TestModesPhase::comingBackRestartsAtTheFirstStep()
{
    ModesPhaseController modes;
    modes.setInterval(20);
    modes.setActive(true);
    // Leaving from phase 2 makes the 0 below meaningful: the event loop does not run between the
    // two setActive calls, so no ordinary step can produce it.
    QTRY_COMPARE(modes.batchPhase(), 2);
    modes.setActive(false);
    modes.setActive(true);
    QCOMPARE(modes.batchPhase(), 0);
    QVERIFY(modes.isActive());
}

void TestModesPhase::languagePillsOnlyPreview()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    const TranscriptionLanguage stored = state->language();
    {
        ModesPhaseController modes;
        QCOMPARE(modes.previewLanguage(), QStringLiteral("auto"));
        const QVariantList languages = ModesPhaseController::languages();
        QCOMPARE(languages.size(), 51);
        QCOMPARE(languages.first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("auto"));
        modes.setPreviewLanguage(QStringLiteral("french"));
        QCOMPARE(modes.previewLanguage(), QStringLiteral("french"));
    }
    QCOMPARE(state->language(), stored);
    // Both outcomes are fine: the key was never written, or it still holds the language the state
    // started with.
    QVERIFY(!fixture.settings->contains(QStringLiteral("language")) ||
            fixture.settings->value(QStringLiteral("language")).toString() == rawValue(stored));
    ModesPhaseController again;
    QCOMPARE(again.previewLanguage(), QStringLiteral("auto"));
}

QTEST_GUILESS_MAIN(TestModesPhase)
#include "tst_modesphase.moc"
