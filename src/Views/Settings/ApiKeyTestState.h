#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// The "Test key" button's state for a page: which provider's test runs and
// the outcome of the last test (one for the whole page; a new test of any
// provider replaces it). Main thread.
class ApiKeyTestState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by a settings page")

    Q_PROPERTY(QString testingProvider READ testingProvider NOTIFY changed)
    Q_PROPERTY(QString resultProvider READ resultProvider NOTIFY changed)
    Q_PROPERTY(bool resultSuccess READ resultSuccess NOTIFY changed)
    Q_PROPERTY(QString resultMessage READ resultMessage NOTIFY changed)

public:
    using QObject::QObject;

    // Provider raw values; empty when no test runs / no result is held.
    QString testingProvider() const;
    QString resultProvider() const;
    bool resultSuccess() const { return m_resultSuccess; }
    QString resultMessage() const { return m_resultMessage; }

    // Tests the field's text, or the stored key while the field still shows
    // it masked. The key is cleaned as every stored key is; an empty or
    // refused key gives its message at once, without a request.
    void test(LLMProvider provider, const QString &fieldText, const QString &storedKey);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void changed();

private:
    void finish(LLMProvider provider, bool success, const QString &message);

    std::optional<LLMProvider> m_testing;
    std::optional<LLMProvider> m_resultProvider;
    bool m_resultSuccess = false;
    QString m_resultMessage;
    std::chrono::milliseconds m_timeout{10000};
};
