#pragma once

#include <QHash>
#include <QString>

// One microphone or other input device offered in the settings.
struct AudioInputDevice {
    QString id;   // the source name; also the identity in lists
    QString name; // shown to the user
    bool isDefault = false;

    // The sound server's copy of an output ("Monitor of ..."): not a microphone.
    bool isMonitor() const { return id.endsWith(QLatin1String(".monitor")); }

    friend bool operator==(const AudioInputDevice &, const AudioInputDevice &) = default;
};

inline size_t qHash(const AudioInputDevice &d, size_t seed = 0)
{
    return qHashMulti(seed, d.id, d.name, d.isDefault);
}
