/*
 * Each operation checks its own refuse flag first and throws CredentialStoreError when it is set;
 * otherwise it forwards the call to the real keychain store and awaits it.
 */
#include "switchable_credential_store.h"

QCoro::Task<std::optional<QString>> SwitchableCredentialStore::read(QString name) {
    if (refuseRead) {
        // A refused call never reaches the keyring, so nothing stored is read, written or removed
        // by it.
        throw CredentialStoreError("credential storage read failed: refused by the test");
    }
    co_return co_await keyring_.read(std::move(name));
}

QCoro::Task<> SwitchableCredentialStore::write(QString name, QString secret) {
    if (refuseWrite) {
        throw CredentialStoreError("credential storage write failed: refused by the test");
    }
    co_await keyring_.write(std::move(name), std::move(secret));
}

QCoro::Task<> SwitchableCredentialStore::remove(QString name) {
    if (refuseRemove) {
        throw CredentialStoreError("credential storage remove failed: refused by the test");
    }
    co_await keyring_.remove(std::move(name));
}
