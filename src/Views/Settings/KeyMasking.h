#pragma once

#include <QString>

// How a stored API key is shown in a key field, and how a field that still
// shows it is told from one the user has typed into.
namespace KeyMasking {

// Eight bullets and the key's last three characters; a key of fewer than
// four characters as eight bullets alone, no key as nothing. No stored key is
// ever shown in full.
QString maskKey(const QString &key);
// True when the text begins with four bullets (the masked form always does).
bool isMasked(const QString &text);

} // namespace KeyMasking
