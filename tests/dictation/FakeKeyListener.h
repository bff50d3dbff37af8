#pragma once

#include "Platform/GlobalKeyListener.h"

#include <QHash>
#include <QList>

#include <memory>

// A listener that registers nothing: the test plays the listener thread by
// calling the handler itself and reads back what the service asked for.
class FakeKeyListener : public GlobalKeyListener
{
public:
    struct Script {
        bool fullUnavailable = false;   // open(full) fails
        bool hotKeysUnavailable = false; // open(hotKeys) fails
        QHash<int, int> grabErrors;     // id -> error status
        // What the service did, in order: "open full", "grab 1", "start",
        // "capture on", "close" ...
        QStringList calls;
        Handler *handler = nullptr;
        Mode mode = Mode::full;
        bool open = false;
    };

    explicit FakeKeyListener(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }
    ~FakeKeyListener() override { close(); }

    bool open(Mode mode, Handler *handler, int *status) override
    {
        m_script->calls.append(mode == Mode::full ? QStringLiteral("open full") : QStringLiteral("open hotKeys"));
        if ((mode == Mode::full && m_script->fullUnavailable) || (mode == Mode::hotKeys && m_script->hotKeysUnavailable)) {
            *status = -1;
            return false;
        }
        m_script->mode = mode;
        m_script->handler = handler;
        m_script->open = m_opened = true;
        return true;
    }
    int grab(int id, const KeyboardShortcutCombo &) override
    {
        m_script->calls.append(QStringLiteral("grab %1").arg(id));
        return m_script->grabErrors.value(id, 0);
    }
    void start() override { m_script->calls.append(QStringLiteral("start")); }
    void setCapturing(bool capturing) override
    {
        m_script->calls.append(capturing ? QStringLiteral("capture on") : QStringLiteral("capture off"));
    }
    void close() override
    {
        if (!m_opened)
            return;
        m_opened = false;
        m_script->open = false;
        m_script->handler = nullptr;
        m_script->calls.append(QStringLiteral("close"));
    }

private:
    std::shared_ptr<Script> m_script;
    bool m_opened = false;
};
