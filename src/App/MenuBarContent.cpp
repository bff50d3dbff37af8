/*
 * Builds the one menu that serves both the tray icon and the window's top bar, and keeps watching
 * whether a tray exists. Choices go from an entry to AppState, whose change signals come back
 * through syncChecks to move the check marks, so the menu follows changes made elsewhere too.
 * Entries that lead to a page set the state first and then bring the window forward. The tray is
 * polled only while the main window is visible, and listeners hear of it only when the answer
 * changes.
 */
#include "App/MenuBarContent.h"

#include "Core/Logging.h"
#include "App/WindowPresenter.h"
#include "Design/Symbols.h"
#include "Models/AppState.h"
#include "Models/TranscriptionLanguage.h"
#include "Services/Dictation/SoundService.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

// A submenu with one checkable entry per case of E, in case order, each
// named by `label` and carrying its raw value; choosing one calls `choose`.
template <typename E>
QActionGroup *addPicker(QMenu *menu, const QString &title, QObject *owner, QString (*label)(E),
                        std::function<void(E)> choose)
{
    QMenu *submenu = menu->addMenu(title);
    auto *group = new QActionGroup(owner);
    for (E value : allCases<E>()) {
        QAction *action = submenu->addAction(label(value));
        action->setCheckable(true);
        // syncChecks finds the entry to check by comparing this string with the state's raw value,
        // so the two must come from the same rawValue().
        action->setData(rawValue(value));
        group->addAction(action);
        // Connected to triggered, which setChecked() does not emit: when syncChecks moves the
        // check marks, nothing is written back to the state.
        QObject::connect(action, &QAction::triggered, owner, [choose, value] { choose(value); });
    }
    return group;
}

// A menu entry's symbol, drawn in the menu's text colour.
QIcon menuIcon(const QMenu *menu, const QString &symbol)
{
    return Symbols::icon(symbol, menu->palette().color(QPalette::WindowText));
}

} // namespace

MenuBarContent::MenuBarContent(AppState *state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_menu(std::make_unique<QMenu>())
{
    buildMenu();

    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/waveform.svg")), this);
    m_trayIcon->setToolTip(QStringLiteral("Orvel"));
    // The tray icon does not take ownership of the menu; m_menu keeps it, and popupBelow shows the
    // same object.
    m_trayIcon->setContextMenu(m_menu.get());
    // A click opens the same menu as in a menu bar.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click is handled here; the context-menu request is served by setContextMenu
        // above.
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_trayProbe = &QSystemTrayIcon::isSystemTrayAvailable;
    m_hasTray = m_trayProbe();
    if (!m_hasTray)
        qCInfo(lcApp).noquote() << QStringLiteral("[Setup] No system tray: the menu is in the window's top bar, "
                                                  "closing the window minimises it, and opening Orvel again shows it");
    // Qt shows the icon once a tray appears.
    m_trayIcon->show();
    // Only the interval is set here. The timer starts when setMainWindow is given a visible window
    // or that window becomes visible.
    m_trayCheck.setInterval(kTrayCheckMs);
    connect(&m_trayCheck, &QTimer::timeout, this, &MenuBarContent::checkTray);
}

void MenuBarContent::setMainWindow(QWindow *window)
{
    // Without this the former window would go on starting and stopping the poll, and setting the
    // same window twice would run each handler twice.
    if (m_mainWindow)
        disconnect(m_mainWindow, nullptr, this, nullptr);
    m_mainWindow = window;
    if (!window)
        return;
    // Looked for while the user can see the window, and each time it is
    // brought forward; never while it is hidden.
    auto follow = [this, window] {
        if (window->isVisible()) {
            checkTray();
            m_trayCheck.start();
        } else {
            m_trayCheck.stop();
        }
    };
    connect(window, &QWindow::visibleChanged, this, follow);
    connect(window, &QWindow::activeChanged, this, [this, window] {
        if (window->isActive())
            checkTray();
    });
    // A window that is already visible sends no visibleChanged, so the first look and the start of
    // the timer are made by hand.
    follow();
}

void MenuBarContent::checkTray()
{
    const bool hasTray = m_trayProbe && m_trayProbe();
    // Most polls end here. If the tray was absent at start and appears later, one poll logs and
    // emits, and the following ones find both values true and return.
    if (hasTray == m_hasTray)
        return;
    m_hasTray = hasTray;
    qCInfo(lcApp).noquote() << (hasTray ? QStringLiteral("[Setup] A system tray appeared: the menu is in the tray")
                                        : QStringLiteral("[Setup] The system tray went away: the menu is in the "
                                                         "window's top bar"));
    Q_EMIT hasTrayChanged();
}

void MenuBarContent::popupBelow(const QRect &anchor, bool selectFirst)
{
    QMenu *menu = m_menu.get();
    const int width = menu->sizeHint().width();
    // Lines up the right edges and leaves a gap of 6 pixels. QRect's right() and bottom() are the
    // last pixels inside: for an anchor at x 900, 40 wide, right() is 939, and a menu 200 wide
    // starts at 740 and also ends at 939. With bottom() at 39 the menu starts at 46, leaving rows
    // 40 to 45 free.
    menu->popup(QPoint(anchor.right() + 1 - width, anchor.bottom() + 7));
    if (selectFirst && !menu->actions().isEmpty())
        menu->setActiveAction(menu->actions().constFirst());
}

MenuBarContent::~MenuBarContent() = default;

// Returns the address only if it is a valid http or https URL with a host, otherwise an empty URL,
// which buildMenu takes as the sign to disable the report entry. A mailto: address, for example,
// comes back empty.
QUrl MenuBarContent::issuePageUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || url.host().isEmpty())
        return {};
    return url;
}

// Called once from the constructor, after m_menu exists. The entries are made even when there is
// no state; the handlers check for it themselves.
void MenuBarContent::buildMenu()
{
    QMenu *menu = m_menu.get();
    menu->addAction(menuIcon(menu, QStringLiteral("mic.fill")), QStringLiteral("Open Orvel"), this,
                    &MenuBarContent::showWindow);
    menu->addSeparator();

    m_modes = addPicker<AppMode>(menu, QStringLiteral("Mode"), this, &description, [this](AppMode mode) {
        if (m_state)
            m_state->setAppMode(mode);
    });
    // addPicker knows nothing of icons, so each mode is recovered from the raw value stored in its
    // entry.
    for (QAction *action : m_modes->actions()) {
        if (const auto mode = fromRawValue<AppMode>(action->data().toString()))
            action->setIcon(menuIcon(menu, icon(*mode)));
    }
    m_languages = addPicker<TranscriptionLanguage>(menu, QStringLiteral("Language"), this, &rawValue,
                                                   [this](TranscriptionLanguage language) {
                                                       if (m_state)
                                                           m_state->setLanguage(language);
                                                   });
    menu->addSeparator();

    addNavigation(QStringLiteral("Choose Model"), SettingsTab::model);
    addNavigation(QStringLiteral("Rodaz Settings"), SettingsTab::rodaz);
    addNavigation(QStringLiteral("View Transcripts"), SettingsTab::transcripts);
    addNavigation(QStringLiteral("Custom Shortcuts"), SettingsTab::shortcuts);
    menu->addSeparator();

    menu->addAction(QStringLiteral("Show Onboarding"), this, [this] {
        if (m_state) {
            // The step is set before the view, so whatever reacts to the view change already finds
            // the welcome step.
            m_state->setOnboardingStep(OnboardingStep::welcome);
            m_state->setCurrentView(AppView::onboarding);
        }
        showWindow();
    });
    menu->addSeparator();

    QAction *report =
        menu->addAction(menuIcon(menu, QStringLiteral("exclamationmark.bubble")), QStringLiteral("Report an Issue"));
    const QUrl issuePage = issuePageUrl(QStringLiteral(ORVEL_ISSUE_URL));
    // Without a usable address the entry stays in the menu, greyed out, and the handler below
    // cannot be reached with an empty URL.
    report->setEnabled(!issuePage.isEmpty());
    connect(report, &QAction::triggered, this, [issuePage] { QDesktopServices::openUrl(issuePage); });
    menu->addSeparator();

    m_exitAction = menu->addAction(QStringLiteral("Exit"));
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The main window carries its own Ctrl+Q; here the key works while the
    // menu is open, so the two never compete.
    m_exitAction->setShortcutContext(Qt::WidgetShortcut);
    // exit(), not quit(): quit() first asks the windows to close, and closing
    // the main window only hides it.
    connect(m_exitAction, &QAction::triggered, qApp, [] { QCoreApplication::exit(0); });

    if (m_state) {
        connect(m_state, &AppState::appModeChanged, this, &MenuBarContent::syncChecks);
        connect(m_state, &AppState::languageChanged, this, &MenuBarContent::syncChecks);
    }
    // The signals report only later changes; this call sets the first check marks.
    syncChecks();
}

void MenuBarContent::addNavigation(const QString &title, SettingsTab tab)
{
    // The tab is chosen before the view switches to the settings. Without a state the entry still
    // opens the window.
    m_menu->addAction(title, this, [this, tab] {
        if (m_state) {
            m_state->setSettingsTab(tab);
            m_state->setCurrentView(AppView::settings);
        }
        showWindow();
    });
}

void MenuBarContent::syncChecks()
{
    if (!m_state)
        return;
    const QString mode = rawValue(m_state->appMode());
    for (QAction *action : m_modes->actions())
        action->setChecked(action->data().toString() == mode);
    const QString language = rawValue(m_state->language());
    for (QAction *action : m_languages->actions())
        action->setChecked(action->data().toString() == language);
}

// Brings the main window back in one of two ways: a visible or minimised one is raised as it is,
// while a hidden one fades in. The cue sounds only when the window was hidden or minimised, not
// when it was merely behind others.
void MenuBarContent::showWindow()
{
    QWindow *window = m_mainWindow;
    if (!window)
        return;
    // Asked before orderFront, which changes what is being tested, and apart from isVisible(),
    // since a minimised window can still count as visible to Qt.
    const bool minimized = WindowPresenter::isMinimized(window);
    if (!window->isVisible() || minimized)
        SoundService::shared()->play(SoundService::Cue::restore);

    if (minimized || window->isVisible()) {
        WindowPresenter::orderFront(window);
        return;
    }
    // Hidden: appear from fully transparent.
    WindowPresenter::orderFront(window, 0.0);
    // Has to follow the call above, which shows the window at opacity 0; without the fade it would
    // stay invisible.
    WindowPresenter::fade(window, 1.0, WindowPresenter::Easing::easeOut);
}
