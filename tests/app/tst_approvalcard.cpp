// The approval card in the running application: a Rodaz script that needs
// the user's approval waits on the card in the main window, which comes to
// the front with the card holding the keyboard; "Execute" lets the run go
// on, "Cancel" ends it without running anything; either way the window
// then goes back to where it was.

#include "App/AppDelegate.h"
#include "App/OrvelApp.h"
#include "FakeSoundService.h"
#include "StartedApp.h"
#include "Models/AppState.h"
#include "Services/AI/LLMService.h"
#include "Services/AI/ScriptExecutionService.h"
#include "Services/Rodaz/RodazAutoFixService.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Overlays/ScriptApprovalBridge.h"

#include <QFile>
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
    void generateScript(const ScriptRequest &, QObject *context, Completion done) override
    {
        QTimer::singleShot(0, context, [done] {
            done(ScriptResponse{ScriptType::shellScript, QStringLiteral("gnome-calculator &"),
                                QStringLiteral("Opens the calculator.")});
        });
    }
};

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

private:
    QQuickItem *find(const char *objectName) const;
    void click(const char *objectName);

    FakeSoundService m_sounds;
    std::unique_ptr<OrvelApp> m_app;
    QStringList m_ran;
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
    services.scriptClient = [](LLMProvider, AppState *) { return std::make_unique<OneScriptModel>(); };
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
    QTest::newRow("Execute") << "executeButton" << QStringList{QStringLiteral("gnome-calculator &")};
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

// Tab goes round the card's two buttons and nowhere else; Space answers
// nothing, and Return on "Execute" runs the script only once the card is
// armed.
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
    QTRY_VERIFY(cancel->isVisible() && execute->isVisible());

    for (QQuickItem *expected : {cancel, execute, cancel, execute}) {
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(expected->hasActiveFocus());
    }
    QTest::keyClick(window, Qt::Key_Backtab);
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
    QVERIFY(find("cancelButton")->hasActiveFocus());
    QVERIFY(m_app->approvalBridge()->isWaiting());
    m_app->rodazCoordinator()->cancelPipeline();
    state->setAppMode(AppMode::dictation);
}

QTEST_MAIN(TestApprovalCard)
#include "tst_approvalcard.moc"
