#pragma once

#include <QString>

// How a stored API key is shown in a key field, and how a field that still
// shows it is told from one the user has typed into.
namespace KeyMasking {

// Keys of fewer than four characters unchanged; longer ones as eight bullets
// and their last three characters.
QString maskKey(const QString &key);
// True when the text begins with four bullets (the masked form always does).
bool isMasked(const QString &text);

} // namespace KeyMasking
