// The tray menu on a desktop without a tray: the top bar carries a menu
// button (named, and reached by the keyboard) while no tray shows, and hides
// it once one does; the button opens the tray's own menu, whose entries do
// there what they do in the tray.

#include "App/MenuBarContent.h"
#include "App/OrvelApp.h"
#include "FakeSoundService.h"
#include "QuickItems.h"
#include "Models/AppState.h"
#include "StartedApp.h"
#include "Views/Window/WindowMenu.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

QAction *entry(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// The menu open on screen, if any.
QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

} // namespace

class TestWindowMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void init();
    void cleanup();

    void buttonOnlyWithoutATray();
    void buttonOpensTheTrayMenu();
    void entriesDoWhatTheTrayEntriesDo_data();
    void entriesDoWhatTheTrayEntriesDo();
    void exitQuits();

private:
    QQuickItem *button() const { return findItem(m_app->mainWindow()->contentItem(), "window.menuButton"); }
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_app->mainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The menu as the top bar's button opens it with a click.
    QMenu *openByClick()
    {
        QQuickItem *menuButton = nullptr;
        [&] { QTRY_VERIFY((menuButton = button()) && menuButton->isVisible()); }();
        if (!menuButton)
            return nullptr;
        click(menuButton);
        QMenu *menu = nullptr;
        [&] { QTRY_VERIFY((menu = openMenu()) != nullptr); }();
        return menu;
    }

    FakeSoundService m_sounds;
    std::unique_ptr<OrvelApp> m_app;
    bool m_tray = false;
};

void TestWindowMenu::init()
{
    QFile::remove(AppState::openUserSettings()->fileName());
    AppState::openUserSettings()->setValue(QStringLiteral("hasCompletedOnboarding"), true);
    SoundService::setShared(&m_sounds);
    QString failure;
    m_app = startedApp(&failure);
    QVERIFY2(m_app, qPrintable(failure));
    // This display has no tray; the test says when one comes.
    m_tray = false;
    m_app->menuBarContent()->setTrayProbe([this] { return m_tray; });
}

void TestWindowMenu::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_app.reset();
    SoundService::setShared(nullptr);
}

void TestWindowMenu::buttonOnlyWithoutATray()
{
    QVERIFY(!m_app->menuBarContent()->hasTray());
    QQuickItem *menuButton = nullptr;
    QTRY_VERIFY((menuButton = button()) && menuButton->isVisible());
    QVERIFY(menuButton->activeFocusOnTab());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menuButton);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Orvel menu"));
    QCOMPARE(accessible->role(), QAccessible::ButtonMenu);

    // A tray appears while the window shows: the button goes; and back.
    m_tray = true;
    QTRY_VERIFY_WITH_TIMEOUT(!menuButton->isVisible(), MenuBarContent::kTrayCheckMs * 3);
    QVERIFY(!m_app->windowMenu()->isShown());
    m_tray = false;
    QTRY_VERIFY_WITH_TIMEOUT(menuButton->isVisible(), MenuBarContent::kTrayCheckMs * 3);
}

void TestWindowMenu::buttonOpensTheTrayMenu()
{
    QMenu *trayMenu = m_app->menuBarContent()->trayIcon()->contextMenu();
    QVERIFY(trayMenu);

    QMenu *menu = openByClick();
    QCOMPARE(menu, trayMenu); // the tray's own menu, not a copy
    QVERIFY(!menu->activeAction());
    // Below the button, inside the screen.
    QQuickItem *menuButton = button();
    const QPoint buttonBottom = m_app->mainWindow()->mapToGlobal(
        menuButton->mapToScene(QPointF(0, menuButton->height())).toPoint());
    QVERIFY(menu->geometry().top() >= buttonBottom.y());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!trayMenu->isVisible());

    // By keyboard: Tab reaches the button, Return opens the menu with the
    // first entry lit.
    menuButton->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(menuButton->hasActiveFocus());
    QTest::keyClick(m_app->mainWindow(), Qt::Key_Return);
    QTRY_VERIFY(trayMenu->isVisible());
    QCOMPARE(trayMenu->activeAction(), trayMenu->actions().constFirst());
    QCOMPARE(trayMenu->activeAction()->text(), QStringLiteral("Open Orvel"));
    QTest::keyClick(trayMenu, Qt::Key_Escape);
    QTRY_VERIFY(!trayMenu->isVisible());
}

void TestWindowMenu::entriesDoWhatTheTrayEntriesDo_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("choice"); // an entry of its submenu, or none
    QTest::addColumn<AppView>("view");
    QTest::addColumn<SettingsTab>("tab");
    QTest::addColumn<AppMode>("mode");
    QTest::newRow("Choose Model") << "Choose Model" << QString() << AppView::settings << SettingsTab::model
                                  << AppMode::dictation;
    QTest::newRow("Custom Shortcuts") << "Custom Shortcuts" << QString() << AppView::settings
                                      << SettingsTab::shortcuts << AppMode::dictation;
    QTest::newRow("Show Onboarding") << "Show Onboarding" << QString() << AppView::onboarding
                                     << SettingsTab::transcripts << AppMode::dictation;
    QTest::newRow("Mode, Rodaz") << "Mode" << "Rodaz" << AppView::recorder << SettingsTab::transcripts
                                 << AppMode::rodaz;
    QTest::newRow("Mode, LLM") << "Mode" << "LLM" << AppView::recorder << SettingsTab::transcripts
                               << AppMode::command;
}

void TestWindowMenu::entriesDoWhatTheTrayEntriesDo()
{
    QFETCH(QString, title);
    QFETCH(QString, choice);
    QFETCH(AppView, view);
    QFETCH(SettingsTab, tab);
    QFETCH(AppMode, mode);
    AppState *state = m_app->appState();
    state->setSettingsTab(SettingsTab::transcripts);
    state->setCurrentView(AppView::recorder);
    state->setOnboardingStep(OnboardingStep::permissions);

    QMenu *menu = openByClick();
    QVERIFY(menu);
    QAction *action = entry(menu, title);
    QVERIFY(action);
    // Chosen with the menu's own keys, as a user does.
    menu->setActiveAction(action);
    if (choice.isEmpty()) {
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu *submenu = action->menu();
        QTRY_VERIFY(submenu->isVisible());
        QAction *chosen = entry(submenu, choice);
        QVERIFY(chosen);
        submenu->setActiveAction(chosen);
        QTest::keyClick(submenu, Qt::Key_Return);
    }
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(state->currentView(), view);
    QCOMPARE(state->settingsTab(), tab);
    QCOMPARE(state->appMode(), mode);
    QCOMPARE(state->onboardingStep(),
             view == AppView::onboarding ? OnboardingStep::welcome : OnboardingStep::permissions);
    QVERIFY(state->hasCompletedOnboarding());
    QVERIFY(m_app->mainWindow()->isVisible());
}

void TestWindowMenu::exitQuits()
{
    QTimer::singleShot(0, this, [this] {
        QMenu *menu = openByClick();
        if (!menu)
            return;
        menu->setActiveAction(entry(menu, QStringLiteral("Exit")));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Should the exit not happen, the loop ends anyway with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestWindowMenu)
#include "tst_windowmenu.moc"
