/*
 * Holds editable copies of the audio and key settings and passes changes on to AppState.
 * loadCurrentValues() copies the stored values in, and the device and time-out setters write each
 * change back at once. The Groq key differs: its text stays in the field until saveGroqKey()
 * cleans and stores it. The device list and the key test live in child objects owned by this one,
 * and setEditAudioDevice() keeps the marked row in step with the chosen id.
 */
#include "Views/Settings/ModelSettingsModel.h"

#include "Core/ApiKeyCleaning.h"
#include "Models/AppState.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Views/Settings/ApiKeyTestState.h"
#include "Views/Settings/AudioDeviceListModel.h"
#include "Views/Settings/KeyMasking.h"

#include <QCoreApplication>

#include <cmath>

ModelSettingsModel::ModelSettingsModel(QObject *parent)
    : QObject(parent)
    , m_devices(new AudioDeviceListModel(this))
    , m_keyTest(new ApiKeyTestState(this))
    , m_lister([] { return AudioDeviceService::listInputDevices(); })
{
    // The list model starts with an empty id, which matches no default row; this marks "Default"
    // before any state is loaded.
    m_devices->setSelectedId(m_editAudioDevice);
}

ModelSettingsModel::~ModelSettingsModel() = default;

void ModelSettingsModel::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Only the pointer changes here; the edited copies keep their values until loadCurrentValues()
    // runs.
    m_state = state;
    Q_EMIT stateChanged();
}

void ModelSettingsModel::setDeviceLister(DeviceLister lister) { m_lister = std::move(lister); }

void ModelSettingsModel::loadCurrentValues()
{
    if (!m_state)
        return;
    // Goes through the setter, so the stored value is rounded and clamped too: while the copy is
    // 30, a stored 3 becomes 5 and is written back as 5.
    setEditSilenceTimeout(m_state->silenceTimeout());
    setEditAudioDevice(m_state->selectedAudioDevice());
    m_devices->setDevices(m_lister());
    // The name can change while the id does not, because the fresh list may rename or lack the
    // device, so it is announced here as well.
    Q_EMIT selectedDeviceNameChanged();
    m_groqKeyField = KeyMasking::maskKey(m_state->groqKey());
    Q_EMIT groqKeyFieldChanged();
    setGroqKeyError({});
}

void ModelSettingsModel::setEditAudioDevice(const QString &id)
{
    if (m_editAudioDevice == id)
        return;
    m_editAudioDevice = id;
    m_devices->setSelectedId(id);
    Q_EMIT editAudioDeviceChanged();
    Q_EMIT selectedDeviceNameChanged();
    if (m_state)
        m_state->setSelectedAudioDevice(id);
}

void ModelSettingsModel::setEditSilenceTimeout(double seconds)
{
    // NaN would pass through std::clamp and never equal the held value, so it has to be stopped
    // here.
    if (!std::isfinite(seconds))
        return;
    // The slider moves in whole seconds between 5 and 60.
    const double value = std::clamp(std::round(seconds), kMinimumTimeout, kMaximumTimeout);
    // Compared after rounding, so moving from 12 to 12.4 neither signals nor stores anything.
    if (m_editSilenceTimeout == value)
        return;
    m_editSilenceTimeout = value;
    Q_EMIT editSilenceTimeoutChanged();
    if (m_state)
        m_state->setSilenceTimeout(value);
}

void ModelSettingsModel::setShowAudioDropdown(bool value)
{
    if (m_showAudioDropdown == value)
        return;
    m_showAudioDropdown = value;
    Q_EMIT showAudioDropdownChanged();
}

QString ModelSettingsModel::selectedDeviceName() const
{
    const QString fallback = QCoreApplication::translate("ModelSettings", "Default");
    if (m_editAudioDevice == QLatin1String("default"))
        return fallback;
    for (const AudioInputDevice &device : m_devices->devices()) {
        if (device.id == m_editAudioDevice)
            return device.name;
    }
    // The chosen device is not in the list, for example when unplugged; only the shown name falls
    // back, the id stays as it is.
    return fallback;
}

void ModelSettingsModel::toggleAudioDropdown() { setShowAudioDropdown(!m_showAudioDropdown); }

void ModelSettingsModel::chooseDevice(const QString &id)
{
    setEditAudioDevice(id);
    setShowAudioDropdown(false);
}

void ModelSettingsModel::reset()
{
    // Both go through the setters, which signal and store only what differs from the defaults.
    setEditSilenceTimeout(kDefaultTimeout);
    setEditAudioDevice(QStringLiteral("default"));
}

void ModelSettingsModel::done()
{
    saveGroqKey();
    if (m_state)
        m_state->setCurrentView(AppView::recorder);
}

void ModelSettingsModel::setGroqKeyField(const QString &text)
{
    if (m_groqKeyField == text)
        return;
    m_groqKeyField = text;
    Q_EMIT groqKeyFieldChanged();
}

void ModelSettingsModel::saveGroqKey()
{
    // Storing a masked field would replace the real key with bullets. An empty field does not
    // count as masked and goes on to the cleaning.
    if (!m_state || KeyMasking::isMasked(m_groqKeyField))
        return;
    const CleanedApiKey cleaned = cleanApiKey(m_groqKeyField);
    if (!cleaned.error.isEmpty()) {
        // A refused key leaves both the stored key and the typed text as they are.
        setGroqKeyError(cleaned.error);
        return;
    }
    setGroqKeyError({});
    m_state->setGroqKey(cleaned.key);
}

void ModelSettingsModel::testGroqKey()
{
    // Tests the typed text without saving it; the stored key goes along for a field that is still
    // masked.
    if (m_state)
        m_keyTest->test(LLMProvider::groq, m_groqKeyField, m_state->groqKey());
}

void ModelSettingsModel::setGroqKeyError(const QString &text)
{
    if (m_groqKeyError == text)
        return;
    m_groqKeyError = text;
    Q_EMIT groqKeyErrorChanged();
}
