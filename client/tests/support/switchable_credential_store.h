// The real keyring behind a switch: a test can make it refuse some or all of its operations
// (a locked or broken credential storage) while everything it does accept really is stored.
#pragma once

#include "platform/keychain_credential_store.h"

class SwitchableCredentialStore final : public CredentialStore {
public:
    bool refuseRead = false;
    bool refuseWrite = false;
    bool refuseRemove = false;

    // A storage that cannot be reached at all, as on a machine without one.
    void refuseEverything() { refuseRead = refuseWrite = refuseRemove = true; }

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString secret) override;
    QCoro::Task<> remove(QString name) override;

private:
    KeychainCredentialStore keyring_;
};
