#pragma once

// Fakes and small fixtures shared by the AI service tests.

#include "FakeSecretStore.h"
#include "FakeSpeechOutput.h"
#include "Models/AppState.h"
#include "Platform/SecretStore.h"
#include "Platform/SpeechOutput.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The route of each provider's model requests on the fake cloud.
inline QString modelRoute(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::groq: return QStringLiteral("POST /groq/openai/v1/chat/completions");
    case LLMProvider::openai: return QStringLiteral("POST /openai/v1/chat/completions");
    case LLMProvider::anthropic: return QStringLiteral("POST /anthropic/v1/messages");
    case LLMProvider::openrouter: return QStringLiteral("POST /openrouter/api/v1/chat/completions");
    }
    return QString();
}

// A fresh settings file and an AppState over it.
struct StateFixture {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    FakeSecretStore secrets;
    std::unique_ptr<AppState> state;

    StateFixture()
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("Orvel.conf")), QSettings::IniFormat);
    }
    AppState *make()
    {
        state = std::make_unique<AppState>(settings.get(), &secrets);
        return state.get();
    }
};

// Collects the lines logged under one category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char *category = "orvel.ai");
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static LogCapture *s_current;
    QtMessageHandler m_previous;
    QByteArray m_category;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

inline LogCapture *LogCapture::s_current = nullptr;

inline LogCapture::LogCapture(const char *category)
    : m_category(category)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

inline LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

inline QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

inline void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *self = s_current;
    if (self && context.category && self->m_category == context.category) {
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append(message);
    }
    if (self && self->m_previous)
        self->m_previous(type, context, message);
}
