#pragma once

#include "Platform/SpeechOutput.h"

#include <QList>
#include <QPointer>

// A playback that only records what happened to it.
class FakePlayback : public SpeechPlayback
{
public:
    QByteArray pcm;
    QAudioFormat format;
    bool stopped = false;

    void stop() override { stopped = true; }
    void finish() { Q_EMIT finished(true); }
};

// The sound output of the tests: nothing reaches a sound card.
class FakeSpeechOutput : public SpeechOutput
{
public:
    QList<QPointer<FakePlayback>> started;
    QString refuseWith; // when set, play() fails with this reason

    SpeechPlayback *play(const QAudioFormat &format, const QByteArray &pcm, QString *error) override
    {
        if (!refuseWith.isEmpty()) {
            *error = refuseWith;
            return nullptr;
        }
        auto *playback = new FakePlayback;
        playback->pcm = pcm;
        playback->format = format;
        started.append(playback);
        return playback;
    }
};
