/*
 * Resolves a service to its base address and joins request paths to it. base prefers an
 * environment override, but only one that isAcceptable passes, and otherwise uses the built-in
 * default; url builds on that choice.
 */
#include "Services/Net/Endpoints.h"

#include "Core/Logging.h"

#include <QHostAddress>

namespace Endpoints {
namespace {

struct Entry {
    const char *variable;
    const char *defaultUrl;
};

Entry entry(Service service)
{
    switch (service) {
    case Service::groq: return {"ORVEL_GROQ_URL", "https://api.groq.com"};
    case Service::elevenLabs: return {"ORVEL_ELEVENLABS_URL", "https://api.elevenlabs.io"};
    case Service::openAI: return {"ORVEL_OPENAI_URL", "https://api.openai.com"};
    case Service::anthropic: return {"ORVEL_ANTHROPIC_URL", "https://api.anthropic.com"};
    case Service::openRouter: return {"ORVEL_OPENROUTER_URL", "https://openrouter.ai"};
    }
    return {"", ""};
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAcceptable(const QUrl &url)
{
    // Addresses with an embedded user name or password are refused, even over https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

QUrl base(Service service)
{
    const Entry e = entry(service);
    // Read on each call, and an empty variable counts as unset.
    const QByteArray override = qgetenv(e.variable);
    if (!override.isEmpty()) {
        const QUrl url(QString::fromUtf8(override), QUrl::StrictMode);
        if (isAcceptable(url))
            return url;
        // Indexed by the enum's value, so the array must grow with Service.
        static bool warned[5] = {};
        if (!warned[int(service)]) {
            warned[int(service)] = true;
            qCInfo(lcNet).noquote() << QStringLiteral("[Endpoints] Ignoring %1: only https, or http to a loopback address, is allowed")
                                           .arg(QString::fromLatin1(e.variable));
        }
    }
    return QUrl(QString::fromLatin1(e.defaultUrl));
}

QUrl url(Service service, const QString &path)
{
    QUrl result = base(service);
    QString basePath = result.path();
    // Trailing slashes go first so the join has exactly one: "/groq/" and "v1" give "/groq/v1".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    result.setPath(basePath + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    return result;
}

} // namespace Endpoints
