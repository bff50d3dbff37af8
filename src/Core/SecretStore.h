#pragma once

#include <QString>

#include <functional>

// Where API keys live: one item per key, named as the key's setting. The
// Linux implementation talks to the Secret Service; tests substitute a fake.
class SecretStore
{
public:
    enum class Status {
        ok,          // read: found; write/remove: done
        notFound,    // read only: no item under that name
        unavailable, // no Secret Service answers
        failed,      // the service answered with an error
    };

    struct Result {
        Status status = Status::ok;
        QString value;     // read only
        QString errorText; // never holds a secret
    };

    using Completion = std::function<void(const Result &)>;

    virtual ~SecretStore() = default;

    // Blocks the caller until the store answers (used once at start-up).
    virtual Result read(const QString &name) = 0;
    // Asynchronous; the completion runs on the caller's thread. An empty
    // value removes the item.
    virtual void write(const QString &name, const QString &value, Completion done) = 0;
};
