#pragma once

#include "Services/Rez/TranscriptionService.h"

#include <QtTest>

#include <functional>

// Stands in for the speech engine: records what its owner asks and
// lets the test decide what comes back.
class FakeTranscription : public TranscriptionService
{
public:
    int starts = 0;
    int stops = 0;
    int finishes = 0;
    std::function<void(const QString &)> completion;

    void startStreaming(const AppState &) override
    {
        ++starts;
        setMicrophoneFailure(std::nullopt);
        setError(std::nullopt);
    }
    void finishStreaming(double, std::function<void(const QString &)> done) override
    {
        ++finishes;
        completion = std::move(done);
    }
    void stopStreaming() override { ++stops; }

    void update(const QString &text)
    {
        if (onTranscriptUpdate)
            onTranscriptUpdate(text, true);
    }
    void fail(const QString &error) { setError(error); }
    // As the engine reports a microphone that did not record or stopped.
    void failMicrophone(const QString &reason)
    {
        setMicrophoneFailure(reason);
        setError(reason);
    }
    // The recording the engine could not transcribe all of, handed over with the completion.
    void loseRecording(const QByteArray &wav) { setLostRecording(wav); }
    void complete(const QString &text)
    {
        QVERIFY(completion);
        auto done = std::move(completion);
        completion = nullptr;
        done(text);
    }
};
