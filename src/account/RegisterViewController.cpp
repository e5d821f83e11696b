#include "account/RegisterViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>

#include "account/AccountForm.h"
#include "account/LoginStore.h"
#include "app/UIToast.h"
#include "platform/ui/Colors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace account {

namespace {

constexpr float kToastSeconds = 2.0f;
constexpr int kPhoneNumberLength = 11;
constexpr int kCodeLength = 6;
constexpr int kCodeButtonWidth = 120;
const char* const kGetCodeTitle = "获取验证码";

double gCountDownInterval = 1.0;

}  // namespace

const RegisterViewController::ReplyOutcome* RegisterViewController::outcomeOf(const QString& code) {
    // The service's own wording for 400013, "手机好", is what its users have always seen.
    static const ReplyOutcome outcomes[] = {
        {"400003", "验证成功！", ReplyOutcome::LeadOn, 0},
        {"400000", "该手机号已注册！", ReplyOutcome::AskAgain, 0},
        {"400001", "验证码已发送至您的手机，请注意查收！", ReplyOutcome::CountDown, 60},
        {"400002", "获取验证码失败，请稍候重试！", ReplyOutcome::CountDown, 10},
        {"400013", "该手机好已验证，需要完善信息！", ReplyOutcome::LeadOn, 0},
        {kTransportFailureCode, "服务器连接失败，请稍候重试！", ReplyOutcome::Nothing, 0},
        {"400004", "验证失败！", ReplyOutcome::Nothing, 0},
        {"400005", "验证码与手机号不匹配！", ReplyOutcome::Nothing, 0},
    };
    for (const ReplyOutcome& o : outcomes)
        if (code == QLatin1String(o.code)) return &o;
    return nullptr;
}

double RegisterViewController::countDownInterval() {
    return gCountDownInterval;
}

void RegisterViewController::setCountDownInterval(double seconds) {
    gCountDownInterval = seconds;
}

RegisterViewController::RegisterViewController() = default;

RegisterViewController::~RegisterViewController() = default;

void RegisterViewController::loadView() {
    auto* v = form::makePage();
    setView(v);
    phoneNumberField = form::makeField(v, QStringLiteral("手机号码"), 100);
    phoneNumberField->setObjectName(QStringLiteral("phoneNumberField"));
    phoneNumberField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    identfyField = form::makeField(v, QStringLiteral("验证码"), 152);
    identfyField->setObjectName(QStringLiteral("identfyField"));
    identfyField->setInputMethodHints(Qt::ImhDigitsOnly);

    getIdentfyCodeButton = new platform::Button(QString::fromUtf8(kGetCodeTitle), v);
    getIdentfyCodeButton->setObjectName(QStringLiteral("getIdentfyCodeButton"));
    getIdentfyCodeButton->setBackgroundColor(platform::colors::rgb(0.9, 0.9, 0.9));
    getIdentfyCodeButton->setTitleColor(platform::colors::blue());
    getIdentfyCodeButton->setCornerRadius(5);
    getIdentfyCodeButton->setFontSize(14);
    getIdentfyCodeButton->setGeometry(0, 152, kCodeButtonWidth, 40);

    sureButton = form::makeMainButton(v, QStringLiteral("确定"), 220);
    sureButton->setObjectName(QStringLiteral("sureButton"));

    connect(getIdentfyCodeButton, &platform::Button::touchUpInside, this,
            &RegisterViewController::getIdentfyCode);
    connect(sureButton, &platform::Button::touchUpInside, this,
            &RegisterViewController::showInfoView);
    for (platform::TextField* f : {phoneNumberField.data(), identfyField.data()})
        connect(f, &platform::TextField::didEndOnExit, this,
                [this, f] { textFieldDoneEditing(f); });
    form::submitOnReturn(identfyField, sureButton);
    v->installEventFilter(this);  // a tap beside the fields hides the keyboard
}

void RegisterViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    navigationItem()->setTitle(QStringLiteral("注册"));
    m_toast = new app::UIToast(this);
}

void RegisterViewController::viewDidLayoutSubviews() {
    const QRect column = contentColumn();
    form::fitToColumn(phoneNumberField, column, 30, 30);
    form::fitToColumn(identfyField, column, 30, 30 + kCodeButtonWidth + 10);
    form::fitToColumn(getIdentfyCodeButton, column, column.width() - 30 - kCodeButtonWidth, 30);
    form::fitToColumn(sureButton, column, 30, 30);
}

void RegisterViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    form::focusFirstEmpty(view(), {phoneNumberField, identfyField});
}

bool RegisterViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::MouseButtonPress) hideKeybord();
    return ViewController::eventFilter(watched, event);
}

void RegisterViewController::textFieldDoneEditing(platform::TextField* sender) {
    if (sender) sender->resignFirstResponder();
}

void RegisterViewController::hideKeybord() {
    if (phoneNumberField) phoneNumberField->resignFirstResponder();
    if (identfyField) identfyField->resignFirstResponder();
}

void RegisterViewController::getIdentfyCode() {
    m_typing.keep(view(), {phoneNumberField, identfyField});
    hideKeybord();
    m_phoneNumber = phoneNumberField->text();
    if (m_phoneNumber.size() != kPhoneNumberLength) {
        m_toast->showToast(QStringLiteral("请输入正确的手机号码！"), kToastSeconds);
        m_typing.resume();
        return;
    }
    getIdentfyCodeButton->setUserInteractionEnabled(false);
    send(kGetCodePattern, {m_phoneNumber});
}

void RegisterViewController::showInfoView() {
    m_typing.keep(view(), {phoneNumberField, identfyField});
    hideKeybord();
    m_identfyCode = identfyField->text();
    m_phoneNumber = phoneNumberField->text();
    if (m_phoneNumber.size() != kPhoneNumberLength) {
        m_toast->showToast(QStringLiteral("请输入正确的手机号！"), kToastSeconds);
        m_typing.resume();
        return;
    }
    if (m_identfyCode.size() != kCodeLength) {
        m_toast->showToast(QStringLiteral("请输入正确的验证码！"), kToastSeconds);
        m_typing.resume();
        return;
    }
    getIdentfyCodeButton->setUserInteractionEnabled(false);
    send(kIdentifyPattern, {m_phoneNumber, m_identfyCode});
}

void RegisterViewController::send(const char* pattern,
                                  const QList<std::optional<QString>>& values) {
    // A task still running is left to finish; its reply is handled when it comes. The reply
    // may come after the user went back and the screen has gone: the task and its handler
    // hold the screen only weakly, and what the reply means beyond the screen (its toast, the
    // verified number) still happens. It carries the login session it was sent in: after a
    // sign-out it stores nothing.
    QPointer<RegisterViewController> self(this);
    const QString phoneNumber = m_phoneNumber;
    const quint64 asked = store::session();
    m_sent.send(pattern, values, QCoreApplication::instance(),
                [self, phoneNumber, asked](const CodedReply& reply) {
                    if (!self) return answerWithoutScreen(reply, phoneNumber, asked);
                    self->m_result = reply.text;
                    self->m_resultArray = reply.lines;
                    self->m_replyPhoneNumber = phoneNumber;
                    self->m_replySession = asked;
                    self->showToast();
                    ++self->m_repliesHandled;
                });
}

void RegisterViewController::storePhoneNumberAndLeadOn(const QString& phoneNumber) {
    // The number this reply verified, not what the field held when a later one was sent;
    // after a sign-out, nothing, and no profile screen for it.
    if (!store::storePhoneNumber(m_replySession, phoneNumber)) return;
    // Only from the top of the stack: a second verification's reply, or one that comes
    // after the user went back, opens no further profile screen.
    auto* nav = navigationController();
    if (!nav || nav->topViewController() != this) return;
    performSegue(QStringLiteral("InfoView"), this);
}

void RegisterViewController::answerWithoutScreen(const CodedReply& reply,
                                                 const QString& phoneNumber, quint64 asked) {
    const ReplyOutcome* outcome = reply.lines.isEmpty() ? nullptr : outcomeOf(reply.lines.first());
    if (!outcome) return;
    app::UIToast().showToast(QString::fromUtf8(outcome->toast), kToastSeconds);
    if (outcome->next == ReplyOutcome::LeadOn) store::storePhoneNumber(asked, phoneNumber);
}

void RegisterViewController::showToast() {
    // A body that is no UTF-8 has no lines and matches nothing.
    if (m_resultArray.isEmpty()) return;
    m_result = m_resultArray.first();
    const ReplyOutcome* outcome = outcomeOf(m_result);
    if (!outcome) return;
    m_toast->showToast(QString::fromUtf8(outcome->toast), kToastSeconds);
    // Every reply but a verification that leads on leaves the user on the form.
    if (outcome->next != ReplyOutcome::LeadOn) m_typing.resume();
    switch (outcome->next) {
        case ReplyOutcome::LeadOn:
            storePhoneNumberAndLeadOn(m_replyPhoneNumber);
            break;
        case ReplyOutcome::AskAgain:
            if (getIdentfyCodeButton) getIdentfyCodeButton->setUserInteractionEnabled(true);
            break;
        case ReplyOutcome::CountDown:
            startCountDown(outcome->seconds);
            break;
        case ReplyOutcome::Nothing:
            break;
    }
}

void RegisterViewController::startCountDown(int seconds) {
    if (m_timer) {
        m_timer->invalidate();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_timeout = seconds;
    // The countdown only drives this screen's button: it is the screen's and goes with it.
    QPointer<RegisterViewController> self(this);
    m_timer = platform::Timer::scheduled(
        gCountDownInterval, true,
        [self] {
            if (self) self->countDown();
        },
        platform::RunLoopMode::Default, this);
}

void RegisterViewController::countDown() {
    --m_timeout;
    if (m_timeout <= 0) {
        if (m_timer) {
            m_timer->invalidate();
            m_timer->deleteLater();  // this tick is still being delivered
        }
        m_timer = nullptr;
        if (getIdentfyCodeButton) {
            getIdentfyCodeButton->setTitle(QString::fromUtf8(kGetCodeTitle));
            getIdentfyCodeButton->setUserInteractionEnabled(true);
        }
        return;
    }
    if (getIdentfyCodeButton)
        getIdentfyCodeButton->setTitle(
            QStringLiteral("%1秒后重新发送").arg(QString::asprintf("%d", m_timeout)));
}

}  // namespace account
