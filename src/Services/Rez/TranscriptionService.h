#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class AudioSystem;
class RezSTTService;

// The one way a recording reaches the speech-to-text engine. Each owner (the
// dictation flow, the record screen, the onboarding practice) has its own
// facade, which owns one engine, takes the engine's settings from AppState at
// every start and passes the engine's results and errors on under its own
// name. All operations run on the main thread; the callbacks run where the
// engine delivers: text and errors on the main thread, levels on the capture
// thread (an owner that stores them in shared state hands them over first).
class TranscriptionService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)

public:
    // audio: where the microphone comes from; the platform's when null.
    explicit TranscriptionService(AudioSystem *audio = nullptr, QObject *parent = nullptr);
    ~TranscriptionService() override;

    // The last error of the engine in the user's words, with what to do
    // about it ("Invalid Groq API key — check Settings › Model"); cleared at
    // every start.
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString liveTranscript() const;
    // Why the microphone did not record, or stopped, in the current
    // recording (the sound server gone, the input unplugged); cleared at
    // every start. Changes come with errorChanged().
    std::optional<QString> microphoneFailure() const { return m_microphoneFailure; }
    // Once a finished recording's completion runs: the whole recording as
    // WAV when part or all of it could not be transcribed; else empty.
    QByteArray lostRecording() const { return m_lostRecording; }

    std::function<void(const QString &text, bool flag)> onTranscriptUpdate;
    std::function<void(const QString &text)> onFinalTranscript;
    std::function<void(const QList<double> &levels)> onAudioLevels;

    // Starts a recording with the state's Groq and ElevenLabs keys, language
    // and input device.
    virtual void startStreaming(const AppState &state);
    // Ends the recording and keeps its text (see RezSTTService::finishStreaming).
    // A recording that never started completes at once with the empty text
    // and no error.
    virtual void finishStreaming(double maxWait, std::function<void(const QString &text)> completion);
    // Ends the recording and drops its text.
    virtual void stopStreaming();

Q_SIGNALS:
    void errorChanged();
    void liveTranscriptChanged();

protected:
    // Tests stand in for the engine through the three operations above and this.
    void setError(const std::optional<QString> &value);
    void setMicrophoneFailure(const std::optional<QString> &value) { m_microphoneFailure = value; }
    void setLostRecording(const QByteArray &wav) { m_lostRecording = wav; }

private:
    QByteArray m_lostRecording;
    std::optional<QString> m_error;
    std::optional<QString> m_microphoneFailure;
    std::unique_ptr<RezSTTService> m_rez;
};
