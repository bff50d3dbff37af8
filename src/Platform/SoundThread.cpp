/*
 * Creates one thread with an event loop on first use, hands that same thread to later callers, and
 * stops it when the application object is destroyed.
 */
#include "Platform/SoundThread.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace {

// How long quitting waits for the thread to leave the sound server.
constexpr unsigned long kQuitWaitMs = 1000;

QThread *&running()
{
    static QThread *thread = nullptr;
    return thread;
}

void endThread()
{
    QThread *thread = std::exchange(running(), nullptr);
    if (!thread)
        return;
    thread->quit();
    // Destroying a QThread that is still running aborts the program, so the object is deleted only
    // once the wait succeeds.
    if (thread->wait(kQuitWaitMs))
        delete thread;
}

} // namespace

QThread *SoundThread::thread()
{
    if (!running()) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("OrvelSound"));
        thread->start();
        running() = thread;
        qAddPostRoutine(&endThread);
    }
    return running();
}
