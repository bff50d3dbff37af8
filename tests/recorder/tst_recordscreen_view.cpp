// The record screen as the user meets it, offscreen: the record button,
// the Return key, the Rodaz field and chips, Copy and Clear, the error
// banner and leaving the screen reach the controller and show its state.

#include "FakeTranscription.h"
#include "Models/ModelStore.h"
#include "StateFixture.h"
#include "Views/Recorder/RecordScreenController.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Loads the screen's QML into a real window, sends it synthesized clicks and keys, and checks the
// shared AppState, the transcript store and the fake engine's start and stop counters. init()
// builds fresh state, store and engine for each test, but the test calls create() itself, so it
// can first set the mode, key or transcript the screen opens with. create() hands those objects to
// the QML and puts callbacks in place that fill m_toRodaz and m_clipboard. Tests then look items
// up with shown(), act through click(), type() or key events, and feed speech in with the engine's
// update().
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

class TestRecordScreenView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buttonRecordsAndTheTranscriptTakesOver();
    void returnKeyStartsAndStops();
    void returnRecordsUnlessTheTranscriptIsBeingEdited();
    void tabReachesTheTranscriptAndLeavesIt();
    void typedCommandGoesToRodazWithReturn();
    void chipSendsItsSuggestion();
    void rodazAreaOnlyInRodazModeWhileIdle();
    void copyAndClear();
    void bannerShowsTheErrorUntilClosed();
    void leavingWhileRecordingSavesIt();
    void leavingForAnotherScreenSavesIt();

private:
    // The screen alone, or whatever holds it (root properties appState and
    // modelContainer).
    void create(const QByteArray &qml = "import QtQuick\nimport Orvel\nRecordScreen { width: 1100; height: 580 }");
    // The shown item of that name (both layouts carry a record button).
    QQuickItem *shown(const QString &name) const;
    void click(QQuickItem *item);
    void type(const QString &text);
    // findChild searches at any depth, so this works when the root is the screen itself and when a
    // StackView holds it. It needs a live m_screen, so create() must have run.
    RecordScreenController *controller() const { return m_screen->findChild<RecordScreenController *>(); }

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    // One folder serves the whole run; init() keeps the tests apart by naming each database after
    // its test function.
    QTemporaryDir m_dir;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<FakeTranscription> m_engine;
    QQmlEngine *m_qml = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    // A QPointer because a test may delete the screen itself: it then turns null, and the delete
    // in cleanup() does nothing.
    QPointer<QQuickItem> m_screen;
    QStringList m_toRodaz;
    QStringList m_clipboard;
};

void TestRecordScreenView::initTestCase()
{
    // Qt takes the graphics API only before the first QQuickWindow exists, so it is set here and
    // not in create().
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_qml = new QQmlEngine(this);
    m_qml->addImportPath(QStringLiteral("qrc:/"));
}

void TestRecordScreenView::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    // Recording needs a key: with an empty one the record button shows the error banner instead of
    // starting the engine.
    m_state->setGroqKey(QStringLiteral("gsk_test"));
    m_store = std::make_unique<ModelStore>();
    QString error;
    // A file of its own per test keeps the transcript counts exact; a shared one would carry rows
    // from one test into the next.
    QVERIFY2(m_store->open(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".sqlite"), &error),
             qPrintable(error));
    m_engine = std::make_unique<FakeTranscription>();
    // QtTest runs all tests on the same object, so these lists would otherwise keep the entries of
    // the test before.
    m_toRodaz.clear();
    m_clipboard.clear();
}

// Builds the root from the QML text, swaps in the fakes and shows it in an active window. State
// the screen should open with must be set before the call.
void TestRecordScreenView::create(const QByteArray &qml)
{
    QQmlComponent component(m_qml);
    component.setData(qml, QUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Initial properties are set before the component completes, so the screen does not first come
    // up without its state and store.
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("appState"), QVariant::fromValue(m_state)},
         {QStringLiteral("modelContainer"), QVariant::fromValue(static_cast<QObject *>(m_store.get()))}});
    QVERIFY2(object, qPrintable(component.errorString()));
    m_screen = qobject_cast<QQuickItem *>(object);
    QVERIFY(m_screen);

    RecordScreenController *screen = controller();
    QVERIFY(screen);
    // The fake engine has to be in place before the first click or key, since that may already
    // start a recording.
    screen->setTranscription(m_engine.get());
    // The callbacks are matched by position. The third receives copied text and records it; the
    // second drops its request without calling the completion.
    screen->setServices({
        [] { return std::optional<QString>(); },
        [](const CommandModeService::Request &, QObject *, CommandModeService::Completion) {},
        [this](const QString &text) { m_clipboard << text; },
        [](bool) {},
        [] { return QStringList(); },
    });
    screen->setRodazHandler([this](const QString &text) { m_toRodaz << text; });

    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1100, 580);
    // This gives the item a place in the scene but not an owner, which is why cleanup() deletes
    // the screen separately from the window.
    m_screen->setParentItem(m_window->contentItem());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Key events reach the focused item only in an active window, so the keyboard tests depend on
    // this wait.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The order matters: destroying the screen during a recording still stops the engine, saves the
// transcript and changes the state, so the screen goes first and the objects it uses after it.
void TestRecordScreenView::cleanup()
{
    delete m_screen;
    m_window.reset();
    m_engine.reset();
    m_store.reset();
    m_fixture.reset();
}

// Searches breadth first and returns the first item of that name that is really on screen, or
// null. Null also serves as the answer for "not shown", so callers use it in both directions.
QQuickItem *TestRecordScreenView::shown(const QString &name) const
{
    // The visual tree: a repeater's items are not QObject children.
    QList<QQuickItem *> items{m_screen};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        items += item->childItems();
        if (item->objectName() != name)
            continue;
        // isVisible() already accounts for hidden parents but not for opacity, so the parents are
        // walked too. An item with opacity 1 inside a layout at 0.5 counts as not shown;
        // QTRY_VERIFY around shown() thus waits until a fade is over.
        bool onScreen = item->isVisible();
        for (QQuickItem *up = item; onScreen && up; up = up->parentItem())
            onScreen = up->opacity() > 0.99;
        if (onScreen)
            return item;
    }
    return nullptr;
}

// Clicks the item's centre in window coordinates. A null item, as shown() gives for a hidden one,
// is recorded as a failure and no click is sent.
void TestRecordScreenView::click(QQuickItem *item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// Sends one key click per character to whatever has the focus. Only Latin-1 text works, as
// toLatin1() turns other characters into 0.
void TestRecordScreenView::type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window.get(), c.toLatin1());
}

void TestRecordScreenView::buttonRecordsAndTheTranscriptTakesOver()
{
    create();
    QTRY_VERIFY(shown("recorder.idleLayout"));
    QVERIFY(!shown("recorder.activeLayout"));

    click(shown("recorder.micButton"));
    QCOMPARE(m_engine->starts, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    // No text yet: still the idle layout, now listening.
    QVERIFY(shown("recorder.listening"));

    // The arrival of text, not the start of the recording, is what switches the layout.
    m_engine->update(QStringLiteral("hello from the window"));
    QTRY_VERIFY(shown("recorder.activeLayout"));
    QVERIFY(!shown("recorder.actions"));

    // Both layouts have an item of this name; shown() now finds the one in the active layout.
    click(shown("recorder.micButton"));
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // Checked without waiting: the transcript is stored within the click that stops the recording.
    QCOMPARE(m_store->transcripts().size(), 1);
    QCOMPARE(m_store->transcripts().constFirst().text, QStringLiteral("hello from the window"));
    QTRY_VERIFY(shown("recorder.actions"));
    QVERIFY(shown("recorder.copy"));
    QVERIFY(!shown("recorder.send")); // dictation: nothing to send
}

void TestRecordScreenView::returnKeyStartsAndStops()
{
    create();
    // No click has given the screen the focus yet, and Return records only when the key reaches
    // it.
    m_screen->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    m_engine->update(QStringLiteral("by keyboard"));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(m_store->transcripts().size(), 1);
}

void TestRecordScreenView::returnRecordsUnlessTheTranscriptIsBeingEdited()
{
    // Text present from the outset opens the screen with the transcript editor, without a
    // recording.
    m_state->setLiveTranscript(QStringLiteral("said before"));
    create();
    m_screen->forceActiveFocus();
    QQuickItem *edit = nullptr;
    QTRY_VERIFY((edit = shown("recorder.transcript.edit")));

    // A click into the editor: Return edits the text.
    click(edit);
    QVERIFY(edit->hasActiveFocus());
    // The click put the cursor wherever it landed; Ctrl+End moves it to the end, so the new line
    // makes exactly "said before\n".
    QTest::keyClick(m_window.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("said before\n"));
    QCOMPARE(m_engine->starts, 0);

    // The record button ends the editing: after the recording Return records again.
    auto pressRecordButton = [this] {
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = shown("recorder.micButton")));
        click(button);
    };
    pressRecordButton();
    QCOMPARE(m_engine->starts, 1);
    m_engine->update(QStringLiteral("new words"));
    // Stopped through the controller, so that no further click or key can move the focus before it
    // is checked.
    controller()->stopRecording();
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QTRY_VERIFY(shown("recorder.transcript.edit"));
    QVERIFY(!edit->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_engine->starts, 2);
    m_engine->update(QStringLiteral("more words"));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    // A new recording replaces the earlier text: "new words" is gone, not continued.
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("more words"));

    // A click beside the editor ends the editing too.
    QTRY_VERIFY(shown("recorder.transcript.edit"));
    click(edit);
    QVERIFY(edit->hasActiveFocus());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(12, 500));
    QVERIFY(!edit->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_engine->starts, 3);
    m_engine->update(QStringLiteral("last words"));
    QTest::keyClick(m_window.get(), Qt::Key_Return);

    // Clear leaves the focus where Return records, not in the emptied editor.
    QTRY_VERIFY(shown("recorder.clear"));
    click(edit);
    QVERIFY(edit->hasActiveFocus());
    click(shown("recorder.clear"));
    QCOMPARE(m_state->liveTranscript(), QString());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_engine->starts, 4);
    QCOMPARE(m_state->recordingState(), RecordingState::recording);
    // Had Return gone to the editor, the transcript would now be a single line break.
    QCOMPARE(m_state->liveTranscript(), QString());
}

void TestRecordScreenView::tabReachesTheTranscriptAndLeavesIt()
{
    m_state->setLiveTranscript(QStringLiteral("said before"));
    create();
    m_screen->forceActiveFocus();
    QQuickItem *edit = nullptr;
    QTRY_VERIFY((edit = shown("recorder.transcript.edit")));
    QTRY_VERIFY(shown("recorder.copy"));
    // The number of stops before the editor is left open; ten Tabs are the limit.
    for (int i = 0; i < 10 && !edit->hasActiveFocus(); ++i)
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(edit->hasActiveFocus());
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Transcript"));

    // The keys edit the text; Tab types nothing and goes on to the actions.
    QTest::keyClick(m_window.get(), Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" now"));
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("said before now"));
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(!edit->hasActiveFocus());
    // A Tab taken as text would have added a tab character here.
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("said before now"));
    QVERIFY(shown("recorder.copy")->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Backtab);
    QVERIFY(edit->hasActiveFocus());
    QCOMPARE(m_state->liveTranscript(), QStringLiteral("said before now"));
    QCOMPARE(m_engine->starts, 0);
}

void TestRecordScreenView::typedCommandGoesToRodazWithReturn()
{
    m_state->setAppMode(AppMode::rodaz);
    create();
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = shown("recorder.rodazInput.field")));
    QQuickItem *send = shown("recorder.rodazInput.send");
    QVERIFY(send);

    // Spaces only: nothing to send, the button does nothing.
    field->forceActiveFocus();
    type(QStringLiteral("   "));
    click(send);
    QVERIFY(m_toRodaz.isEmpty());

    type(QStringLiteral("open mail"));
    // The three spaces typed earlier are still in the field. Sending trims them, so "   open mail"
    // arrives as "open mail".
    QCOMPARE(controller()->rodazTextInput(), QStringLiteral("   open mail"));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(m_toRodaz, QStringList{QStringLiteral("open mail")});
    QCOMPARE(field->property("text").toString(), QString());
    // Return in the field sends; it never starts a recording.
    QCOMPARE(m_engine->starts, 0);

    type(QStringLiteral("empty the trash"));
    click(send);
    QCOMPARE(m_toRodaz.size(), 2);
    QCOMPARE(m_toRodaz.last(), QStringLiteral("empty the trash"));
}

void TestRecordScreenView::chipSendsItsSuggestion()
{
    m_state->setAppMode(AppMode::rodaz);
    create();
    QQuickItem *chip = nullptr;
    QTRY_VERIFY((chip = shown("recorder.rodazSuggestion.1")));
    click(chip);
    // The number in the item's name is the zero-based index into suggestions(), so this is the
    // second chip.
    QCOMPARE(m_toRodaz, QStringList{controller()->suggestions().at(1)});
    QCOMPARE(controller()->rodazTextInput(), QString());
}

void TestRecordScreenView::rodazAreaOnlyInRodazModeWhileIdle()
{
    create();
    QTRY_VERIFY(shown("recorder.idleLayout"));
    QVERIFY(!shown("recorder.rodazInput"));
    m_state->setAppMode(AppMode::rodaz);
    QTRY_VERIFY(shown("recorder.rodazInput"));

    // The dictation toggle records; the area goes while it does.
    click(shown("recorder.rodazInput.dictation"));
    // After the first click dictation is off and nothing has started; the second click is the one
    // that records.
    QVERIFY(controller()->micDictationActive() == false);
    QCOMPARE(m_engine->starts, 0);
    click(shown("recorder.rodazInput.dictation"));
    QCOMPARE(m_engine->starts, 1);
    QTRY_VERIFY(!shown("recorder.rodazInput"));
    click(shown("recorder.micButton"));
    QTRY_VERIFY(shown("recorder.rodazInput"));

    // No recording runs now: a busy Rodaz state alone is enough to hide the area.
    m_state->setRodazState(RodazExecutionState::generatingScript());
    QTRY_VERIFY(!shown("recorder.rodazInput"));
}

void TestRecordScreenView::copyAndClear()
{
    m_state->setLiveTranscript(QStringLiteral(" said before "));
    create();
    QTRY_VERIFY(shown("recorder.actions"));
    click(shown("recorder.copy"));
    // Copy passes the text on unchanged, with its outer spaces, unlike sending to Rodaz.
    QCOMPARE(m_clipboard, QStringList{QStringLiteral(" said before ")});
    QVERIFY(controller()->showCopied());

    click(shown("recorder.clear"));
    QCOMPARE(m_state->liveTranscript(), QString());
    QTRY_VERIFY(shown("recorder.idleLayout"));
}

void TestRecordScreenView::bannerShowsTheErrorUntilClosed()
{
    // Takes back the key set in init(), so the click fails before it reaches the engine.
    m_state->setGroqKey(QString());
    create();
    QVERIFY(!shown("recorder.errorBanner"));
    click(shown("recorder.micButton"));
    QCOMPARE(m_engine->starts, 0);
    QTRY_VERIFY(shown("recorder.errorBanner"));
    QVERIFY(!controller()->errorText().isEmpty());

    click(shown("recorder.errorBanner.close"));
    QCOMPARE(controller()->errorText(), QString());
    QTRY_VERIFY(!shown("recorder.errorBanner"));
}

void TestRecordScreenView::leavingWhileRecordingSavesIt()
{
    // Rodaz mode is chosen on purpose: leaving stores the unfinished command but must not send it
    // to be carried out.
    m_state->setAppMode(AppMode::rodaz);
    create();
    click(shown("recorder.micButton"));
    m_engine->update(QStringLiteral("shut down the"));
    delete m_screen;
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(m_store->transcripts().size(), 1);
    QVERIFY(m_toRodaz.isEmpty());
}

void TestRecordScreenView::leavingForAnotherScreenSavesIt()
{
    // As the main window changes screens: the record screen is replaced.
    create("import QtQuick\nimport QtQuick.Controls\nimport Orvel\n"
           "StackView { id: stack; width: 1100; height: 580\n"
           "  property AppState appState; property QtObject modelContainer\n"
           "  initialItem: RecordScreen { appState: stack.appState; modelContainer: stack.modelContainer }\n"
           "  Component { id: elsewhere; Item {} }\n"
           "  function goElsewhere() { replace(null, elsewhere, {}, StackView.Immediate) }\n"
           "}");
    click(shown("recorder.micButton"));
    m_engine->update(QStringLiteral("half a thought"));
    // Here m_screen is the StackView, which outlives the replaced record screen. The checks follow
    // without a wait, so stopping and saving must happen within this call.
    QMetaObject::invokeMethod(m_screen, "goElsewhere");
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_state->recordingState(), RecordingState::idle);
    QCOMPARE(m_store->transcripts().size(), 1);
    QCOMPARE(m_store->transcripts().constFirst().text, QStringLiteral("half a thought"));
}

QTEST_MAIN(TestRecordScreenView)
#include "tst_recordscreen_view.moc"
