/*
 * Swaps Qt's message handler for the lifetime of an object: each message is stored in the live
 * capture, then passed to the handler that was installed before.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the log lines written while it lives (and still prints them).
class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QStringList lines;

    // The lines that contain `text`.
    QStringList matching(const QString &text) const { return lines.filter(text); }
    int count(const QString &text) const { return matching(text).size(); }

private:
    // Qt's handler is a plain function without a user pointer, so handle() finds its object
    // through this static; one capture can be current at a time.
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *capture = current()) {
            capture->lines.append(message);
            if (capture->m_previous)
                capture->m_previous(type, context, message);
        }
    }

    QtMessageHandler m_previous = nullptr;
};
