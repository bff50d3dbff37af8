#pragma once

#include <QAudioFormat>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class AppState;
class SecretStore;
class SpeechOutput;
class SpeechPlayback;

// Spoken feedback: a short text becomes speech with an ElevenLabs voice
// (streaming text-to-speech), is decoded and played. One instance serves the
// whole application; it lives on the main thread. A newer phrase stops the
// one still playing when its own audio is ready.
class VocraTTSService : public QObject
{
    Q_OBJECT

public:
    // error: absent on success (playback started), else a readable text.
    using Completion = std::function<void(const std::optional<QString> &error)>;

    // appState: the voice-feedback switch, the chosen voice and the in-memory
    // key; secrets: where the ElevenLabs key is read at each call; output:
    // where the speech plays. All must outlive the service.
    VocraTTSService(AppState *appState, SecretStore *secrets, SpeechOutput *output, QObject *parent = nullptr);
    ~VocraTTSService() override;

    // Call on the main thread; returns at once. The completion, when given,
    // is called exactly once: at once with "Voice feedback is turned off"
    // when that switch is off, else later on the main thread (a service
    // destroyed before the answer drops it with the request).
    void speak(const QString &text, const std::optional<QString> &voiceId = std::nullopt, Completion completion = {});

    // The playback of the phrase now playing, if any.
    SpeechPlayback *currentPlayback() const { return m_player; }

    // How long the request may wait for the service (10 seconds).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The request address for a voice, with the id as one encoded path
    // segment; invalid for an id that cannot be one.
    static QUrl streamUrl(const QString &voiceId);

    static constexpr char kModelId[] = "eleven_flash_v2_5";
    static constexpr char kDefaultVoice[] = "EXAVITQu4vr4xnSDxMaL";
    // Speech for a sentence is tens of kilobytes; anything past this is no reply to us.
    static constexpr qint64 kMaxAudioBytes = 16 * 1024 * 1024;

private:
    void fetchAndPlay(const QString &text, const QString &voice, const Completion &finish);
    void startPlayback(const QByteArray &pcm, const QAudioFormat &format, const QString &voice,
                       const QString &text, const Completion &finish);

    QPointer<AppState> m_appState;
    SecretStore *m_secrets;
    SpeechOutput *m_output;
    SpeechPlayback *m_player = nullptr;
    std::chrono::milliseconds m_timeout{10000};
};
