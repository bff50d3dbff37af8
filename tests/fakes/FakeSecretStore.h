#pragma once

#include "Core/SecretStore.h"

#include <QHash>
#include <QTimer>

// An in-memory keychain. Writes complete on the next event-loop turn, as the
// real one does. readStatus / writeStatus make reads or writes fail the
// chosen way (ok: behave).
class FakeSecretStore : public SecretStore
{
public:
    QHash<QString, QString> items;
    Status readStatus = Status::ok;
    Status writeStatus = Status::ok;
    int reads = 0;
    int writes = 0;

    // Every call fails the same way (ok: behave).
    void failAll(Status status) { readStatus = writeStatus = status; }

    Result read(const QString &name) override
    {
        ++reads;
        if (readStatus != Status::ok)
            return {readStatus, {}, QStringLiteral("fake keychain says no")};
        if (!items.contains(name))
            return {Status::notFound, {}, {}};
        return {Status::ok, items.value(name), {}};
    }

    void write(const QString &name, const QString &value, Completion done) override
    {
        ++writes;
        const Status outcome = writeStatus;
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
