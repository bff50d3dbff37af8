/*
 * Shows a QML window backed by a controller that exists from construction, and passes the
 * controller's quit request on as finished(). show() builds the engine and fills m_window, so
 * raise() does nothing before it or once the window is destroyed. The engine is declared after the
 * controller and therefore destroyed first, while the object its QML refers to still exists.
 */
#include "App/StoreFailureScreen.h"

#include "Core/Logging.h"
#include "Design/OfflineNetwork.h"
#include "Platform/WindowDecorations.h"
#include "Views/Window/StoreFailureController.h"

#include <QQmlApplicationEngine>

StoreFailureScreen::StoreFailureScreen(const QString &path, const QString &reason, QObject *parent)
    : QObject(parent)
    , m_controller(std::make_unique<StoreFailureController>(path, reason))
{
    // Queued, so finished() goes out from the event loop, after the handler that asked to quit has
    // returned.
    connect(m_controller.get(), &StoreFailureController::quitRequested, this, &StoreFailureScreen::finished,
            Qt::QueuedConnection);
}

StoreFailureScreen::~StoreFailureScreen() = default;

bool StoreFailureScreen::show()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    OfflineNetwork::install(m_engine.get());
    // Must come before load(), which creates the root object with these properties.
    m_engine->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_controller.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Orvel/StoreFailureWindow.qml")));
    const auto roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window) {
        qCCritical(lcApp).noquote() << QStringLiteral("[Setup] The store failure window could not be loaded");
        return false;
    }
    WindowDecorations::requestDark(m_window);
    m_window->show();
    m_window->requestActivate();
    return true;
}

void StoreFailureScreen::raise()
{
    if (!m_window)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->requestActivate();
}
