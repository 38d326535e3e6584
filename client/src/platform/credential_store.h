// The per-user protected credential storage, reduced to what the client needs: read, write
// and remove one secret by name. Failures (no Secret Service, locked keyring) throw.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // nullopt when nothing is stored under the name.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<> write(QString name, QString secret) = 0;
    // Removing a name that holds nothing is not an error.
    virtual QCoro::Task<> remove(QString name) = 0;
};
