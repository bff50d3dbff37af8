#pragma once

#include <QString>
#include <QUrl>

// Base addresses of the cloud services. Defaults are the real services; the
// environment variables ORVEL_GROQ_URL, ORVEL_ELEVENLABS_URL, ORVEL_OPENAI_URL,
// ORVEL_ANTHROPIC_URL and ORVEL_OPENROUTER_URL replace them (tests and the
// local fake). Plain http is accepted only for loopback hosts.
namespace Endpoints {

enum class Service { groq, elevenLabs, openAI, anthropic, openRouter };

QUrl base(Service service);
// The base with the path appended, so a base that carries a path prefix
// (http://127.0.0.1:port/groq) keeps it.
QUrl url(Service service, const QString &path);

// Whether a base address may carry an API key: https, or http to loopback.
bool isAcceptable(const QUrl &url);

} // namespace Endpoints
