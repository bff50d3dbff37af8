// The approval card in the running application: a Rodaz script that needs
// the user's approval waits on the card in the main window, which comes to
// the front with the card holding the keyboard; "Execute" lets the run go
// on, "Cancel" ends it without running anything; either way the window
// then goes back to where it was.

#include "App/AppDelegate.h"
#include "App/OrvelApp.h"
#include "FakeSoundService.h"
#include "MainThreadWatchdog.h"
#include "StartedApp.h"
#include "Models/AppState.h"
#include "Services/AI/LLMService.h"
#include "Services/AI/ScriptExecutionService.h"
#include "Services/Rodaz/RodazAutoFixService.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Overlays/ScriptApprovalBridge.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

using Kind = RodazExecutionState::Kind;

// A model that always writes the same script, answering on the next turn of
// the event loop as a real request does.
class OneScriptModel final : public LLMService
{
public:
    explicit OneScriptModel(QString script)
        : m_script(std::move(script))
    {
    }
    void generateScript(const ScriptRequest &, QObject *context, Completion done) override
    {
        QTimer::singleShot(0, context, [done, script = m_script] {
            done(ScriptResponse{ScriptType::shellScript, script, QStringLiteral("Opens the calculator.")});
        });
    }

private:
    QString m_script;
};

const QString kCalculator = QStringLiteral("gnome-calculator &");

} // namespace

class TestApprovalCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void theCardAnswersTheWaitingRun_data();
    void theCardAnswersTheWaitingRun();
    void escapeWhileTheCardShowsRefuses();
    void keyboardAnswersOnlyOnPurpose();
    void theCardKeepsTheKeysAfterTheUserWasElsewhere();
    void aLongScriptShowsToItsLastLine();
    void theScriptCanBeSelectedAndCopied();

private:
    QQuickItem *find(const char *objectName) const;
    void click(const char *objectName);

    QQuickItem *scriptList() const { return find("scriptList"); }
    // The row of the script list at `index` once it is laid out.
    QQuickItem *row(int index) const;

    FakeSoundService m_sounds;
    std::unique_ptr<OrvelApp> m_app;
    QStringList m_ran;
    QString m_script = kCalculator;
};

// One application for every test, as a user has: the global shortcuts it
// registers live as long as the process.
void TestApprovalCard::initTestCase()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QFile::remove(AppState::openUserSettings()->fileName());
    {
        // Onboarding done, so the arrow keys would walk the tabs if they got
        // past the card.
        auto settings = AppState::openUserSettings();
        settings->setValue(QStringLiteral("hasCompletedOnboarding"), true);
    }
    SoundService::setShared(&m_sounds);

    QString failure;
    m_app = startedApp(&failure);
    QVERIFY2(m_app, qPrintable(failure));
    m_app->appState()->setGroqKey(QStringLiteral("gsk"));

    RodazCoordinator::Services services;
    services.scriptClient = [this](LLMProvider, AppState *) { return std::make_unique<OneScriptModel>(m_script); };
    services.executeScript = [this](const QString &script, ScriptType) {
        m_ran.append(script);
        ScriptExecutionResult result;
        result.output = QStringLiteral("ok");
        return QtFuture::makeReadyFuture(result);
    };
    services.verify = [](const QString &, const QString &, const QString &, const QString &, QObject *,
                         RodazAutoFixService::VerifyDone done) { done({true, QStringLiteral("Looks done.")}); };
    services.osContext = [] { return QString(); };
    services.playCue = [](SoundService::Cue) {};
    services.speak = [](const QString &) {};
    services.schedule = [](std::chrono::milliseconds, QObject *, std::function<void()>) {};
    m_app->rodazCoordinator()->setServices(services);
}

void TestApprovalCard::init()
{
    m_app->rodazCoordinator()->cancelPipeline();
    m_app->appState()->setCurrentView(AppView::recorder);
    m_ran.clear();
    m_script = kCalculator;
}

void TestApprovalCard::cleanupTestCase()
{
    m_app.reset();
    SoundService::setShared(nullptr);
}

QQuickItem *TestApprovalCard::find(const char *objectName) const
{
    return m_app->mainWindow()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

QQuickItem *TestApprovalCard::row(int index) const
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(scriptList(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

void TestApprovalCard::click(const char *objectName)
{
    QQuickItem *item = find(objectName);
    QVERIFY2(item, objectName);
    QTRY_VERIFY(item->isVisible() && item->width() > 0);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_app->mainWindow(), Qt::LeftButton, {}, centre.toPoint());
}

void TestApprovalCard::theCardAnswersTheWaitingRun_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("Execute") << "executeButton" << QStringList{kCalculator};
    QTest::newRow("Cancel") << "cancelButton" << QStringList{};
}

void TestApprovalCard::theCardAnswersTheWaitingRun()
{
    QFETCH(QString, button);
    QFETCH(QStringList, ran);
    AppState *state = m_app->appState();
    QQuickWindow *window = m_app->mainWindow();
    // The user is elsewhere: the window is closed, and the live transcript
    // holds an older dictation.
    QVERIFY(!window->close());
    QTRY_VERIFY(!window->isVisible());
    state->setLiveTranscript(QStringLiteral("an older dictation"));

    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("open the calculator"));
    QTRY_COMPARE(state->rodazState().kind, Kind::awaitingPermission);
    QTRY_VERIFY(m_app->approvalBridge()->isWaiting());

    // The window comes forward with the card of this command.
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(window->isActive());
    QQuickItem *command = find("userCommand");
    QVERIFY(command);
    QTRY_VERIFY(command->isVisible());
    QCOMPARE(command->property("text").toString(), QStringLiteral("\"open the calculator\""));

    // The card holds the keyboard: Return and the arrows reach neither the
    // buttons nor the tabs beneath.
    QQuickItem *layer = find("approvalLayer");
    QVERIFY(layer);
    QTRY_VERIFY(layer->hasActiveFocus());
    const AppView view = state->currentView();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space})
        QTest::keyClick(window, key);
    QCOMPARE(state->currentView(), view);
    QVERIFY(layer->hasActiveFocus());
    QVERIFY(m_app->approvalBridge()->isWaiting());
    QVERIFY(m_ran.isEmpty());

    // "Execute" counts once the card has been fully shown for a moment.
    QTRY_VERIFY(m_app->approvalBridge()->isArmed());
    click(button.toLatin1().constData());
    QTRY_VERIFY(!m_app->approvalBridge()->isWaiting());
    QTRY_COMPARE(m_ran, ran);
    if (ran.isEmpty())
        QTRY_COMPARE(state->rodazState().kind, Kind::idle);
    else
        QTRY_COMPARE(state->rodazState().kind, Kind::success);
    QTRY_VERIFY(!layer->isVisible());
    // Answered either way, the window goes back to where the user left it:
    // closed (a script ran only once it was).
    QTRY_VERIFY(!window->isVisible());
}

void TestApprovalCard::escapeWhileTheCardShowsRefuses()
{
    AppState *state = m_app->appState();
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("open the calculator"));
    QTRY_VERIFY(m_app->approvalBridge()->isWaiting());

    // Escape is the hotkey layer's cancel-all: the run is cancelled.
    m_app->rodazCoordinator()->cancelPipeline();

    QVERIFY(!m_app->approvalBridge()->isWaiting());
    QCOMPARE(state->rodazState().kind, Kind::idle);
    QQuickItem *layer = find("approvalLayer");
    QVERIFY(layer);
    QTRY_VERIFY(!layer->isVisible());
    QVERIFY(m_ran.isEmpty());
}

// Tab goes round the card's script box and two buttons and nowhere else;
// Space answers nothing, and Return on "Execute" runs the script only once
// the card is armed.
void TestApprovalCard::keyboardAnswersOnlyOnPurpose()
{
    QQuickWindow *window = m_app->mainWindow();
    window->show();
    QTRY_VERIFY(window->isExposed());
    ScriptApprovalBridge *bridge = m_app->approvalBridge();
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("open the calculator"));
    QTRY_VERIFY(bridge->isWaiting());
    QQuickItem *layer = find("approvalLayer");
    QTRY_VERIFY(layer->hasActiveFocus());
    QQuickItem *cancel = find("cancelButton");
    QQuickItem *execute = find("executeButton");
    QQuickItem *script = scriptList();
    QTRY_VERIFY(cancel->isVisible() && execute->isVisible() && script->isVisible());

    for (QQuickItem *expected : {script, cancel, execute, script, cancel, execute}) {
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(expected->hasActiveFocus());
    }
    QTest::keyClick(window, Qt::Key_Backtab);
    QVERIFY(cancel->hasActiveFocus());
    // Return and Space on the script box answer nothing either.
    QTest::keyClick(window, Qt::Key_Backtab);
    QVERIFY(script->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(bridge->isWaiting());
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(cancel->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(execute->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(bridge->isWaiting());
    // Return before the card is armed does nothing; a press after it does.
    if (!bridge->isArmed()) {
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(bridge->isWaiting());
    }
    QTRY_VERIFY(bridge->isArmed());
    QVERIFY(m_ran.isEmpty());
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(!bridge->isWaiting());
    QTRY_COMPARE(m_ran, QStringList{QStringLiteral("gnome-calculator &")});
}

// The user leaves the waiting card for another window and comes back: the
// card still holds the keys, so Return and Tab reach nothing beneath it (in
// Rodaz mode Return on the record screen would start a recording).
void TestApprovalCard::theCardKeepsTheKeysAfterTheUserWasElsewhere()
{
    AppState *state = m_app->appState();
    state->setAppMode(AppMode::rodaz);
    QQuickWindow *window = m_app->mainWindow();
    window->show();
    QTRY_VERIFY(window->isExposed());
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("open the calculator"));
    QTRY_VERIFY(m_app->approvalBridge()->isWaiting());
    QQuickItem *layer = find("approvalLayer");
    QTRY_VERIFY(layer->hasActiveFocus());
    QTRY_VERIFY(window->isActive());

    QWindow elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    QTRY_VERIFY(elsewhere.isActive());
    QVERIFY(!window->isActive());
    // Whatever reacts to the lost focus has had its turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    elsewhere.hide();
    window->requestActivate();
    QTRY_VERIFY(window->isActive());

    QTRY_VERIFY(layer->hasActiveFocus());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Down})
        QTest::keyClick(window, key);
    QCOMPARE(state->recordingState(), RecordingState::idle);
    QCOMPARE(state->currentView(), AppView::recorder);
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(scriptList()->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(find("cancelButton")->hasActiveFocus());
    QVERIFY(m_app->approvalBridge()->isWaiting());
    m_app->rodazCoordinator()->cancelPipeline();
    state->setAppMode(AppMode::dictation);
}

// A script of megabytes: the card opens with the window answering all the
// while, and its last line can be reached with the keyboard (End) and is
// the script's own last line; the wheel scrolls the box.
void TestApprovalCard::aLongScriptShowsToItsLastLine()
{
    QQuickWindow *window = m_app->mainWindow();
    window->show();
    QTRY_VERIFY(window->isExposed());
    ScriptApprovalBridge *bridge = m_app->approvalBridge();
    QQuickItem *layer = find("approvalLayer");

    // A card as tall has been up before, with the run's pill and panel: what
    // the watchdog sees below is what the script's length costs.
    for (int i = 1; i <= 40; ++i)
        m_script += QStringLiteral("\necho %1").arg(i);
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("run a script"));
    QTRY_VERIFY(bridge->isWaiting());
    QTRY_VERIFY(layer->opacity() > 0.99);
    m_app->rodazCoordinator()->cancelPipeline();
    QTRY_VERIFY(!layer->isVisible());

    int count = 0;
    m_script.clear();
    while (m_script.size() < 4 * 1024 * 1024)
        m_script += QStringLiteral("echo \"step %1 of the long script\"\n").arg(++count);
    m_script += QStringLiteral("echo \"the last line\"");

    MainThreadWatchdog watchdog;
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("run the long script"));
    // The card waits for the safety check, which may read a script for up to
    // five seconds before it calls the rest unknown; on a busy machine the
    // answer comes a little after that.
    QTRY_VERIFY_WITH_TIMEOUT(bridge->isWaiting(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(bridge->scriptLines()->isReady(), 20000);
    QQuickItem *list = scriptList();
    QTRY_VERIFY(list->isVisible() && list->height() > 0);
    QTRY_VERIFY(layer->opacity() > 0.99);
    QCOMPARE(list->property("count").toInt(), count + 1);
    QTRY_VERIFY(row(0));
    QCOMPARE(row(0)->property("text").toString(), QStringLiteral("echo \"step 1 of the long script\""));

    // The wheel scrolls the box.
    const QPoint inside = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QWheelEvent wheel(inside, window->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
    QTRY_VERIFY(list->property("contentY").toReal() > 0);

    // The keyboard goes to the end: the last row shows whole, inside the
    // box's inset.
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(list->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_End);
    QTRY_VERIFY(row(count));
    QQuickItem *last = row(count);
    QCOMPARE(last->property("text").toString(), QStringLiteral("echo \"the last line\""));
    const QRectF shown = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    const qreal bottomMargin = list->property("bottomMargin").toReal();
    QTRY_VERIFY2(shown.top() >= 0 && shown.bottom() <= list->height() - bottomMargin + 0.5,
                 qPrintable(QStringLiteral("%1..%2 of %3").arg(shown.top()).arg(shown.bottom()).arg(list->height())));
    // The card is drawn on this thread by the software renderer, and on a
    // busy machine one frame of it has taken up to about 150 ms of the
    // thread's own time; the bound leaves room for that and still catches
    // megabytes laid out as one text on this thread.
    QVERIFY2(watchdog.worstMs() < 400, qPrintable(QString::number(watchdog.worstMs())));

    // Home goes back to the first line.
    QTest::keyClick(window, Qt::Key_Home);
    QTRY_VERIFY(row(0) && row(0)->isVisible());
    QTRY_COMPARE(list->property("contentY").toReal(), -list->property("topMargin").toReal());
    QVERIFY(bridge->isWaiting());
    QVERIFY(m_ran.isEmpty());
    m_app->rodazCoordinator()->cancelPipeline();
}

// A drag selects over the rows and Ctrl+C copies what it selected: the
// script's own characters.
void TestApprovalCard::theScriptCanBeSelectedAndCopied()
{
    m_script = QStringLiteral("echo one\necho \u202Etwo\necho three");
    QQuickWindow *window = m_app->mainWindow();
    window->show();
    QTRY_VERIFY(window->isExposed());
    m_app->rodazCoordinator()->handleTranscript(QStringLiteral("say three things"));
    QTRY_VERIFY(m_app->approvalBridge()->isWaiting());
    QTRY_VERIFY(find("approvalLayer")->opacity() > 0.99);
    QTRY_VERIFY(row(2));
    QCOMPARE(row(1)->property("text").toString(), QStringLiteral("echo \u27E8U+202E\u27E9two"));

    // From the start of "one" to after "echo" on the last row.
    const auto at = [this](int index, int column) {
        QQuickItem *item = row(index);
        QRectF r;
        QMetaObject::invokeMethod(item, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, column));
        return item->mapToScene(QPointF(r.x() + 1, r.center().y())).toPoint();
    };
    QTest::mousePress(window, Qt::LeftButton, {}, at(0, 5));
    QTest::mouseMove(window, at(1, 3));
    QTest::mouseMove(window, at(2, 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(2, 4));
    ScriptLineModel *lines = m_app->approvalBridge()->scriptLines();
    QCOMPARE(lines->selectedText(), QStringLiteral("one\necho \u202Etwo\necho"));
    QCOMPARE(row(1)->property("selectedText").toString(), QStringLiteral("echo \u27E8U+202E\u27E9two"));

    QVERIFY(scriptList()->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\necho \u202Etwo\necho"));
    // Ctrl+A, Ctrl+C: all of it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), m_script);
    QVERIFY(m_app->approvalBridge()->isWaiting());
    m_app->rodazCoordinator()->cancelPipeline();
}

QTEST_MAIN(TestApprovalCard)
#include "tst_approvalcard.moc"
