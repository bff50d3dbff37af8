#pragma once

#include "Models/Enums.h"
#include "Core/TextEquality.h"

#include <QString>

// Where the current Rodaz run stands. A tagged value: only the payload
// fields of the current kind carry meaning.
struct RodazExecutionState {
    enum class Kind { idle, transcribing, generatingScript, awaitingPermission, executing, success, failed };

    Kind kind = Kind::idle;
    QString script;      // awaitingPermission
    QString explanation; // awaitingPermission
    ScriptType type = ScriptType::appleScript; // awaitingPermission
    int attempt = 0;     // executing
    QString output;      // success
    QString error;       // failed
    int attempts = 0;    // failed

    static RodazExecutionState idle() { return {}; }
    static RodazExecutionState transcribing() { return withKind(Kind::transcribing); }
    static RodazExecutionState generatingScript() { return withKind(Kind::generatingScript); }
    static RodazExecutionState awaitingPermission(const QString &script, const QString &explanation, ScriptType type)
    {
        RodazExecutionState s = withKind(Kind::awaitingPermission);
        s.script = script;
        s.explanation = explanation;
        s.type = type;
        return s;
    }
    static RodazExecutionState executing(int attempt)
    {
        RodazExecutionState s = withKind(Kind::executing);
        s.attempt = attempt;
        return s;
    }
    static RodazExecutionState success(const QString &output)
    {
        RodazExecutionState s = withKind(Kind::success);
        s.output = output;
        return s;
    }
    static RodazExecutionState failed(const QString &error, int attempts)
    {
        RodazExecutionState s = withKind(Kind::failed);
        s.error = error;
        s.attempts = attempts;
        return s;
    }

    bool isIdle() const { return kind == Kind::idle; }

    // Equality decides whether observers hear of a change: an approval request
    // compares only its script, the other payloads compare in full.
    friend bool operator==(const RodazExecutionState &a, const RodazExecutionState &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::awaitingPermission: return sameText(a.script, b.script);
        case Kind::executing: return a.attempt == b.attempt;
        case Kind::success: return sameText(a.output, b.output);
        case Kind::failed: return sameText(a.error, b.error) && a.attempts == b.attempts;
        default: return true;
        }
    }

private:
    static RodazExecutionState withKind(Kind kind)
    {
        RodazExecutionState s;
        s.kind = kind;
        return s;
    }
};
