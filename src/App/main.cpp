#include "App/Logging.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Platform/KeychainSecretStore.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));

    auto settings = AppState::openUserSettings();
    KeychainSecretStore secrets;
    AppState state(settings.get(), &secrets);

    ModelStore store;
    QString error;
    if (!store.open(ModelStore::defaultPath(), &error)) {
        qCCritical(lcApp).noquote() << QStringLiteral("[App] Cannot open the store: %1").arg(error);
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)}});
    engine.load(QUrl(QStringLiteral("qrc:/Orvel/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
