/*
 * Reads and writes secrets through QtKeychain jobs, which finish asynchronously. read() waits for
 * its job in a local event loop and returns the answer, while write() returns at once and reports
 * through a callback. Both translate the job's outcome with resultOf(), so callers see the same
 * statuses either way.
 */
#include "Platform/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QEventLoop>

namespace {

SecretStore::Result resultOf(const QKeychain::Job &job)
{
    SecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError: result.status = SecretStore::Status::ok; break;
    case QKeychain::EntryNotFound: result.status = SecretStore::Status::notFound; break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: result.status = SecretStore::Status::unavailable; break;
    default:
        // Without a session bus no Secret Service can ever answer; QtKeychain
        // reports that as a generic error.
        result.status = QDBusConnection::sessionBus().isConnected() ? SecretStore::Status::failed
                                                                    : SecretStore::Status::unavailable;
        break;
    }
    // Error text accompanies every outcome but success, including an entry that was not found.
    if (job.error() != QKeychain::NoError)
        result.errorText = job.errorString();
    return result;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

SecretStore::Result KeychainSecretStore::read(const QString &name)
{
    QKeychain::ReadPasswordJob job(m_service);
    // The job lives on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(name);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back while waiting, but timers and queued calls still run, so a caller's
    // state may change before read() returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    Result result = resultOf(job);
    if (result.status == Status::ok)
        result.value = job.textData();
    return result;
}

void KeychainSecretStore::write(const QString &name, const QString &value, Completion done)
{
    QKeychain::Job *job = nullptr;
    // An empty value means removal: the entry is deleted rather than stored as an empty string.
    if (value.isEmpty()) {
        auto *remove = new QKeychain::DeletePasswordJob(m_service);
        remove->setKey(name);
        job = remove;
    } else {
        auto *write = new QKeychain::WritePasswordJob(m_service);
        write->setKey(name);
        write->setTextData(value);
        job = write;
    }
    // With no keychain to use, the job fails instead of keeping the secret in unencrypted storage.
    job->setInsecureFallback(false);
    // Nothing else owns the heap-allocated job; it frees itself after finished has been handled.
    job->setAutoDelete(true);
    const bool removing = value.isEmpty();
    QObject::connect(job, &QKeychain::Job::finished, job, [done, removing](QKeychain::Job *finished) {
        Result result = resultOf(*finished);
        // Removing an item that is not there leaves the store as wanted.
        if (removing && result.status == Status::notFound)
            result = Result{};
        if (done)
            done(result);
    });
    job->start();
}
