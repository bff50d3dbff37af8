#pragma once

#include <QNetworkRequest>

class QNetworkAccessManager;

// The one HTTPS client of the cloud clients: no proxy, TLS 1.2 or later, no
// cookies sent or kept, no response cache, nothing written to disk. Callers
// build their requests with request() and send them through shared().
// The client lives on the main thread.
namespace SecureURLSession {

QNetworkAccessManager *shared();

// A request with the session's transport rules applied: TLS 1.2 at least,
// always from the network, no cookies, redirects only within the same origin.
// shared() applies them to every request it sends in any case.
QNetworkRequest request(const QUrl &url);
QNetworkRequest secured(const QNetworkRequest &request);

} // namespace SecureURLSession
