// The client of the login and data server: sign-in with the session token kept in the
// credential storage, sign-out, the support contact, and the scoreboard marks.
#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/api_response.h"
#include "platform/credential_store.h"

struct LoginResult {
    QString status;
    QString token;
    std::optional<QString> message;
};

class ApiService : public QObject {
    Q_OBJECT

public:
    // Where the service talks to; base addresses have no trailing slash.
    struct Endpoints {
        QString loginServerUrl;
        QString dataServerUrl;
        QString dataApiKey;

        static Endpoints fromEnvironment();
    };

    ApiService(Endpoints endpoints, std::shared_ptr<CredentialStore> credentials,
               QObject* parent = nullptr);
    // Requests still under way are aborted, so every caller waiting on one resumes (with a
    // transport failure) instead of waiting forever.
    ~ApiService() override;

    // The one instance of the process. The first call creates it, publishes it at once and
    // completes after the stored token has been loaded; later calls complete at once.
    static QCoro::Task<ApiService*> getInstance();

    // How the first getInstance call builds the instance. By default: the build settings and
    // the system keychain. Tests hand in loopback endpoints and their own store.
    using Factory = std::function<std::unique_ptr<ApiService>()>;
    static void setInstanceFactory(Factory factory);
    // Forgets the instance so that the next getInstance builds a new one.
    static void resetInstance();

    const std::optional<QString>& token() const { return token_; }
    const Endpoints& endpoints() const { return endpoints_; }
    QNetworkAccessManager& network() { return network_; }
    // Prediction requests travel on connections of their own: QNetworkAccessManager opens at
    // most six per address, and a prediction server that hangs would otherwise hold all six and
    // stall the marks poll, which shares the data address.
    QNetworkAccessManager& predictionNetwork() { return predictionNetwork_; }

    // Throws ApiException on 401, 403 and any other non-200 status; transport and JSON
    // failures reach the caller as they are.
    QCoro::Task<LoginResult> login(QString username, QString password);
    // Any failure becomes ApiException("Telegram ID를 가져오는 중 오류가 발생했습니다.").
    QCoro::Task<QString> getTelegramId();
    // Forgets the token and removes it from the credential storage. Throws SignOutError, and
    // keeps the token, when the storage refuses to remove a token it may hold; a storage that
    // never held one (no storage on this machine) does not stop the sign-out.
    QCoro::Task<> logout();
    // Never throws for a status, nor for the body of a status other than 200; transport
    // failures, and a 200 body that is not valid in its charset, reach the caller.
    QCoro::Task<ApiResponse> fetchSvgData();

    static constexpr const char* tokenName = "jwt_token";

    // How long a request may go without any transfer before it fails; tests shorten it.
    std::chrono::milliseconds requestTimeout() const { return requestTimeout_; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }

private:
    QCoro::Task<> _loadToken();
    QCoro::Task<> _saveToken(QString token);

    Endpoints endpoints_;
    std::shared_ptr<CredentialStore> credentials_;
    QNetworkAccessManager network_;
    QNetworkAccessManager predictionNetwork_;
    std::optional<QString> token_;
    // Whether the credential storage may hold a token: this client found one there or put one
    // there, and has not removed it since. A storage that could never be reached holds none.
    bool tokenMayBeStored_ = false;
    std::chrono::milliseconds requestTimeout_;
};
