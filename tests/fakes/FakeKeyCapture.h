/*
 * backend() returns a start and a stop function that share this object's fields, so the object
 * must stay in place while they are in use.
 */
#pragma once

#include "Views/Settings/ShortcutRecorder.h"

#include <QtTest>

#include <memory>

// Stands in for KeyCapture: keeps the handler of the running capture.
struct FakeCapture {
    KeyCapture::Handler handler;
    int starts = 0;
    int stops = 0;
    std::shared_ptr<void> live;

    ShortcutRecorder::Backend backend()
    {
        return {[this](KeyCapture::Handler h) {
                    ++starts;
                    handler = std::move(h);
                    live = std::make_shared<int>(starts);
                    return live;
                },
                [this](const std::shared_ptr<void> &token) {
                    // A late stop that carries an earlier start's token no longer matches, so it
                    // neither ends the newer capture nor counts.
                    if (token == live) {
                        ++stops;
                        live.reset();
                    }
                }};
    }
    bool listening() const { return bool(live); }
    void press(quint16 keyCode, quint64 flags = 0, const QString &characters = {})
    {
        QVERIFY(handler);
        handler(ShortcutKeyEvent{keyCode, flags, characters});
    }
};
