#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class AppState;

// The onboarding's key screen: the Groq key as typed, its check against the
// service, and, once the key is accepted, the key in the keychain and the
// flow on the shortcut tutorial. A check is not cancelled when the screen
// goes away: a key accepted after the user went back is still stored and the
// flow still moves on. Main thread only.
class ApiKeyScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString keyInput READ keyInput WRITE setKeyInput NOTIFY keyInputChanged)
    Q_PROPERTY(bool isValidating READ isValidating NOTIFY isValidatingChanged)
    Q_PROPERTY(QString validationError READ validationError NOTIFY validationErrorChanged)
    Q_PROPERTY(bool canValidate READ canValidate NOTIFY canValidateChanged)
    // The selected engine's name ("Rez"), the service that issues its key
    // ("Groq") and that service's key console.
    Q_PROPERTY(QString providerName READ providerName NOTIFY appStateChanged)
    Q_PROPERTY(QString consoleName READ consoleName NOTIFY appStateChanged)
    Q_PROPERTY(QUrl consoleUrl READ consoleUrl NOTIFY appStateChanged)

public:
    explicit ApiKeyScreenController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    QString keyInput() const { return m_keyInput; }
    void setKeyInput(const QString &value);
    bool isValidating() const { return m_isValidating; }
    QString validationError() const { return m_validationError; }
    // Not while a check runs, and only for a key that is not blank.
    bool canValidate() const;
    QString providerName() const;
    QString consoleName() const;
    QUrl consoleUrl() const;

    // "Validate & Continue": cleans the key (a key with a hidden control
    // character is refused here, before any request) and checks it.
    Q_INVOKABLE void validateAndContinue();
    Q_INVOKABLE void openConsole() const;

    // Tests shorten the service's time-out.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void appStateChanged();
    void keyInputChanged();
    void isValidatingChanged();
    void validationErrorChanged();
    void canValidateChanged();

private:
    void setIsValidating(bool value);
    void setValidationError(const QString &value);

    QPointer<AppState> m_state;
    QString m_keyInput;
    bool m_isValidating = false;
    QString m_validationError;
    std::chrono::milliseconds m_timeout;
};
