/*
 * Hooks Qt's process-wide message handler for the object's lifetime. The handler is a plain
 * function, so it finds the object through the static pointer in current(), which has room for one
 * capture at a time. Matching lines are stored under a mutex, and the query methods work on a copy
 * taken under that mutex.
 */
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps the log lines written while it lives, from any thread, and still
// prints them. With a category, only that category's lines are kept.
class LogCapture
{
public:
    explicit LogCapture(const char *category = nullptr)
        : m_category(category)
    {
        // Set before the handler goes in, so the first message already finds its capture.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    // The lines that contain `text`.
    QStringList matching(const QString &text) const { return lines().filter(text); }
    int count(const QString &text) const { return matching(text).size(); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (!capture)
            return;
        if (capture->m_category.isEmpty() || (context.category && capture->m_category == context.category)) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_lines.append(message);
        }
        // The lock is released by now, so the earlier handler runs without holding up readers of
        // the lines.
        if (capture->m_previous)
            capture->m_previous(type, context, message);
    }

    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
