#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;

Q_MOC_INCLUDE("Models/AppState.h")

// The About page: what the card tells (version, system, engine, model
// provider), the reset confirmation and quitting.
class AboutInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString platformText READ platformText CONSTANT)
    Q_PROPERTY(QString providerText READ providerText NOTIFY providerTextChanged)
    Q_PROPERTY(QString llmProviderText READ llmProviderText NOTIFY llmProviderTextChanged)
    Q_PROPERTY(bool showResetConfirm READ showResetConfirm NOTIFY showResetConfirmChanged)

public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    QString versionText() const;
    QString platformText() const;
    QString providerText() const;
    QString llmProviderText() const;
    bool showResetConfirm() const { return m_showResetConfirm; }

    Q_INVOKABLE void requestReset();
    Q_INVOKABLE void cancelReset();
    // Resets the engine, language, silence time-out and audio input (with a
    // toast); keys, model provider, trust, voice, mode and shortcuts stay.
    Q_INVOKABLE void confirmReset();
    Q_INVOKABLE void quit();

    // "short (build)", with 1.0.0 and 1 for what is missing.
    static QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build);
    // The system's name and the kernel: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
    static QString platformText(const QString &productName, const QString &kernelVersion);
    // The raw value with its first letter in capitals: "openai" -> "Openai".
    static QString capitalized(const QString &raw);

Q_SIGNALS:
    void stateChanged();
    void providerTextChanged();
    void llmProviderTextChanged();
    void showResetConfirmChanged();
    void quitRequested();

private:
    void setShowResetConfirm(bool value);

    QPointer<AppState> m_state;
    QList<QMetaObject::Connection> m_connections;
    bool m_showResetConfirm = false;
};
