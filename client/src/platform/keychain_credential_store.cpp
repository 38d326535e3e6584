/*
 * Runs each credential operation as one QtKeychain job awaited in a coroutine. makeJob configures
 * the job, run starts it and waits for finished, and the method then maps the job's error to a
 * value or to a CredentialStoreError.
 */
#include "platform/keychain_credential_store.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Jobs are deleted by us, later, so a job that finishes while we are suspended stays valid.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString& service, const QString& name) {
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // With auto-delete off, the job outlives its finished signal, so error() and textData() can be
    // read afterwards; the unique_ptr releases it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    return job;
}

// Connects before starting, so a job that reports at once is not missed.
QCoro::Task<> run(QKeychain::Job* job) {
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

[[noreturn]] void fail(const char* what, const QKeychain::Job& job) {
    throw CredentialStoreError(std::string(what) + ": " + job.errorString().toStdString());
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {}

// name is taken by value, so the coroutine frame keeps its own copy across the suspension. A
// missing entry gives nullopt rather than an error.
QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString name) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, name);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        // fail never returns, so textData is read only after NoError.
        fail("credential storage read failed", *job);
    }
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString name, QString secret) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, name);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        fail("credential storage write failed", *job);
    }
}

QCoro::Task<> KeychainCredentialStore::remove(QString name) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, name);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail("credential storage remove failed", *job);
    }
}
