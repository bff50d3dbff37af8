// The permission checks of a Linux desktop: each one tries what the feature
// needs instead of asking anybody.
#include "Platform/PermissionChecks.h"

#include "Platform/AudioCapture.h"
#include "Platform/DisplaySession.h"
#include "Platform/ScreenAccess.h"

#include <QStringList>

namespace {

// Answers whether a feature can work and, if not, why. The microphone answer is remembered between
// calls, and problem() reads that memory without probing, so isGranted() for the microphone has to
// run first; before that, problem() reports that no microphone was found. The display answers are
// asked afresh from DisplaySession and ScreenAccess each time.
class LinuxPermissionChecks : public PermissionChecks
{
public:
    bool isGranted(Permission permission, Depth depth) override
    {
        switch (permission) {
        case Permission::microphone: return hasMicrophone(depth);
        case Permission::accessibility: return DisplaySession::hasInputControl();
        // The screen is tried only in an X11 session, as the left side is tested first.
        case Permission::screenRecording: return DisplaySession::kind() == DisplaySession::Kind::x11 && ScreenAccess::canGrabRoot();
        }
        return false;
    }

    QString problem(Permission permission) override
    {
        switch (permission) {
        case Permission::microphone:
            if (m_inputIds.isEmpty())
                return QStringLiteral("No microphone was found. Connect one and check that the sound server "
                                      "(PipeWire or PulseAudio) is running.");
            if (!m_inputOpens)
                return m_openError.isEmpty() ? QStringLiteral("The audio input could not be opened.") : m_openError;
            return {};
        case Permission::accessibility: return DisplaySession::inputControlProblem();
        case Permission::screenRecording:
            if (DisplaySession::kind() == DisplaySession::Kind::wayland)
                return QStringLiteral("This is a Wayland session: screenshots need an X11 session.");
            if (DisplaySession::kind() == DisplaySession::Kind::none)
                return QStringLiteral("No X11 display was found.");
            return ScreenAccess::canGrabRoot() ? QString()
                                               : QStringLiteral("The X11 display refused a picture of the screen.");
        }
        return {};
    }

private:
    // Listing the inputs is cheap; opening one starts the sound server's
    // stream, so that happens only when the inputs change or on request.
    bool hasMicrophone(Depth depth)
    {
        AudioSystem *audio = AudioSystem::platform();
        QStringList ids;
        for (const AudioInputDevice &device : audio->inputDevices()) {
            if (!device.isMonitor()) // the copy of an output is no microphone
                ids << device.id;
        }
        if (ids.isEmpty()) {
            // Forgetting the ids makes a device that comes back count as a change, so it is opened
            // again rather than judged by an old result.
            m_inputIds.clear();
            m_inputOpens = false;
            return false;
        }
        // With a remembered list of a, a check that is not thorough and finds a again reuses the
        // last result; finding a, b opens the input anew. The comparison includes order.
        if (depth == Depth::thorough || ids != m_inputIds) {
            m_inputIds = ids;
            m_openError.clear();
            std::unique_ptr<AudioCapture> capture = audio->makeCapture();
            capture->setBufferHandler([](const AudioBuffer &) {});
            capture->setFailureHandler([](const QString &) {});
            // An invalid format skips start(), leaving m_openError empty, and problem() then falls
            // back to its general sentence.
            m_inputOpens = capture->inputFormat().isValid() && capture->start(&m_openError);
            // Runs whether or not start() succeeded, so the trial recording never outlasts the
            // check.
            capture->stop();
        }
        return m_inputOpens;
    }

    QStringList m_inputIds;
    bool m_inputOpens = false;
    QString m_openError;
};

} // namespace

PermissionChecks *PermissionChecks::platform()
{
    // One instance serves every caller and holds the remembered microphone state, so callers must
    // not delete the returned pointer.
    static LinuxPermissionChecks checks;
    return &checks;
}
