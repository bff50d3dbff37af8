/*
 * Swaps in a Qt message handler for the object's lifetime, storing each message in static state
 * before forwarding it; the lines outlast the object until clear() empties them.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Keeps every log line written while it lives (from any thread) and still
// prints them.
class LogCapture
{
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    // Matches a whole message, not part of one: "ab" is not found in "abc".
    static bool contains(const QString &line) { return lines().contains(line); }
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The inner block releases the mutex before forwarding, so printing never holds up
            // readers or other logging threads.
            QMutexLocker lock(&s_mutex);
            s_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
