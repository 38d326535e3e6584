// The sign-in screen: identifier and password with validation on submit, the server's refusals
// as notices, and a contact to customer support through Telegram.
#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QWidget>
#include <optional>

#include "navigation/app_context.h"

class ApiService;
class Card;
class ProgressRing;
class QToolButton;

class LoginScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinPasswordLength = 6;

    explicit LoginScreen(const AppContext& context, QWidget* parent = nullptr);

    bool isApiServiceReady() const { return isApiServiceReady_; }
    bool isLoading() const { return isLoading_; }
    bool isLoadingTelegramId() const { return isLoadingTelegramId_; }
    const std::optional<QString>& telegramId() const { return telegramId_; }

    QLineEdit* idField() const { return idField_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QPushButton* loginButton() const { return loginButton_; }
    QPushButton* supportButton() const { return supportButton_; }
    QAction* visibilityToggle() const { return visibilityToggle_; }
    // The button the password field shows for the toggle.
    QToolButton* visibilityButton() const { return visibilityButton_; }
    QLabel* idError() const { return idError_; }
    QLabel* passwordError() const { return passwordError_; }

    // The message under each field, or nothing when the field passes.
    static std::optional<QString> validateId(const QString& id);
    static std::optional<QString> validatePassword(const QString& password);
    // Telegram's link prefix followed by the id as one percent-encoded path segment.
    static QUrl supportLink(const QString& prefix, const QString& telegramId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _initApiService();
    QCoro::Task<> _fetchTelegramId();
    QCoro::Task<> _login();
    void _togglePasswordVisibility();
    void _contactSupport();

    void buildForm();
    bool validateForm();
    void setLoading(bool loading);
    void setLoadingTelegramId(bool loading);
    void applyTheme();

    AppContext context_;
    ApiService* apiService_ = nullptr;
    bool isApiServiceReady_ = false;
    bool shownBefore_ = false;  // the focus is taken on the first show only
    bool isLoading_ = false;
    bool obscurePassword_ = true;
    std::optional<QString> telegramId_;
    bool isLoadingTelegramId_ = true;

    QStackedLayout* pages_ = nullptr;
    ProgressRing* waitingRing_ = nullptr;
    Card* card_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* idCaption_ = nullptr;
    QLabel* passwordCaption_ = nullptr;
    QLineEdit* idField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QAction* personIcon_ = nullptr;
    QAction* lockIcon_ = nullptr;
    QAction* visibilityToggle_ = nullptr;
    QToolButton* visibilityButton_ = nullptr;
    QLabel* idError_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    ProgressRing* loginRing_ = nullptr;
    QPushButton* supportButton_ = nullptr;
};
