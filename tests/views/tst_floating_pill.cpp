// The status pill's controller: what each display shows, when its window
// shows, fades and hides, and which delayed hides may still run. Time is a
// manual clock; the window is a fake that records what it is asked.

#include "OverlayFakes.h"
#include "Views/Overlays/FloatingPillController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using PillState = FloatingPillController::PillState;

// Drives a FloatingPillController through its public calls and reads the outcome from the
// controller and from a fake window. Each test starts with a new host, clock and controller, shows
// a state or a notice, then moves the clock by hand, so a single millisecond separates "still
// shown" from "fading out". Slots ending in _data supply the rows for the slot of the same name. A
// test that reads window() must first make the controller create one, through prewarm or a display
// that opens it.
class TestFloatingPill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and again around each data row, so
    // no pending hide or window carries over from one row to the next.
    void init();
    void cleanup();

    void hideThenShowWithinTheFadeKeepsThePill();
    void everyDisplayMakesEarlierHidesStale();
    void eachNoticeHidesAfterItsDelay_data();
    void eachNoticeHidesAfterItsDelay();
    void aNewerNoticeOfTheSameKindIsNotCutShort_data();
    void aNewerNoticeOfTheSameKindIsNotCutShort();
    void doneThenARecordingIsNotHidden();
    void hoveredBubbleWaitsForThePointerToLeave();
    void failureBubbleIsNeverTheSuccessCard();
    void leavingBeforeTheDelayChangesNothing();
    void bubbleHeightIsClampedToTwelveLines_data();
    void bubbleHeightIsClampedToTwelveLines();
    void bubbleIsSizedToItsText();
    void pillSitsAtTheBottomCentre();
    void withoutAScreenTheFrameStays();
    void clicksAreTakenOnlyWhereTheyMatter_data();
    void clicksAreTakenOnlyWhereTheyMatter();
    void idleWindowLeftVisibleIsOrderedOut();
    void resultBeforeAnyWindowOnlyChangesTheState();
    void elapsedTimeFollowsTheRecording();
    void showIdleIsHide();
    void stopButtonRunsTheCallback();
    void whatEachStateShows_data();
    void whatEachStateShows();
    void secondsAreTruncated_data();
    void secondsAreTruncated();
    void snippetsCutWholeCharacters_data();
    void snippetsCutWholeCharacters();
    void copyPutsPlainText();

private:
    // Null until the controller has asked the host for a surface. The tests dereference it
    // unchecked, so the call that creates the window has to come first.
    FakeOverlaySurface *window() const { return m_host->surfaces.isEmpty() ? nullptr : m_host->surfaces.first(); }

    // The controller holds raw pointers to the host and the clock. Members are destroyed in
    // reverse order of declaration, so keeping the controller last lets it go first even when
    // cleanup has not run.
    std::unique_ptr<FakeOverlayHost> m_host;
    std::unique_ptr<ManualOverlayClock> m_clock;
    std::unique_ptr<FloatingPillController> m_pill;
};

void TestFloatingPill::init()
{
    m_host = std::make_unique<FakeOverlayHost>();
    m_clock = std::make_unique<ManualOverlayClock>();
    m_pill = std::make_unique<FloatingPillController>(nullptr, m_host.get(), m_clock.get());
}

void TestFloatingPill::cleanup()
{
    // The controller goes before the clock and the host, because it was built on plain pointers to
    // both.
    m_pill.reset();
    m_clock.reset();
    m_host.reset();
}

// The recording shows at 0 ms, hides at 500 and shows again at 600, while the 200 ms fade would
// have ended at 700. The 5000 ms that follow run well past that end, so a fade callback that still
// acted would be caught.
void TestFloatingPill::hideThenShowWithinTheFadeKeepsThePill()
{
    m_pill->show(PillState::recording());
    m_clock->advance(500);
    m_pill->hide();
    m_clock->advance(100); // half-way through the fade-out
    m_pill->show(PillState::recording());
    m_clock->advance(5000);

    QCOMPARE(m_pill->state(), PillState::recording());
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->alpha(), 1.0);
    // The final visibility alone is not enough: a window ordered out and then brought back would
    // also end up visible. The log shows that it was not taken away in between.
    QVERIFY(!window()->log.contains(QStringLiteral("out")));
}

// Showing the state that is already on display emits no stateChanged, yet it must still raise the
// generation. Otherwise the hide requested just before would count as current and close the pill.
void TestFloatingPill::everyDisplayMakesEarlierHidesStale()
{
    m_pill->show(PillState::processing());
    // Read before hide(), so the later "before + 1" also shows that the hide itself does not raise
    // the generation.
    const qint64 before = m_pill->showGeneration();
    m_pill->hide();
    QSignalSpy changes(m_pill.get(), &FloatingPillController::stateChanged);
    m_pill->show(PillState::processing()); // the same state again
    QCOMPARE(m_pill->showGeneration(), before + 1);
    // No signal here means the state was still "processing" during the fade: hide() leaves it in
    // place until the fade is over.
    QCOMPARE(changes.count(), 0);
    m_pill->show(PillState::processing());
    QCOMPARE(m_pill->showGeneration(), before + 2);
    m_clock->advance(1000);
    QVERIFY(window()->isVisible());
    QCOMPARE(m_pill->state(), PillState::processing());
}

void TestFloatingPill::eachNoticeHidesAfterItsDelay_data()
{
    // The number selects a case in showNotice. The delay is counted from the notice to the start
    // of the fade, not to the moment the window disappears.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("delay");
    QTest::newRow("done") << 0 << 2000;
    QTest::newRow("mode switched") << 1 << 1500;
    QTest::newRow("Rodaz success") << 2 << 3000;
    QTest::newRow("Rodaz failed") << 3 << 4000;
    QTest::newRow("failure bubble") << 4 << 6000; // long enough to read a reason
}

// Lets one set of rows drive five different calls. The text is ignored for a mode switch, whose
// notice is built from the mode alone, and for a failure it is the reason under a fixed heading.
static void showNotice(FloatingPillController &pill, int kind, const QString &text)
{
    switch (kind) {
    case 0: pill.showDone(text); break;
    case 1: pill.showModeSwitched(AppMode::rodaz); break;
    case 2: pill.showRodazSuccess(text); break;
    case 3: pill.showRodazFailed(text); break;
    default: pill.showFailure(QStringLiteral("Not transcribed"), text); break;
    }
}

// Checks both sides of the deadline. For "done" the bubble is intact at 1999 ms, fading at 2000,
// and gone at 2200 with the state back to idle.
void TestFloatingPill::eachNoticeHidesAfterItsDelay()
{
    QFETCH(int, kind);
    QFETCH(int, delay);
    // Needed because a Rodaz result shown before any window exists changes only the state, and
    // window() would then be null.
    m_pill->prewarm();
    showNotice(*m_pill, kind, QStringLiteral("hello"));
    const PillState shown = m_pill->state();
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->alpha(), 1.0); // no fade-in for notices

    m_clock->advance(delay - 1);
    QCOMPARE(m_pill->state(), shown);
    m_clock->advance(1); // the fade-out starts
    // The fake's alpha reads 0.0 as soon as the fade begins, so the end of the fade has to be read
    // from the visibility and the state.
    QCOMPARE(window()->alpha(), 0.0);
    QVERIFY(window()->isVisible());
    m_clock->advance(FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), PillState::idle());
    QVERIFY(!window()->isVisible());
    // Once idle, the window must let clicks through again, although a bubble had been taking them.
    QVERIFY(window()->ignoresMouseEvents());
}

void TestFloatingPill::aNewerNoticeOfTheSameKindIsNotCutShort_data()
{
    // Reuses the same kinds and delays, so a changed delay needs editing in one place only.
    eachNoticeHidesAfterItsDelay_data();
}

// The first notice's timer must not hide the second one.
void TestFloatingPill::aNewerNoticeOfTheSameKindIsNotCutShort()
{
    QFETCH(int, kind);
    QFETCH(int, delay);
    m_pill->prewarm();
    showNotice(*m_pill, kind, QStringLiteral("first"));
    m_clock->advance(1000);
    showNotice(*m_pill, kind, QStringLiteral("second"));
    const PillState second = m_pill->state();

    // For "done" the first notice is due at 2000 ms and would be gone by 2200. The second, shown
    // at 1000, is due at 3000 and gone at 3200. This step stops at 3199: far beyond the first
    // notice's end, and one millisecond before the second's.
    m_clock->advance(delay - 1 + FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), second);
    QVERIFY(window()->isVisible());
    m_clock->advance(1 + FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), PillState::idle());
}

// The bubble's hide is due at 2000 ms, but a recording takes over at 1500. The clock then runs to
// 11500, so that hide falls due while the recording is showing and must be dropped.
void TestFloatingPill::doneThenARecordingIsNotHidden()
{
    m_pill->showDone(QStringLiteral("Dictated text"));
    m_clock->advance(1500);
    m_pill->show(PillState::recording());
    m_clock->advance(10000);
    QCOMPARE(m_pill->state(), PillState::recording());
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->alpha(), 1.0);
}

void TestFloatingPill::hoveredBubbleWaitsForThePointerToLeave()
{
    m_pill->showDone(QStringLiteral("Dictated text"));
    m_pill->setIsHoveringDone(true);
    // The 2000 ms delay runs out while the pointer is over the bubble. The hide is then held
    // rather than cancelled, however long the pointer stays.
    m_clock->advance(2000 + 30000);
    QCOMPARE(m_pill->state(), PillState::done(QStringLiteral("Dictated text")));
    QCOMPARE(window()->alpha(), 1.0);

    m_pill->setIsHoveringDone(false);
    // Leaving starts the fade at once, without a second delay, because the bubble's time had
    // already run out.
    QCOMPARE(window()->alpha(), 0.0); // fading out
    m_clock->advance(FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), PillState::idle());
    QVERIFY(!window()->isVisible());

    // A new bubble starts without the old pending hide.
    m_pill->showDone(QStringLiteral("Next"));
    m_pill->setIsHoveringDone(true);
    // Enters and leaves right away, while the new bubble's own delay has barely begun. Had the
    // held hide survived from the earlier bubble, this leave would start a fade and the state
    // would be idle after 1000 ms.
    m_pill->setIsHoveringDone(false);
    m_clock->advance(1000);
    QCOMPARE(m_pill->state(), PillState::done(QStringLiteral("Next")));
}

// A failure is the bubble in its error look with its own heading; the
// success card's look and "Done" heading are kept for success alone.
void TestFloatingPill::failureBubbleIsNeverTheSuccessCard()
{
    // Counts one change for the success and one for the failure that replaces it. The total of two
    // shows that the bubble does not pass through idle on the way.
    QSignalSpy changed(m_pill.get(), &FloatingPillController::stateChanged);
    m_pill->showDone(QStringLiteral("Dictated text"));
    QVERIFY(m_pill->showsBubble());
    QVERIFY(!m_pill->bubbleIsFailure());
    QCOMPARE(m_pill->bubbleHeading(), QStringLiteral("Done"));

    m_pill->showFailure(QStringLiteral("Not transcribed"), QStringLiteral("Rate limited"));
    QCOMPARE(m_pill->state(), PillState::failed(QStringLiteral("Not transcribed"), QStringLiteral("Rate limited")));
    QVERIFY(m_pill->showsBubble());
    QVERIFY(m_pill->bubbleIsFailure());
    QCOMPARE(m_pill->bubbleHeading(), QStringLiteral("Not transcribed"));
    // The bubble's body comes from doneText() for both kinds, so for a failure it returns the
    // reason and not a dictated text.
    QCOMPARE(m_pill->doneText(), QStringLiteral("Rate limited"));
    QCOMPARE(m_pill->contentSize().width(), FloatingPillController::kBubbleWidth);
    QVERIFY(!window()->ignoresMouseEvents()); // Copy and the hover hold work
    QCOMPARE(changed.size(), 2);

    // Hovering holds it as it holds the success card.
    m_pill->setIsHoveringDone(true);
    m_clock->advance(FloatingPillController::kFailureHideMs + 10000);
    QVERIFY(m_pill->bubbleIsFailure());
    m_pill->setIsHoveringDone(false);
    m_clock->advance(FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), PillState::idle());
    QVERIFY(!m_pill->showsBubble());
}

// Hovering neither stops nor restarts the delay. The pointer is over the bubble from 500 to 1000
// ms, the bubble is still opaque at 1999, and the hide begins at 2000 as if nobody had touched it.
void TestFloatingPill::leavingBeforeTheDelayChangesNothing()
{
    m_pill->showDone(QStringLiteral("Dictated text"));
    m_clock->advance(500);
    m_pill->setIsHoveringDone(true);
    m_clock->advance(500);
    m_pill->setIsHoveringDone(false);
    m_clock->advance(999);
    QCOMPARE(m_pill->state().kind, PillState::Kind::done);
    QCOMPARE(window()->alpha(), 1.0);
    m_clock->advance(1 + FloatingPillController::kFadeOutMs);
    QCOMPARE(m_pill->state(), PillState::idle());
}

void TestFloatingPill::bubbleHeightIsClampedToTwelveLines_data()
{
    QTest::addColumn<double>("textHeight");
    QTest::addColumn<double>("lineHeight");
    QTest::addColumn<int>("height");
    // One line: its measured height rounded up, 4 points and the fixed 104.
    QTest::newRow("one line") << 15.6 << 15.6 << 16 + 4 + 104;
    // 46.8 rounds up to 47, and the extra 4 points are added once for the whole text, not once per
    // line, which gives 155.
    QTest::newRow("three lines") << 46.8 << 15.6 << 47 + 4 + 104;
    // Twelve lines of (line height + 4), rounded up per line.
    QTest::newRow("very long") << 2000.0 << 15.6 << 20 * 12 + 104;
    // 235 + 4 is 239, one below the cap of 240 used in the row above. The text's own height
    // therefore still counts, and the bubble is 343 high instead of 344.
    QTest::newRow("just under the limit") << 235.0 << 15.6 << 235 + 4 + 104;
}

void TestFloatingPill::bubbleHeightIsClampedToTwelveLines()
{
    QFETCH(double, textHeight);
    QFETCH(double, lineHeight);
    QFETCH(int, height);
    QCOMPARE(FloatingPillController::doneBubbleHeight(textHeight, lineHeight), height);
}

// The numbers assume the fake host's default screen of 1440 by 900, whose horizontal centre is
// 720.
void TestFloatingPill::bubbleIsSizedToItsText()
{
    m_pill->showDone(QStringLiteral("Short"));
    const QRect one = window()->frame();
    // 108 is the 4 points of text spacing plus the fixed 104. The text is measured here too,
    // because its height depends on the font of the machine running the test.
    const int oneLine = int(std::ceil(FloatingPillController::measuredTextHeight(QStringLiteral("Short")))) + 108;
    QCOMPARE(one.size(), QSize(560, oneLine));
    QCOMPARE(one.left(), 720 - 280);
    // QRect::bottom() is one less than top plus height, so 1 is added to get the real edge: 850,
    // which leaves 50 below the bubble.
    QCOMPARE(one.bottom() + 1, 900 - 50);

    const QString longText = QStringLiteral("many words in a long dictation ").repeated(200);
    m_pill->showDone(longText);
    // The cap is rounded per line before multiplying. With a line height of 15.6 that is 20 * 12 =
    // 240, whereas rounding the product would give 236.
    const int maxText = int(std::ceil(FloatingPillController::textLineHeight() + 4)) * 12;
    QCOMPARE(window()->frame().height(), maxText + 104);
    QVERIFY(window()->frame().height() > oneLine);

    // Pill states restore the pill's frame.
    m_pill->show(PillState::recording());
    QCOMPARE(window()->frame(), QRect(720 - 210, 900 - 40 - 120, 420, 120));
}

// The main screen starts at x 1920, so its origin has to be added to the centring: 1920 + 1280 -
// 210 puts the left edge at 2990, and the top is at 1280.
void TestFloatingPill::pillSitsAtTheBottomCentre()
{
    m_host->screen = QRect(1920, 0, 2560, 1440); // a second screen to the right as the main one
    m_pill->prewarm();
    QVERIFY(!window()->isVisible()); // placed, not shown
    QCOMPARE(window()->frame(), QRect(1920 + 1280 - 210, 1440 - 40 - 120, 420, 120));
}

// With no screen to measure against, the bubble is still shown, but in the frame placed earlier.
// It keeps the pill's size instead of growing to the bubble's.
void TestFloatingPill::withoutAScreenTheFrameStays()
{
    m_pill->prewarm();
    const QRect placed = window()->frame();
    // The screen is an optional value, and emptying it stands for a desktop that reports none.
    m_host->screen.reset();
    m_pill->showDone(QStringLiteral("text"));
    QCOMPARE(window()->frame(), placed);
    QVERIFY(window()->isVisible());
}

void TestFloatingPill::clicksAreTakenOnlyWhereTheyMatter_data()
{
    QTest::addColumn<PillState>("state");
    QTest::addColumn<bool>("takesClicks");
    QTest::newRow("recording") << PillState::recording() << false;
    QTest::newRow("processing") << PillState::processing() << true;
    QTest::newRow("Rodaz listening") << PillState::rodazListening() << false;
    QTest::newRow("Rodaz thinking") << PillState::rodazThinking() << true;
    QTest::newRow("Rodaz executing") << PillState::rodazExecuting(2) << true;
}

void TestFloatingPill::clicksAreTakenOnlyWhereTheyMatter()
{
    QFETCH(PillState, state);
    QFETCH(bool, takesClicks);
    m_pill->prewarm();
    QVERIFY(window()->ignoresMouseEvents());
    m_pill->show(state);
    QCOMPARE(!window()->ignoresMouseEvents(), takesClicks);
    // Clicks and the stop button go together in these states: the window takes the mouse exactly
    // when there is a button to press. Otherwise it would block whatever lies beneath it.
    QCOMPARE(m_pill->showsStopButton(), takesClicks);
    // The bubble takes clicks for its Copy button.
    m_pill->showDone(QStringLiteral("text"));
    QVERIFY(!window()->ignoresMouseEvents());
}

// Covers a window that became visible without a display call. One watchdog period is enough for
// the controller to notice it and order it out.
void TestFloatingPill::idleWindowLeftVisibleIsOrderedOut()
{
    m_pill->prewarm();
    window()->orderFront(); // shown behind the controller's back
    m_clock->advance(FloatingPillController::kWatchdogMs);
    QVERIFY(!window()->isVisible());
    // Hidden, it has nothing left to wake up for.
    QCOMPARE(m_clock->pending(), 0);

    m_pill->show(PillState::recording());
    // The watchdog acts on an idle controller only, so a recording must survive several periods.
    m_clock->advance(5 * FloatingPillController::kWatchdogMs);
    QVERIFY(window()->isVisible());
}

void TestFloatingPill::resultBeforeAnyWindowOnlyChangesTheState()
{
    m_pill->showRodazSuccess(QStringLiteral("ok"));
    QVERIFY(m_host->surfaces.isEmpty());
    QCOMPARE(m_pill->state(), PillState::rodazSuccess(QStringLiteral("ok")));
    // Exactly the success delay, with no fade added. Without a window there is nothing to fade, so
    // the state returns to idle at 3000 ms rather than 3200.
    m_clock->advance(3000);
    QCOMPARE(m_pill->state(), PillState::idle());
}

void TestFloatingPill::elapsedTimeFollowsTheRecording()
{
    m_pill->show(PillState::recording());
    QCOMPARE(m_pill->elapsed(), 0.0);
    m_clock->advance(3470); // the last tick was at 3.4 s
    QCOMPARE(m_pill->elapsed(), 3.4);
    // Compared through formattedTime because truncation can print a tenth less than the value, as
    // the 65.3 row below shows.
    QCOMPARE(m_pill->accessoryText(), FloatingPillController::formattedTime(3.4));

    // Any other display stops the count; the value stays.
    m_pill->show(PillState::processing());
    const double stopped = m_pill->elapsed();
    m_clock->advance(2000);
    QCOMPARE(m_pill->elapsed(), stopped);

    // A new recording starts from zero.
    m_pill->show(PillState::rodazListening());
    QCOMPARE(m_pill->elapsed(), 0.0);
    m_clock->advance(1000);
    // Ten additions of 0.1 come to slightly less than 1 in doubles and would print as "0.9", so
    // this also rules out a count built that way.
    QCOMPARE(m_pill->accessoryText(), QStringLiteral("1.0"));
}

// The state reads idle before the clock has moved, while the window still needs the whole fade to
// disappear.
void TestFloatingPill::showIdleIsHide()
{
    m_pill->show(PillState::recording());
    m_pill->show(PillState::idle());
    QCOMPARE(m_pill->state(), PillState::idle());
    QCOMPARE(window()->alpha(), 0.0);
    m_clock->advance(FloatingPillController::kFadeOutMs);
    QVERIFY(!window()->isVisible());
}

void TestFloatingPill::stopButtonRunsTheCallback()
{
    m_pill->show(PillState::processing());
    // An empty onStop must be skipped, since calling an empty std::function throws.
    m_pill->stop(); // unset: nothing
    QCOMPARE(m_pill->state(), PillState::processing());
    int stops = 0;
    m_pill->onStop = [&stops] { ++stops; };
    m_pill->stop();
    QCOMPARE(stops, 1);
}

// Qt Test stores the plain string literals streamed here as QString, so they match the QString
// columns. The cells of a row must follow the order in which the columns are declared.
void TestFloatingPill::whatEachStateShows_data()
{
    QTest::addColumn<PillState>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("titleColor");
    QTest::addColumn<QString>("glowColor");
    QTest::addColumn<QString>("indicator");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("accessory");
    QTest::addColumn<QString>("accessoryText");

    const QString red = QStringLiteral("#ef4444"), yellow = QStringLiteral("#facc15");
    // Lower case, because QColor::name() returns lower-case hex and the comparison is between
    // strings.
    const QString green = QStringLiteral("#22c55e"), lime = QStringLiteral("#dff000");
    QTest::newRow("recording") << PillState::recording() << "Listening" << "Release to stop" << "#ffffff" << red
                               << "dot" << "" << "time" << "0.0";
    QTest::newRow("processing") << PillState::processing() << "Transcribing" << "Hang tight..." << yellow << yellow
                                << "spinner" << "" << "dots" << "";
    QTest::newRow("processing, with a note")
        << PillState::processing(QString::fromUtf8("Still waiting for the last text — Esc cancels")) << "Transcribing"
        << QString::fromUtf8("Still waiting for the last text — Esc cancels") << yellow << yellow << "spinner" << ""
        << "dots" << "";
    QTest::newRow("Rodaz listening") << PillState::rodazListening() << "Rodaz Listening" << "Release to execute"
                                     << lime << lime << "dot" << "" << "time" << "0.0";
    QTest::newRow("Rodaz thinking") << PillState::rodazThinking() << "Thinking..." << "Generating script..." << lime
                                    << lime << "spinner" << "" << "dots" << "";
    // Given only the attempt number, the total is 5. The next row passes its own total, which must
    // reach both the title and the accessory.
    QTest::newRow("Rodaz executing") << PillState::rodazExecuting(2) << "Executing (attempt 2/5)"
                                     << "Running script..." << lime << lime << "spinner" << "" << "attempt" << "2/5";
    QTest::newRow("Rodaz executing, of two") << PillState::rodazExecuting(1, 2) << "Executing (attempt 1/2)"
                                             << "Running script..." << lime << lime << "spinner" << "" << "attempt"
                                             << "1/2";
    QTest::newRow("Rodaz awaiting approval") << PillState::rodazAwaitingApproval() << "Waiting for you"
                                             << "Approve or cancel the script in Orvel" << lime << lime << "symbol"
                                             << "exclamationmark.bubble.fill" << "dots" << "";
    // The message is cut to 20 characters before the dots: "Opened the calculato" is 6 + 1 + 3 + 1
    // + 9.
    QTest::newRow("Rodaz success") << PillState::rodazSuccess(QStringLiteral("Opened the calculator app"))
                                   << "Rodaz Done" << "Command executed" << green << green << "symbol"
                                   << "wand.and.stars" << "snippet" << "Opened the calculato...";
    QTest::newRow("Rodaz failed") << PillState::rodazFailed(QStringLiteral("No such file"))
                                  << "Rodaz Failed" << "Max retries reached" << red << red << "symbol"
                                  << "xmark.circle.fill" << "snippet" << "No such file";
    // A cause takes the place of "Max retries reached" in the subtitle, while the snippet still
    // shows the first argument.
    QTest::newRow("Rodaz failed, with a cause")
        << PillState::rodazFailed(QStringLiteral("Refused"), QStringLiteral("Blocked by the safety check"))
        << "Rodaz Failed" << "Blocked by the safety check" << red << red << "symbol" << "xmark.circle.fill"
        << "snippet" << "Refused";
    QTest::newRow("mode switched") << PillState::modeSwitched(QStringLiteral("Rodaz"), QStringLiteral("wand.and.stars"))
                                   << "Rodaz Mode" << "Mode switched" << yellow << yellow << "symbol"
                                   << "wand.and.stars" << "none" << "";
}

void TestFloatingPill::whatEachStateShows()
{
    QFETCH(PillState, state);
    m_pill->show(state);
    QTEST(m_pill->title(), "title");
    QTEST(m_pill->subtitle(), "subtitle");
    QTEST(m_pill->titleColor().name(), "titleColor");
    QTEST(m_pill->glowColor().name(), "glowColor");
    QTEST(m_pill->indicator(), "indicator");
    QTEST(m_pill->indicatorSymbol(), "symbol");
    QTEST(m_pill->accessory(), "accessory");
    QTEST(m_pill->accessoryText(), "accessoryText");
}

void TestFloatingPill::secondsAreTruncated_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("text");
    // The fraction is cut, not rounded: 0.47 * 10 is 4.7, which becomes 4. Rounding would show 3.5
    // before that time was reached.
    QTest::newRow("3.47") << 3.47 << "3.4";
    QTest::newRow("12.0") << 12.0 << "12.0";
    QTest::newRow("0.99") << 0.99 << "0.9";
    QTest::newRow("125.5, no minutes") << 125.5 << "125.5";
    // (65.3 - 65) * 10 is just under 3 in doubles.
    QTest::newRow("65.3") << 65.3 << "65.2";
    QTest::newRow("zero") << 0.0 << "0.0";
}

void TestFloatingPill::secondsAreTruncated()
{
    QFETCH(double, elapsed);
    QTEST(FloatingPillController::formattedTime(elapsed), "text");
}

void TestFloatingPill::snippetsCutWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("snippet");
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    QTest::newRow("20 of 20") << twenty << 20 << twenty;
    // The dots come on top of the limit, so 21 letters turn into 20 plus three dots, longer than
    // the original. A text exactly at the limit stays whole.
    QTest::newRow("21 of 20") << twenty + QStringLiteral("u") << 20 << twenty + QStringLiteral("...");
    QTest::newRow("25 of 25") << twenty + QStringLiteral("uvwxy") << 25 << twenty + QStringLiteral("uvwxy");
    QTest::newRow("26 of 25") << twenty + QStringLiteral("uvwxyz") << 25 << twenty + QStringLiteral("uvwxy...");
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("21 emoji") << emoji.repeated(21) << 20 << emoji.repeated(20) + QStringLiteral("...");
    // Each of these emoji takes two UTF-16 units, so QString reports a length of 40. A limit
    // applied to that length would cut a text that fits.
    QTest::newRow("20 emoji") << emoji.repeated(20) << 20 << emoji.repeated(20);
    // A family emoji is one character of several code points.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("joined emoji") << family.repeated(21) << 20 << family.repeated(20) + QStringLiteral("...");
    // A letter and its combining accent are two code points but one character. Cutting between
    // them would leave a bare "e" at the end.
    QTest::newRow("accents") << QStringLiteral("e\u0301").repeated(21) << 20
                             << QStringLiteral("e\u0301").repeated(20) + QStringLiteral("...");
    QTest::newRow("empty") << QString() << 20 << QString();
}

void TestFloatingPill::snippetsCutWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QTEST(FloatingPillController::snippet(text, limit), "snippet");
}

void TestFloatingPill::copyPutsPlainText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Puts HTML on the clipboard first, so that a copy which left the old formats in place would
    // be noticed. The clipboard takes ownership of the object, so it is not deleted here.
    auto *old = new QMimeData;
    old->setHtml(QStringLiteral("<b>old</b>"));
    clipboard->setMimeData(old);

    // The accent, the emoji, the line break and the two trailing spaces would each reveal a copy
    // that trims or converts the text.
    const QString text = QStringLiteral("Exact text \u00e9\U0001F600\nsecond line  ");
    m_pill->copyText(text);
    QCOMPARE(clipboard->text(), text);
    QVERIFY(!clipboard->mimeData()->hasHtml());
}

// Supplies the application object that the clipboard needs. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFloatingPill)
#include "tst_floating_pill.moc"
