#include "Design/OfflineNetwork.h"

#include "Design/DesignLogging.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace {

class OfflineAccessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        qCInfo(lcDesign).noquote() << QStringLiteral("[Views] Refused a network request for %1")
                                          .arg(request.url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        // A request without an address fails at once with an unknown
        // protocol, and nothing is sent anywhere.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), data);
    }
};

class OfflineFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override { return new OfflineAccessManager(parent); }
};

} // namespace

void OfflineNetwork::install(QQmlEngine *engine)
{
    // Shared by every engine and never destroyed, so it outlives them all.
    static OfflineFactory *factory = new OfflineFactory;
    if (engine)
        engine->setNetworkAccessManagerFactory(factory);
}
