#pragma once

#include "Services/Dictation/SoundService.h"

#include <QStringList>

// Records the sounds asked for instead of playing them. Install it with
// SoundService::setShared(&fake) and remove it with setShared(nullptr).
class FakeSoundService : public SoundService
{
public:
    // "tf_launch", "ptt_start", ... in the order asked.
    QStringList played;

    void preload() override {}
    void play(Cue cue) override { played.append(rawValue(cue)); }
    void playStart() override { played.append(QStringLiteral("ptt_start")); }
    void playStop() override { played.append(QStringLiteral("ptt_stop")); }
};
