/*
 * Runs the hold-to-talk practice as a small state machine driven by key events. handleKeyEvent()
 * starts and ends a hold, a chain of timer ticks measures it, and endHolding() decides between a
 * failed microphone, a hold that was too short and a pass. After a pass, the final words and a
 * short delay run side by side, and the later of the two reveals the transcript. Callbacks that
 * may arrive late carry a generation number, which goes stale once a newer hold starts or the
 * phase is left.
 */
#include "Views/Onboarding/PracticePhaseController.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Platform/GlobalKeyListener.h"
#include "Services/Rez/TranscriptionService.h"
#include "Views/Settings/CaptureTimer.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PracticePhase", text);
}

QList<double> flatLevels()
{
    // One zero per bar, so the meter at rest keeps its number of bars.
    return QList<double>(AppState::kLevelBarCount, 0.0);
}

QString idleHint()
{
    return tr("Hold your shortcut to record");
}

// The longest a passed hold waits for its words; each request has its own
// time-out besides.
constexpr double kFinishWaitSeconds = 30.0;

} // namespace

PracticePhaseController::PracticePhaseController(QObject *parent)
    : QObject(parent)
    , m_transcription(std::make_unique<TranscriptionService>())
    , m_timer(CaptureTimer::system())
    , m_audioLevels(flatLevels())
    , m_keyCapState(QStringLiteral("normal"))
    , m_hintText(idleHint())
{
    watchMicrophone();
}

PracticePhaseController::~PracticePhaseController()
{
    // Done while the members still exist: the application must not keep a dead filter, and a
    // running stream is stopped through the facade.
    removeMonitors();
}

void PracticePhaseController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::shortcutChanged, this, &PracticePhaseController::shortcutKeysChanged);
    Q_EMIT appStateChanged();
    Q_EMIT shortcutKeysChanged();
}

void PracticePhaseController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        installMonitors();
    else
        removeMonitors();
    Q_EMIT activeChanged();
}

void PracticePhaseController::setTranscription(std::unique_ptr<TranscriptionService> transcription)
{
    m_transcription = std::move(transcription);
    // The connection to the previous facade went away with it, so the new one has to be watched
    // afresh.
    watchMicrophone();
}

void PracticePhaseController::watchMicrophone()
{
    if (!m_transcription)
        return;
    // A microphone that fails while the keys are held shows at once.
    connect(m_transcription.get(), &TranscriptionService::errorChanged, this, [this] {
        // errorChanged alone does not say what failed, so the facade is asked for a microphone
        // failure in particular, and only during a hold.
        if (m_isHolding && m_transcription->microphoneFailure())
            showMicrophoneFailure(*m_transcription->microphoneFailure());
    });
}

void PracticePhaseController::showMicrophoneFailure(const QString &reason)
{
    // Changes only what is shown. The hold itself goes on, and endHolding() asks for the failure
    // again on release to refuse the pass.
    setKeyCapState(QStringLiteral("error"));
    setAudioLevels(flatLevels());
    setHintText(reason + u' ' + tr("Try again."));
}

void PracticePhaseController::setTimer(CaptureTimer *timer)
{
    // The timer is not owned: one passed in must stay alive while the phase schedules on it. Null
    // puts the system timer back.
    m_timer = timer ? timer : CaptureTimer::system();
}

QStringList PracticePhaseController::shortcutKeys() const
{
    return m_state ? m_state->shortcut().shownKeys() : QStringList();
}

bool PracticePhaseController::matchesShortcut(const GlobalKeyEvent &event, const KeyboardShortcutCombo &shortcut)
{
    // If the required bits are 01, held bits 11 give 01 after masking and match, while 10 gives 00
    // and does not. A shortcut without modifiers requires 0, so the key code alone decides.
    const quint64 required = shortcut.modifiers & ModifierFlag::shortcutMask;
    return event.keyCode == shortcut.keyCode && (event.modifierFlags & required) == required;
}

// --- the window's keys -------------------------------------------------------

void PracticePhaseController::installMonitors()
{
    // Read once per activation, so the combination stays the same throughout a hold. The app state
    // has to be set before the phase becomes active, otherwise the default combination is
    // expected.
    m_shortcut = m_state ? m_state->shortcut() : KeyboardShortcutCombo::defaultCombo();
    if (m_listensToWindow && !m_filterInstalled) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void PracticePhaseController::removeMonitors()
{
    if (m_filterInstalled) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filterInstalled = false;
    }
    // Raising both numbers makes a tick still pending and a final text still on its way return
    // without touching the phase after it is left.
    ++m_tickGeneration;
    ++m_streamGeneration;
    if (m_streaming && m_transcription)
        m_transcription->stopStreaming();
    m_streaming = false;
    m_finishing = false;
}

bool PracticePhaseController::eventFilter(QObject *watched, QEvent *event)
{
    // A key event goes to the window first, then to its items: look once.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
        // Returning true from a filter ends the event's delivery, so a key the phase takes reaches
        // neither the window nor its items. A key event that cannot be converted goes on as usual.
        if (const auto key = GlobalKeyEvent::fromApplicationEvent(*static_cast<QKeyEvent *>(event)))
            return handleKeyEvent(*key);
    }
    return QObject::eventFilter(watched, event);
}

bool PracticePhaseController::handleKeyEvent(const GlobalKeyEvent &event)
{
    if (!m_active)
        return false;
    // A shortcut that is a modifier alone ends through flagsChanged and not through keyUp. Any
    // other shortcut starts on keyDown and ends on keyUp, or as soon as a required modifier is let
    // go.
    const bool modifierOnly = m_shortcut.isModifierOnly();

    switch (event.type) {
    case GlobalKeyEvent::Type::keyDown:
        // After a pass the keys go on to the window and no new hold starts.
        if (m_practiceSuccess)
            return false;
        if (event.isRepeat)
            return true; // a held key repeating changes nothing
        if (event.keyCode != m_shortcut.keyCode || !matchesShortcut(event, m_shortcut))
            flashWrongKey();
        else if (!m_isHolding)
            startHolding();
        return true;

    case GlobalKeyEvent::Type::keyUp:
        if (m_isHolding && !modifierOnly && event.keyCode == m_shortcut.keyCode) {
            // A held key repeating is let go and pressed again at once: the
            // user still holds it.
            if (!event.isRepeat)
                endHolding();
            return true;
        }
        return false;

    case GlobalKeyEvent::Type::flagsChanged: {
        if (event.isRepeat)
            return false;
        // Covers letting go of the modifier before the key. The hold ends here, and the key's own
        // keyUp then finds no hold and passes through.
        const quint64 required = m_shortcut.modifiers & ModifierFlag::shortcutMask;
        if (m_isHolding && (event.modifierFlags & required) != required) {
            endHolding();
            return false;
        }
        if (modifierOnly && event.keyCode == m_shortcut.keyCode) {
            // Press and release of a modifier both arrive as flagsChanged; whether the key's own
            // bit is set tells them apart. A key code without a bit counts as not pressed.
            const auto bit = KeyboardShortcutCombo::modifierFlag(event.keyCode);
            const bool pressed = bit && (event.modifierFlags & *bit) == *bit;
            if (pressed && !m_practiceSuccess && !m_isHolding)
                startHolding();
            else if (!pressed && m_isHolding)
                endHolding();
        }
        return false;
    }
    }
    return false;
}

// --- one hold ------------------------------------------------------------------

void PracticePhaseController::startHolding()
{
    qCInfo(lcViews).noquote() << QStringLiteral("[Onboarding] Practice hold started");
    setIsHolding(true);
    setKeyCapState(QStringLiteral("active"));
    setHoldTicks(0);
    setLiveTranscript(QString());
    setHintText(tr("Keep holding and speak..."));

    // Retires a tick left over from an earlier hold. Without it, a quick release and new press
    // could leave two chains counting the same hold.
    ++m_tickGeneration;
    scheduleTick();

    // Without an app state nothing is streamed, yet the ticks run and the hold can still pass,
    // with no words to show.
    if (!m_transcription || !m_state)
        return;
    ++m_streamGeneration;
    // The callbacks are in place before the stream starts, so nothing it reports early is lost.
    m_transcription->onTranscriptUpdate = [this](const QString &text, bool) { setLiveTranscript(text); };
    m_transcription->onFinalTranscript = [this](const QString &text) { setLiveTranscript(text); };
    // Levels come from the capture thread; they are stored on the main thread.
    m_transcription->onAudioLevels = [this](const QList<double> &levels) {
        // The levels are copied into the queued call, and Qt drops that call if this object is
        // destroyed first. m_isHolding is tested when the call runs, since levels queued just
        // before the release would otherwise overwrite the flat bars set by endHolding().
        QMetaObject::invokeMethod(
            this,
            [this, levels] {
                if (m_isHolding)
                    setAudioLevels(levels);
            },
            Qt::QueuedConnection);
    };
    m_streaming = true;
    m_transcription->startStreaming(*m_state);
    // Catches a failure already known when startStreaming() returns; a later one arrives through
    // errorChanged.
    if (const std::optional<QString> failure = m_transcription->microphoneFailure())
        showMicrophoneFailure(*failure);
}

void PracticePhaseController::scheduleTick()
{
    const quint64 generation = m_tickGeneration;
    // Each tick schedules the next, so the chain ends by itself once the hold is over or its
    // generation is stale.
    m_timer->schedule(kTick, this, [this, generation] {
        if (generation != m_tickGeneration || !m_isHolding)
            return;
        setHoldTicks(m_holdTicks + 1);
        scheduleTick();
    });
}

void PracticePhaseController::endHolding()
{
    ++m_tickGeneration;
    const int held = m_holdTicks;
    qCInfo(lcViews).noquote() << QStringLiteral("[Onboarding] Practice hold ended after %1 s").arg(held / 10.0, 0, 'f', 1);
    setIsHolding(false);
    setAudioLevels(flatLevels());

    // Nothing was heard because the microphone did not record (no sound
    // server, an input that went away): the hold does not pass, however
    // long, and the reason stays on screen until the next try.
    const std::optional<QString> microphoneFailure =
        m_streaming && m_transcription ? m_transcription->microphoneFailure() : std::nullopt;
    // Tested before the length, so a long silent hold does not pass either. The reason was copied
    // above and stays usable after the stream is stopped.
    if (microphoneFailure) {
        qCInfo(lcViews).noquote() << QStringLiteral("[Onboarding] Practice failed: %1").arg(*microphoneFailure);
        m_transcription->stopStreaming();
        m_streaming = false;
        setHoldTicks(0);
        setLiveTranscript(QString());
        showMicrophoneFailure(*microphoneFailure);
        return;
    }

    // Only ticks that have fired count: a release after about 450 ms has 4 and is too short, while
    // one just after the fifth tick, at about 500 ms, passes.
    if (held < kPassTicks) {
        // Too short to count: the stream and whatever it heard are dropped.
        if (m_streaming && m_transcription)
            m_transcription->stopStreaming();
        m_streaming = false;
        setKeyCapState(QStringLiteral("normal"));
        setHintText(tr("Hold a bit longer \u2014 at least half a second"));
        setHoldTicks(0);
        setLiveTranscript(QString());
        return;
    }

    setKeyCapState(QStringLiteral("success"));
    setPracticeSuccess(true);
    setHintText(tr("Perfect!"));
    // The reveal waits for both the delay and the words. If the words are done after 200 ms,
    // m_revealDue is still false and the timer reveals them at 500 ms. If they take two seconds,
    // the timer finds m_finishing set and leaves the reveal to transcriptionFinished().
    m_revealDue = false;
    m_timer->schedule(kRevealDelay, this, [this] {
        m_revealDue = true;
        if (!m_finishing)
            setShowTranscript(true);
    });

    // The hold passed: its words are transcribed to the end rather than
    // dropped, since a short hold has sent no segment yet.
    if (!m_streaming || !m_transcription) {
        // With no stream there is nothing to wait for, so the phase finishes at once with whatever
        // words it has.
        transcriptionFinished(m_liveTranscript);
        return;
    }
    m_finishing = true;
    const quint64 generation = m_streamGeneration;
    QPointer<PracticePhaseController> self = this;
    // The answer may come after the controller is destroyed, which self detects, or after the
    // phase was left, which the generation detects.
    m_transcription->finishStreaming(kFinishWaitSeconds, [self, generation](const QString &text) {
        if (self && generation == self->m_streamGeneration)
            self->transcriptionFinished(text);
    });
}

void PracticePhaseController::transcriptionFinished(const QString &text)
{
    m_streaming = false;
    m_finishing = false;
    // An empty final text keeps the words already heard live instead of erasing them.
    if (!text.isEmpty())
        setLiveTranscript(text);
    qCInfo(lcViews).noquote() << QStringLiteral("[Onboarding] Practice passed, words shown: '%1'").arg(m_liveTranscript);
    if (m_liveTranscript.isEmpty())
        setHintText(tr("Nice hold. Try speaking next time!"));
    if (m_revealDue)
        setShowTranscript(true);
}

void PracticePhaseController::flashWrongKey()
{
    // The hint names the app state's current keys; the combination read at activation stands in
    // when there is no app state.
    const QStringList keys = m_state ? m_state->shortcut().shownKeys() : m_shortcut.shownKeys();
    setKeyCapState(QStringLiteral("error"));
    setWrongKeyFlash(true);
    setHintText(tr("Try %1").arg(keys.join(QStringLiteral(" + "))));
    // Each wrong key brings its own reset.
    m_timer->schedule(kFlash, this, [this] {
        setKeyCapState(QStringLiteral("normal"));
        setWrongKeyFlash(false);
        setHintText(idleHint());
    });
}

// --- observed values -----------------------------------------------------------

void PracticePhaseController::setLiveTranscript(const QString &value)
{
    if (m_liveTranscript == value)
        return;
    // Stored before the signal, as in the setters below, so a handler reads the new value. Since
    // equal values return early, callers can reset everything without checking what is already
    // set.
    m_liveTranscript = value;
    Q_EMIT liveTranscriptChanged();
}

void PracticePhaseController::setAudioLevels(const QList<double> &value)
{
    if (m_audioLevels == value)
        return;
    m_audioLevels = value;
    Q_EMIT audioLevelsChanged();
}

void PracticePhaseController::setKeyCapState(const QString &value)
{
    if (m_keyCapState == value)
        return;
    m_keyCapState = value;
    Q_EMIT keyCapStateChanged();
}

void PracticePhaseController::setIsHolding(bool value)
{
    if (m_isHolding == value)
        return;
    m_isHolding = value;
    Q_EMIT isHoldingChanged();
}

void PracticePhaseController::setHoldTicks(int ticks)
{
    if (m_holdTicks == ticks)
        return;
    // The hold is kept as whole ticks, so comparisons are exact and no rounding error adds up;
    // holdDuration() turns 7 into 0.7 seconds.
    m_holdTicks = ticks;
    Q_EMIT holdDurationChanged();
}

void PracticePhaseController::setPracticeSuccess(bool value)
{
    if (m_practiceSuccess == value)
        return;
    m_practiceSuccess = value;
    Q_EMIT practiceSuccessChanged();
}

void PracticePhaseController::setShowTranscript(bool value)
{
    if (m_showTranscript == value)
        return;
    m_showTranscript = value;
    Q_EMIT showTranscriptChanged();
}

void PracticePhaseController::setHintText(const QString &value)
{
    if (m_hintText == value)
        return;
    m_hintText = value;
    Q_EMIT hintTextChanged();
}

// Kept apart from the "error" key cap state, which a failed microphone also sets without any
// flash.
void PracticePhaseController::setWrongKeyFlash(bool value)
{
    if (m_wrongKeyFlash == value)
        return;
    m_wrongKeyFlash = value;
    Q_EMIT wrongKeyFlashChanged();
}
