/*
 * Answers permission checks from a table the test edits, logging isGranted() calls with their
 * depth but not problem() calls.
 */
#pragma once

#include "Platform/PermissionChecks.h"

#include <QHash>
#include <QList>

// Permissions the test grants and revokes; remembers every check.
class FakePermissionChecks : public PermissionChecks
{
public:
    QHash<Permission, bool> granted{
        {Permission::microphone, true}, {Permission::accessibility, true}, {Permission::screenRecording, true}};
    QList<QPair<Permission, Depth>> asked;

    bool isGranted(Permission permission, Depth depth) override
    {
        asked.append({permission, depth});
        // A permission missing from the table reads as false, so it counts as refused.
        return granted.value(permission);
    }
    QString problem(Permission permission) override
    {
        return granted.value(permission) ? QString() : QStringLiteral("not here");
    }
    void setAll(bool value)
    {
        // Changes the entries already in the table and adds none.
        for (auto it = granted.begin(); it != granted.end(); ++it)
            it.value() = value;
    }
};
