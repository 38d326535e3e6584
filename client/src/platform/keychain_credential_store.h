// CredentialStore on QtKeychain: the Secret Service on Linux, the Keychain on macOS, the
// Credential Manager on Windows. It never falls back to a plain file.
#pragma once

#include "platform/credential_store.h"

class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("obrix-client"));

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString secret) override;
    QCoro::Task<> remove(QString name) override;

private:
    QString service_;
};
