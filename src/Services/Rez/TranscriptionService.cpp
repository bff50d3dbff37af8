#include "Services/Rez/TranscriptionService.h"

#include "Models/AppState.h"
#include "Core/TextEquality.h"
#include "Services/Rez/RezSTTService.h"

#include <QPointer>

TranscriptionService::TranscriptionService(AudioSystem *audio, QObject *parent)
    : QObject(parent)
    , m_rez(std::make_unique<RezSTTService>(audio))
{
    // The forwarders hold the facade weakly and read its callbacks at the
    // moment of delivery.
    QPointer<TranscriptionService> self(this);
    m_rez->onTranscriptUpdate = [self](const QString &text, bool flag) {
        if (self && self->onTranscriptUpdate)
            self->onTranscriptUpdate(text, flag);
    };
    m_rez->onFinalTranscript = [self](const QString &text) {
        if (self && self->onFinalTranscript)
            self->onFinalTranscript(text);
    };
    // Capture thread. The engine, and with it the capture, is stopped in the
    // destructor before the facade's callbacks go.
    m_rez->onAudioLevels = [this](const QList<double> &levels) {
        if (onAudioLevels)
            onAudioLevels(levels);
    };
    m_rez->onError = [self](const std::optional<QString> &) {
        if (!self)
            return;
        self->m_microphoneFailure = self->m_rez->captureFailure();
        self->setError(self->m_rez->failureReason());
    };
    connect(m_rez.get(), &RezSTTService::liveTranscriptChanged, this, &TranscriptionService::liveTranscriptChanged);
}

TranscriptionService::~TranscriptionService()
{
    m_rez.reset();
}

QString TranscriptionService::liveTranscript() const { return m_rez->liveTranscript(); }

void TranscriptionService::startStreaming(const AppState &state)
{
    m_microphoneFailure.reset();
    setError(std::nullopt);
    m_lostRecording.clear();
    m_rez->startStreaming(state.groqKey(), state.elevenLabsKey(), whisperCode(state.language()),
                          state.selectedAudioDevice());
}

void TranscriptionService::finishStreaming(double maxWait, std::function<void(const QString &)> completion)
{
    // A recording whose engine never started has no error of its own; the
    // previous recording's is not about it.
    if (!m_rez->isStreaming())
        setError(std::nullopt);
    m_lostRecording.clear();
    QPointer<TranscriptionService> self(this);
    m_rez->finishStreaming(maxWait, [self, completion = std::move(completion)](const QString &text) {
        if (self)
            self->m_lostRecording = self->m_rez->lostRecording();
        if (completion)
            completion(text);
    });
}

void TranscriptionService::stopStreaming()
{
    m_microphoneFailure.reset();
    m_lostRecording.clear();
    m_rez->stopStreaming();
}

void TranscriptionService::setError(const std::optional<QString> &value)
{
    const bool same = m_error.has_value() == value.has_value() && (!value || sameText(*m_error, *value));
    m_error = value;
    if (!same)
        Q_EMIT errorChanged();
}
