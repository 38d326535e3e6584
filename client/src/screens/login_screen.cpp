/*
 * Shows a waiting spinner until the API service is ready, then a centred sign-in card on a dark
 * gradient. The constructor builds both pages in a stacked layout and starts _initApiService,
 * which switches to the form, focuses the identifier and fetches the support id in the background.
 * Submitting runs _login: it validates both fields, awaits the server and either hands the window
 * to the dashboard or shows the refusal. applyTheme rebuilds every colour and icon from the
 * current theme and runs on each theme change and each visibility toggle. Each coroutine holds a
 * QPointer to the screen and touches nothing after an await once the screen is gone.
 */
#include "screens/login_screen.h"

#include <QAction>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "navigation/navigator.h"
#include "platform/link_handler.h"
#include "services/api_service.h"
#include "services/failures.h"
#include "theme/animated_theme.h"
#include "widgets/card.h"
#include "widgets/decorative_icon.h"
#include "widgets/enter_presses.h"
#include "widgets/focus_ring.h"
#include "widgets/icons.h"
#include "widgets/progress_ring.h"
#include "widgets/snack_bar.h"
#include "widgets/text_color.h"

namespace {

// The two backdrop colours are the ends of the vertical gradient in paintEvent; they do not follow
// the theme.
const QColor kBackdropTop(0xFF1B2A33);
const QColor kBackdropBottom(0xFF0F171C);
const QColor kLogoAmber(0xFFFFC107);
const QColor kErrorRed(0xFFE53935);

// Plain text format, so text such as a server message is never read as rich text markup.
QLabel* makeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

LoginScreen::LoginScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("loginScreen"));
    // The waiting page is added first and so takes index 0; the form page added by buildForm is
    // index 1, which _initApiService switches to.
    pages_ = new QStackedLayout(this);

    auto* waitingPage = new QWidget(this);
    auto* waitingLayout = new QVBoxLayout(waitingPage);
    waitingRing_ = new ProgressRing(40, 4, waitingPage);
    waitingLayout->addWidget(waitingRing_, 0, Qt::AlignCenter);
    pages_->addWidget(waitingPage);

    // buildForm has to run before applyTheme, which styles the widgets it creates. _initApiService
    // is started and not awaited: it returns here at its first suspension and carries on later by
    // itself.
    buildForm();
    connect(context_.theme, &AnimatedTheme::changed, this, &LoginScreen::applyTheme);
    applyTheme();
    _initApiService();
}

void LoginScreen::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Leaves the scroll area out of the Tab chain, so keyboard focus goes straight to the fields.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Makes the viewport and the canvas transparent so that the gradient from paintEvent shows
    // around the card.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* canvas = new QWidget(scroll);
    auto* centring = new QVBoxLayout(canvas);
    centring->setContentsMargins(24, 24, 24, 24);

    card_ = new Card(canvas);
    card_->setRadius(16);
    card_->setElevation(1.0, QColor(0, 0, 0, 90));
    card_->setFixedWidth(420);
    auto* form = new QVBoxLayout(card_);
    form->setContentsMargins(36, 32, 36, 32);
    form->setSpacing(6);

    logo_ = makeLabel(QStringLiteral("RUVA"), card_);
    logo_->setAlignment(Qt::AlignCenter);
    heading_ = makeLabel(QStringLiteral("로그인"), card_);
    heading_->setAlignment(Qt::AlignCenter);

    idCaption_ = makeLabel(QStringLiteral("아이디 또는 전화번호"), card_);
    idField_ = new QLineEdit(card_);
    idField_->setObjectName(QStringLiteral("idField"));
    idField_->setAccessibleName(idCaption_->text());
    idCaption_->setBuddy(idField_);
    // Added with an empty icon; applyTheme sets the real icon in the theme's icon colour.
    personIcon_ = idField_->addAction(QIcon(), QLineEdit::LeadingPosition);
    markDecorative(personIcon_);
    idError_ = makeLabel(QString(), card_);

    passwordCaption_ = makeLabel(QStringLiteral("비밀번호"), card_);
    passwordField_ = new QLineEdit(card_);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setAccessibleName(passwordCaption_->text());
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordCaption_->setBuddy(passwordField_);
    lockIcon_ = passwordField_->addAction(QIcon(), QLineEdit::LeadingPosition);
    markDecorative(lockIcon_);
    visibilityToggle_ = passwordField_->addAction(QIcon(), QLineEdit::TrailingPosition);
    visibilityToggle_->setToolTip(QStringLiteral("비밀번호 표시"));
    // The field draws the action as a small button of its own, which the keyboard reaches too
    // (after the field) and a screen reader names by what it does.
    for (QObject* shown : visibilityToggle_->associatedObjects()) {
        // Keeps the last QToolButton among the action's associated widgets as the button the field
        // draws.
        if (auto* button = qobject_cast<QToolButton*>(shown)) {
            visibilityButton_ = button;
        }
    }
    visibilityButton_->setFocusPolicy(Qt::TabFocus);
    visibilityButton_->setAccessibleName(visibilityToggle_->toolTip());
    FocusRing::setShape(visibilityButton_, 1, 4);
    passwordError_ = makeLabel(QString(), card_);

    // Error labels stay hidden until validateForm gives them a message.
    for (QLabel* error : {idError_, passwordError_}) {
        error->setVisible(false);
        setTextColor(error, kErrorRed);
    }

    loginButton_ = new QPushButton(QStringLiteral("로그인"), card_);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setMinimumHeight(44);
    loginButton_->setCursor(Qt::PointingHandCursor);
    FocusRing::setShape(loginButton_, 3, 11);
    // A child of the button and hidden until loading; setLoading centres it over the button.
    loginRing_ = new ProgressRing(20, 2, loginButton_);
    loginRing_->setColor(Qt::white);
    loginRing_->hide();

    supportButton_ = new QPushButton(QStringLiteral("고객센터 문의"), card_);
    supportButton_->setObjectName(QStringLiteral("supportButton"));
    supportButton_->setMinimumHeight(40);
    supportButton_->setCursor(Qt::PointingHandCursor);
    // Disabled from the start, matching isLoadingTelegramId_ starting true; setLoadingTelegramId
    // enables it once the fetch ends, whether it succeeded or failed.
    supportButton_->setEnabled(false);
    FocusRing::setShape(supportButton_, 3, 11);

    form->addWidget(logo_);
    form->addWidget(heading_);
    form->addSpacing(18);
    form->addWidget(idCaption_);
    form->addWidget(idField_);
    form->addWidget(idError_);
    form->addSpacing(8);
    form->addWidget(passwordCaption_);
    form->addWidget(passwordField_);
    form->addWidget(passwordError_);
    form->addSpacing(18);
    form->addWidget(loginButton_);
    form->addSpacing(4);
    form->addWidget(supportButton_);

    centring->addStretch(1);
    centring->addWidget(card_, 0, Qt::AlignHCenter);
    centring->addStretch(1);
    scroll->setWidget(canvas);
    pages_->addWidget(scroll);

    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{visibilityButton_, loginButton_, supportButton_}) {
        pressOnEnter(button);
    }

    // The Tab order runs id, password, visibility button, login, support.
    setTabOrder(idField_, passwordField_);
    setTabOrder(passwordField_, visibilityButton_);
    setTabOrder(visibilityButton_, loginButton_);
    setTabOrder(loginButton_, supportButton_);

    // All three paths go through _login, which ignores a call while a request is in flight or
    // before the service is ready, so repeated Enter presses or clicks start only one request.
    connect(idField_, &QLineEdit::returnPressed, this, [this] { _login(); });
    connect(passwordField_, &QLineEdit::returnPressed, this, [this] { _login(); });
    connect(loginButton_, &QPushButton::clicked, this, [this] { _login(); });
    connect(supportButton_, &QPushButton::clicked, this, &LoginScreen::_contactSupport);
    connect(visibilityToggle_, &QAction::triggered, this, &LoginScreen::_togglePasswordVisibility);
}

// Reads the current theme on each call and resets every theme-dependent colour, font and icon.
void LoginScreen::applyTheme() {
    const Theme& theme = context_.theme->current();
    card_->setFill(theme.card);
    card_->setBorder(withOpacity(theme.divider, 0.5), 1);

    QFont logoFont(QString::fromLatin1(kFontFamily));
    logoFont.setPixelSize(44);
    logoFont.setWeight(QFont::Black);
    logoFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    logo_->setFont(logoFont);
    logo_->setStyleSheet(QStringLiteral("color: %1;").arg(kLogoAmber.name()));

    heading_->setFont(theme.titleMedium.font());
    heading_->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme.titleMedium.color.name(QColor::HexArgb)));
    for (QLabel* caption : {idCaption_, passwordCaption_}) {
        caption->setFont(theme.bodySmall.withWeight(QFont::Medium).font());
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme.text.name(QColor::HexArgb)));
    }
    for (QLabel* error : {idError_, passwordError_}) {
        error->setFont(theme.bodySmall.font());
    }

    // The focused border is 1px thicker and the padding 1px smaller, so the text does not move:
    // 1+9 = 2+8 = 10px vertically and 1+8 = 2+7 = 9px horizontally.
    const QString fieldStyle = QStringLiteral(
        "QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 9px 8px; font-size: 15px;"
        " background: %2; color: %3; }"
        "QLineEdit:focus { border: 2px solid %4; padding: 8px 7px; }");
    for (QLineEdit* field : {idField_, passwordField_}) {
        field->setStyleSheet(fieldStyle.arg(withOpacity(theme.text, 0.35).name(QColor::HexArgb),
                                            theme.card.name(), theme.text.name(QColor::HexArgb),
                                            theme.primary.name()));
    }
    personIcon_->setIcon(makeIcon(IconShape::Person, theme.icon));
    lockIcon_->setIcon(makeIcon(IconShape::Lock, theme.icon));
    // The icon follows obscurePassword_, which is why _togglePasswordVisibility calls applyTheme.
    visibilityToggle_->setIcon(
        makeIcon(obscurePassword_ ? IconShape::Hidden : IconShape::Visible, theme.icon));

    loginButton_->setFont(theme.labelLarge.withWeight(QFont::Bold).font());
    // No focus frames of the style's on the buttons: the window's focus ring marks keyboard
    // focus.
    loginButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       " outline: none; }"
                       "QPushButton:disabled { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(theme.primary.name(), theme.onPrimary.name(),
                 withOpacity(theme.primary, 0.6).name(QColor::HexArgb),
                 theme.primary.darker(140).name()));
    supportButton_->setIcon(makeIcon(IconShape::SupportAgent, theme.primary, 18));
    supportButton_->setFont(theme.labelLarge.font());
    supportButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                       " border-radius: 8px; outline: none; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }"
                       "QPushButton:focus { border-width: 2px; }")
            .arg(theme.primary.name(), theme.disabled.name(QColor::HexArgb)));
    waitingRing_->setColor(theme.primary);
    update();
}

// Focus is given only when the service is ready; before that the form page is not current, and
// _initApiService sets the focus itself when it switches pages.
void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A login screen made while another screen had the focus (after sign-out) takes it when it
    // first appears; later shows (a minimised window restored) leave the cursor where it was.
    if (shownBefore_) {
        return;
    }
    shownBefore_ = true;
    if (isApiServiceReady_) {
        idField_->setFocus();
    }
}

// Paints the whole widget top to bottom with the fixed gradient, whatever the theme.
void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, kBackdropTop);
    backdrop.setColorAt(1, kBackdropBottom);
    painter.fillRect(rect(), backdrop);
}

QCoro::Task<> LoginScreen::_initApiService() {
    // The screen can be destroyed while the service is awaited; the QPointer turns null then and
    // the coroutine stops without touching members.
    QPointer<LoginScreen> self(this);
    ApiService* service = co_await ApiService::getInstance();
    if (!self) {
        co_return;
    }
    apiService_ = service;
    isApiServiceReady_ = true;
    pages_->setCurrentIndex(1);
    idField_->setFocus();
    // Started without being awaited, so the form is usable while the support id loads.
    _fetchTelegramId();
}

// On failure telegramId_ stays empty and a warning is shown; either way the support button is
// enabled again, and _contactSupport then warns that no id is known.
QCoro::Task<> LoginScreen::_fetchTelegramId() {
    if (!isApiServiceReady_) {
        co_return;
    }
    QPointer<LoginScreen> self(this);
    setLoadingTelegramId(true);
    try {
        QString id = co_await apiService_->getTelegramId();
        if (self) {
            telegramId_ = std::move(id);
        }
    } catch (const std::exception& e) {
        if (self) {
            SnackBar::show(
                this, QStringLiteral("고객센터 정보를 가져오는 데 실패했습니다: ") + failureText(e),
                NoticeKind::Warning);
        }
    }
    if (self) {
        setLoadingTelegramId(false);
    }
}

// Only emptiness is checked, so an identifier of spaces alone passes.
std::optional<QString> LoginScreen::validateId(const QString& id) {
    if (id.isEmpty()) {
        return QStringLiteral("아이디 또는 전화번호를 입력해주세요");
    }
    return std::nullopt;
}

std::optional<QString> LoginScreen::validatePassword(const QString& password) {
    if (password.isEmpty()) {
        return QStringLiteral("비밀번호를 입력해주세요");
    }
    // QString::size() counts UTF-16 code units, as the rule asks.
    if (password.size() < kMinPasswordLength) {
        return QStringLiteral("비밀번호는 최소 6자 이상이어야 합니다");
    }
    return std::nullopt;
}

// Both fields are validated even when the first fails, so both errors appear at once; the result
// is true only when neither produced a message.
bool LoginScreen::validateForm() {
    const auto show = [](QLabel* label, const std::optional<QString>& message) {
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
    };
    const auto idMessage = validateId(idField_->text());
    const auto passwordMessage = validatePassword(passwordField_->text());
    show(idError_, idMessage);
    show(passwordError_, passwordMessage);
    return !idMessage && !passwordMessage;
}

QCoro::Task<> LoginScreen::_login() {
    if (!isApiServiceReady_ || isLoading_) {
        co_return;
    }
    if (!validateForm()) {
        (idError_->isVisible() ? idField_ : passwordField_)->setFocus();
        co_return;
    }
    QPointer<LoginScreen> self(this);
    setLoading(true);
    try {
        const LoginResult result =
            co_await apiService_->login(idField_->text(), passwordField_->text());
        if (!self) {
            co_return;
        }
        // Only a status of exactly "success" signs in; any other status shows the server's message
        // or a default failure text.
        if (result.status == u"success") {
            // The window is taken before the navigator replaces this screen, so the success notice
            // goes on the window. This path returns without calling setLoading(false).
            QWidget* window = this->window();
            context_.navigator->replace(context_.makeDashboardScreen());
            SnackBar::show(window, QStringLiteral("로그인 성공!"), NoticeKind::Success);
            co_return;
        }
        SnackBar::show(this, result.message.value_or(QStringLiteral("로그인 실패")),
                       NoticeKind::Failure);
    } catch (const std::exception& e) {
        if (self) {
            SnackBar::show(this, QStringLiteral("로그인 오류: ") + failureText(e),
                           NoticeKind::Failure);
        }
    }
    // Reached after a refusal or an exception, so the button is usable again for another attempt.
    if (self) {
        setLoading(false);
    }
}

// Clears the label so only the ring shows, and recentres the ring on each call because the button
// may have been resized: a 380×44 button with a 20×20 ring puts it at (180, 12).
void LoginScreen::setLoading(bool loading) {
    isLoading_ = loading;
    loginButton_->setEnabled(!loading);
    loginButton_->setText(loading ? QString() : QStringLiteral("로그인"));
    loginRing_->move((loginButton_->width() - loginRing_->width()) / 2,
                     (loginButton_->height() - loginRing_->height()) / 2);
    loginRing_->setVisible(loading);
}

void LoginScreen::setLoadingTelegramId(bool loading) {
    isLoadingTelegramId_ = loading;
    supportButton_->setEnabled(!loading);
}

// Flips the echo mode, the tooltip and the button's accessible name together, then reapplies the
// theme to swap the eye icon.
void LoginScreen::_togglePasswordVisibility() {
    obscurePassword_ = !obscurePassword_;
    passwordField_->setEchoMode(obscurePassword_ ? QLineEdit::Password : QLineEdit::Normal);
    visibilityToggle_->setToolTip(obscurePassword_ ? QStringLiteral("비밀번호 표시")
                                                   : QStringLiteral("비밀번호 숨기기"));
    // A new accessible name is announced by Qt itself.
    visibilityButton_->setAccessibleName(visibilityToggle_->toolTip());
    applyTheme();
}

// The prefix is used as given in UTF-8, while the id is fully percent-encoded, so an id "a b/c"
// becomes "a%20b%2Fc" and cannot add path segments.
QUrl LoginScreen::supportLink(const QString& prefix, const QString& telegramId) {
    return QUrl::fromEncoded(prefix.toUtf8() + QUrl::toPercentEncoding(telegramId),
                             QUrl::StrictMode);
}

// Without an id a warning is shown; with one, the link opens only if the link handler can launch
// it, otherwise a warning asks the user to check for Telegram.
void LoginScreen::_contactSupport() {
    if (!telegramId_) {
        SnackBar::show(this, QStringLiteral("고객센터 정보가 없습니다. 잠시 후 다시 시도해주세요."),
                       NoticeKind::Warning);
        return;
    }
    const QUrl link = supportLink(context_.telegramLinkPrefix, *telegramId_);
    if (context_.links->canLaunch(link)) {
        context_.links->launch(link);
        return;
    }
    SnackBar::show(this,
                   QStringLiteral("Telegram을 열 수 없습니다. 앱이 설치되어 있는지 확인해주세요."),
                   NoticeKind::Warning);
}
