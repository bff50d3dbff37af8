#pragma once

#include "Platform/SecretStore.h"

#include <QHash>
#include <QTimer>

// An in-memory keychain. Writes complete on the next event-loop turn, as the
// real one does; `status` makes every call fail the chosen way.
class FakeSecretStore : public SecretStore
{
public:
    QHash<QString, QString> items;
    Status status = Status::ok; // ok: behave; unavailable/failed: every call fails so
    int writes = 0;

    Result read(const QString &name) override
    {
        if (status != Status::ok)
            return {status, {}, QStringLiteral("fake keychain says no")};
        if (!items.contains(name))
            return {Status::notFound, {}, {}};
        return {Status::ok, items.value(name), {}};
    }

    void write(const QString &name, const QString &value, Completion done) override
    {
        ++writes;
        const Status outcome = status;
        if (outcome == Status::ok) {
            if (value.isEmpty())
                items.remove(name);
            else
                items.insert(name, value);
        }
        QTimer::singleShot(0, [done, outcome] {
            if (done)
                done({outcome, {}, outcome == Status::ok ? QString() : QStringLiteral("fake keychain says no")});
        });
    }
};
