/*
 * Runs the start of the program in two steps: cues and hotkeys at once, then, from the event loop,
 * the offer to switch to an installed copy and the work on the main window. The window must be
 * handed over before that second step, or it gets neither a delegate nor its first showing. Later
 * launches are answered by raising that same window.
 */
#include "App/AppDelegate.h"

#include "App/WindowDelegate.h"
#include "App/WindowPresenter.h"
#include "Models/AppState.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/SoundService.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
}

// Defined here, where WindowDelegate is a complete type: the header only declares it, and the
// unique_ptr needs its destructor.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    SoundService::shared()->preload();
    SoundService::shared()->play(SoundService::Cue::launch);

    // A missing key reads as false, so a first run registers no hotkeys here.
    const bool onboarded = AppState::openUserSettings()->value(QStringLiteral("hasCompletedOnboarding")).toBool();
    if (onboarded) {
        HotkeyService::shared()->registerFromDefaults();
        HotkeyService::shared()->startPolling();
    }

    // A zero timer fires once control is back in the event loop, so the caller finishes its own
    // work before a dialog or window can appear.
    QTimer::singleShot(0, this, &AppDelegate::setUpWindow);
}

void AppDelegate::setUpWindow()
{
    offerInstalledCopyIfNeeded();

    // Read only after the offer: its dialog runs a nested event loop, in which the window could go
    // away, and the QPointer then reads null.
    if (QWindow *window = m_mainWindow) {
        // Minimise and resize stay available: Qt's default window flags
        // already carry both.
        m_windowDelegate = std::make_unique<WindowDelegate>(window);
        if (!window->isVisible())
            WindowPresenter::orderFront(window);
    }
    // Sent even when there is no main window, so a listener cannot take it as proof of one.
    Q_EMIT windowSetUpFinished();
}

void AppDelegate::offerInstalledCopyIfNeeded()
{
    if (!HotkeyService::shouldOfferInstalledCopy() || HotkeyService::installedAppPath().isEmpty())
        return;

    QMessageBox alert(QMessageBox::Warning, QString(), QStringLiteral("Open the Applications copy?"));
    alert.setInformativeText(QStringLiteral("Accessibility permission is tied to the exact app copy that is "
                                            "running.\n\nCurrent copy:\n")
                             + HotkeyService::currentAppPath() + QStringLiteral("\n\nInstalled copy:\n")
                             + HotkeyService::installedAppPath());
    QPushButton *open = alert.addButton(QStringLiteral("Open Applications Copy"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Continue Here"), QMessageBox::RejectRole);
    alert.setDefaultButton(open);
    alert.exec();
    // The switch counts only if the other copy was really opened; otherwise this one carries on.
    // During the 400 ms before the exit the window set-up still continues.
    if (alert.clickedButton() == open && HotkeyService::openInstalledCopy())
        QTimer::singleShot(400, qApp, [] { QCoreApplication::exit(0); });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    QWindow *window = m_mainWindow;
    if (!window)
        return true;
    if (hasVisibleWindows) {
        // Nothing else brings a running program forward when the user opens
        // it again from the desktop: its shown window, which may be behind
        // others, is raised and given the keys.
        WindowPresenter::orderFront(window);
        return true;
    }
    SoundService::shared()->play(SoundService::Cue::restore);
    WindowPresenter::orderFront(window);
    return true;
}
