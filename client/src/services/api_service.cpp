#include "services/api_service.h"

#include <QNetworkReply>
#include <nlohmann/json.hpp>

#include "config/environment.h"
#include "models/local_time.h"
#include "platform/console.h"
#include "platform/keychain_credential_store.h"
#include "services/answers.h"
#include "services/failures.h"
#include "services/http.h"

namespace {

std::unique_ptr<ApiService> defaultInstance() {
    return std::make_unique<ApiService>(ApiService::Endpoints::fromEnvironment(),
                                        std::make_shared<KeychainCredentialStore>());
}

ApiService::Factory& instanceFactory() {
    static ApiService::Factory factory = defaultInstance;
    return factory;
}

// The process-wide instance. A plain pointer on purpose: a static owner would destroy the
// network manager after the application object, which Qt does not allow.
ApiService*& instance() {
    static ApiService* slot = nullptr;
    return slot;
}

}  // namespace

ApiService::Endpoints ApiService::Endpoints::fromEnvironment() {
    return {Environment::loginServerUrl(), Environment::dataServerUrl(), Environment::dataApiKey()};
}

ApiService::ApiService(Endpoints endpoints, std::shared_ptr<CredentialStore> credentials,
                       QObject* parent)
    : QObject(parent),
      endpoints_(std::move(endpoints)),
      credentials_(std::move(credentials)),
      requestTimeout_(kRequestTimeout) {}

ApiService::~ApiService() {
    for (QNetworkAccessManager* manager : {&network_, &predictionNetwork_}) {
        for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
            reply->abort();
        }
    }
}

QCoro::Task<ApiService*> ApiService::getInstance() {
    if (instance()) {
        co_return instance();
    }
    instance() = instanceFactory()().release();
    ApiService* created = instance();
    co_await created->_loadToken();
    co_return created;
}

void ApiService::setInstanceFactory(Factory factory) {
    instanceFactory() = std::move(factory);
}

void ApiService::resetInstance() {
    delete instance();
    instance() = nullptr;
}

QCoro::Task<> ApiService::_loadToken() {
    try {
        token_ = co_await credentials_->read(QString::fromLatin1(tokenName));
        tokenMayBeStored_ = token_.has_value();
        consoleLine(token_ ? QStringLiteral("[API] 저장된 토큰을 불러왔습니다")
                           : QStringLiteral("[API] 저장된 토큰이 없습니다"));
    } catch (const CredentialStoreError& e) {
        consoleLine(QStringLiteral("[API] 저장된 토큰을 불러오지 못했습니다: ") + failureText(e));
    }
}

QCoro::Task<> ApiService::_saveToken(QString token) {
    token_ = token;
    try {
        co_await credentials_->write(QString::fromLatin1(tokenName), token);
        tokenMayBeStored_ = true;
        consoleLine(QStringLiteral("[API] 토큰을 저장했습니다"));
    } catch (const CredentialStoreError& e) {
        // Without a credential storage the session still works; the token stays in memory.
        consoleLine(QStringLiteral("[API] 토큰을 저장하지 못했습니다 (메모리에만 보관): ") +
                    failureText(e));
    }
}

QCoro::Task<LoginResult> ApiService::login(QString username, QString password) {
    const QString address = endpoints_.loginServerUrl + QStringLiteral("/api/login");
    consoleLine(QStringLiteral("[API] 로그인 요청 URL: ") + address);

    QNetworkRequest request = makeRequest(address, requestTimeout_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    const nlohmann::ordered_json body{{"username", username.toStdString()},
                                      {"password", password.toStdString()}};
    const HttpAnswer answer =
        co_await awaitAnswer(network_.post(request, QByteArray::fromStdString(body.dump())));
    // The body is decoded only where it is used: a refusal shows its fixed message even when
    // its body is not valid text.
    switch (answer.statusCode) {
        case 200: {
            const QString token = tokenFromLoginAnswer(decodeBody(answer.body, answer.contentType));
            co_await _saveToken(token);
            co_return LoginResult{QStringLiteral("success"), token, {}};
        }
        case 401:
            throw ApiException(QStringLiteral("잘못된 자격 증명입니다."));
        case 403:
            throw ApiException(QStringLiteral("비활성화되었거나 만료된 계정입니다."));
        default:
            throw ApiException(QStringLiteral("서버 오류: ") +
                               decodeBody(answer.body, answer.contentType));
    }
}

QCoro::Task<QString> ApiService::getTelegramId() {
    const QString address = endpoints_.loginServerUrl + QStringLiteral("/api/telegram-id");
    consoleLine(QStringLiteral("[API] Telegram ID 요청 URL: ") + address);
    try {
        const HttpAnswer answer =
            co_await awaitAnswer(network_.get(makeRequest(address, requestTimeout_)));
        if (answer.statusCode != 200) {
            throw ApiException(QStringLiteral("Telegram ID를 가져오지 못했습니다. 상태 코드: ") +
                               QString::number(answer.statusCode));
        }
        const QString text = decodeBody(answer.body, answer.contentType);
        consoleLine(QStringLiteral("[API] Telegram ID 응답 내용: ") + text);
        co_return telegramIdFromAnswer(text);
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral("[API Error] Telegram ID 가져오기 실패: ") + failureText(e));
    }
    throw ApiException(QStringLiteral("Telegram ID를 가져오는 중 오류가 발생했습니다."));
}

QCoro::Task<> ApiService::logout() {
    consoleLine(QStringLiteral("[LOGOUT] ApiService.logout() 호출됨 - ") +
                formatLocalTimestamp(currentTimestamp(), QLatin1Char(' ')));
    try {
        co_await credentials_->remove(QString::fromLatin1(tokenName));
        consoleLine(QStringLiteral("[API] 저장된 토큰을 삭제했습니다"));
    } catch (const CredentialStoreError& e) {
        consoleLine(QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: ") + failureText(e));
        // Reporting success here would leave the token in the storage behind a login screen
        // that says the user is signed out. Without any storage there is nothing to leave.
        if (tokenMayBeStored_) {
            throw SignOutError("the stored session token could not be removed: " +
                               std::string(e.what()));
        }
    }
    token_.reset();
    tokenMayBeStored_ = false;
}

QCoro::Task<ApiResponse> ApiService::fetchSvgData() {
    QNetworkRequest request =
        makeRequest(endpoints_.dataServerUrl + QStringLiteral("/api/svgdata"), requestTimeout_);
    request.setRawHeader("X-API-Key", endpoints_.dataApiKey.toUtf8());
    const HttpAnswer answer = co_await awaitAnswer(network_.get(request));
    // The status decides before the body is read: a refusal whose body is not valid text must
    // still reach the caller as a refusal, or the data would never be dropped. Its body is only
    // shown, so bytes that do not decode are shown as replacement characters.
    if (answer.statusCode != 200) {
        co_return ApiResponse{answer.statusCode,
                              decodeBodyLeniently(answer.body, answer.contentType)};
    }
    co_return ApiResponse{answer.statusCode, decodeBody(answer.body, answer.contentType)};
}
