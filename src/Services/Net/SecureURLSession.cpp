#include "Services/Net/SecureURLSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QSslConfiguration>

namespace {

// Accepts no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Applies the transport rules to every request it sends, whoever built it,
// so no caller can loosen them by forgetting request().
class SecureAccessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        return QNetworkAccessManager::createRequest(operation, SecureURLSession::secured(request), data);
    }
};

} // namespace

namespace SecureURLSession {

QNetworkAccessManager *shared()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new SecureAccessManager(QCoreApplication::instance());
        m->setProxy(QNetworkProxy::NoProxy);
        m->setCookieJar(new NoCookieJar(m));
        m->setCache(nullptr);
        // Redirects stay on the same scheme, host and port, so an API key in
        // the headers never follows a redirect to someone else.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return manager;
}

QNetworkRequest secured(const QNetworkRequest &original)
{
    QNetworkRequest request = original;
    QSslConfiguration ssl = request.sslConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A request may refuse redirects altogether, never follow them further.
    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (!policy.isValid() || policy.toInt() != QNetworkRequest::ManualRedirectPolicy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QNetworkRequest request(const QUrl &url)
{
    return secured(QNetworkRequest(url));
}

} // namespace SecureURLSession
