#pragma once

class QQmlEngine;

// The views never reach the network: a QML engine given this answers every
// network request (an image or a source named by a remote address in text
// that was rendered as markup) with an error at once, without connecting.
// Local and resource files load as before.
namespace OfflineNetwork {

void install(QQmlEngine *engine);

} // namespace OfflineNetwork
