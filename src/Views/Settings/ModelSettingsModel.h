#pragma once

#include "Models/AudioInputDevice.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppState;
class ApiKeyTestState;
class AudioDeviceListModel;

Q_MOC_INCLUDE("Models/AppState.h")
Q_MOC_INCLUDE("Views/Settings/ApiKeyTestState.h")
Q_MOC_INCLUDE("Views/Settings/AudioDeviceListModel.h")

// The Model page's editing state: the audio input, the silence slider and the
// Groq key. Every choice is written to AppState as it is made; "Done" only
// leaves the settings page. The page loads the stored values and lists the
// devices each time it comes on screen.
class ModelSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString editAudioDevice READ editAudioDevice WRITE setEditAudioDevice NOTIFY editAudioDeviceChanged)
    Q_PROPERTY(double editSilenceTimeout READ editSilenceTimeout WRITE setEditSilenceTimeout NOTIFY editSilenceTimeoutChanged)
    Q_PROPERTY(bool showAudioDropdown READ showAudioDropdown WRITE setShowAudioDropdown NOTIFY showAudioDropdownChanged)
    Q_PROPERTY(QString selectedDeviceName READ selectedDeviceName NOTIFY selectedDeviceNameChanged)
    Q_PROPERTY(AudioDeviceListModel *devices READ devices CONSTANT)
    Q_PROPERTY(QString groqKeyField READ groqKeyField WRITE setGroqKeyField NOTIFY groqKeyFieldChanged)
    Q_PROPERTY(QString groqKeyError READ groqKeyError NOTIFY groqKeyErrorChanged)
    Q_PROPERTY(ApiKeyTestState *keyTest READ keyTest CONSTANT)

public:
    static constexpr double kMinimumTimeout = 5;
    static constexpr double kMaximumTimeout = 60;
    static constexpr double kDefaultTimeout = 30;

    explicit ModelSettingsModel(QObject *parent = nullptr);
    ~ModelSettingsModel() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    QString editAudioDevice() const { return m_editAudioDevice; }
    void setEditAudioDevice(const QString &id);
    double editSilenceTimeout() const { return m_editSilenceTimeout; }
    void setEditSilenceTimeout(double seconds);
    bool showAudioDropdown() const { return m_showAudioDropdown; }
    void setShowAudioDropdown(bool value);
    QString selectedDeviceName() const;
    AudioDeviceListModel *devices() const { return m_devices; }
    QString groqKeyField() const { return m_groqKeyField; }
    void setGroqKeyField(const QString &text);
    QString groqKeyError() const { return m_groqKeyError; }
    ApiKeyTestState *keyTest() const { return m_keyTest; }

    // The stored values and a fresh device list (the page coming on screen).
    Q_INVOKABLE void loadCurrentValues();
    Q_INVOKABLE void toggleAudioDropdown();
    // Picks a row of the list ("default" or a device id) and closes it.
    Q_INVOKABLE void chooseDevice(const QString &id);
    // Slider to 30 s, device to "default"; both stored.
    Q_INVOKABLE void reset();
    // Back to the record screen; stores a typed key first.
    Q_INVOKABLE void done();
    // Stores the Groq key typed into the field (a field still showing the
    // masked stored key stores nothing).
    Q_INVOKABLE void saveGroqKey();
    Q_INVOKABLE void testGroqKey();

    // Tests list their own devices; by default the sound server is asked.
    using DeviceLister = std::function<QList<AudioInputDevice>()>;
    void setDeviceLister(DeviceLister lister);

Q_SIGNALS:
    void stateChanged();
    void editAudioDeviceChanged();
    void editSilenceTimeoutChanged();
    void showAudioDropdownChanged();
    void selectedDeviceNameChanged();
    void groqKeyFieldChanged();
    void groqKeyErrorChanged();

private:
    void setGroqKeyError(const QString &text);

    QPointer<AppState> m_state;
    QString m_editAudioDevice = QStringLiteral("default");
    double m_editSilenceTimeout = kDefaultTimeout;
    bool m_showAudioDropdown = false;
    AudioDeviceListModel *m_devices;
    QString m_groqKeyField;
    QString m_groqKeyError;
    ApiKeyTestState *m_keyTest;
    DeviceLister m_lister;
};
