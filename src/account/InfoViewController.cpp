#include "account/InfoViewController.h"

#include <QEvent>
#include <QPalette>
#include <algorithm>

#include "account/AccountForm.h"
#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "app/UIToast.h"
#include "platform/ui/Colors.h"
#include "platform/ui/NavigationController.h"

namespace account {

namespace {

constexpr float kToastSeconds = 2.0f;

// Every character (not UTF-16 unit) of the text is a decimal digit, Unicode category Nd.
bool isAllDecimalDigits(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    return std::all_of(chars.begin(), chars.end(), [](uint c) {
        return QChar::category(char32_t(c)) == QChar::Number_DecimalDigit;
    });
}

// The toast of the first check the entries fail, in the service's order; null when they pass.
QString failedCheck(const QString& username, const QString& password,
                    const QString& passwordAgain) {
    const QString blank = QStringLiteral("输入信息不能为空且不能包含空格！");
    if (username.isEmpty() || username.contains(u' ') || password.contains(u' ')) return blank;
    // The service's own wording, "汉子", is what its users have always seen.
    const QString badName =
        QStringLiteral("用户名不合法（至少包含两个汉子或四个字母，且不能为11位纯数字）！");
    const int bytes = lengthOfBytes(username);
    if (bytes == 11 && isAllDecimalDigits(username)) return badName;
    if (bytes < 4) return badName;
    if (password.size() < 6) return QStringLiteral("密码长度至少为6位！");
    if (password != passwordAgain) return QStringLiteral("两次密码不一致！");
    return {};
}

}  // namespace

InfoViewController::InfoViewController() = default;

void InfoViewController::loadView() {
    auto* v = form::makePage();
    setView(v);
    userNameField = form::makeField(v, QStringLiteral("用户名"), 100);
    userNameField->setObjectName(QStringLiteral("userNameField"));
    passwordField = form::makeField(v, QStringLiteral("密码"), 152);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    passwordField->setSecureTextEntry(true);
    passwordAgainField = form::makeField(v, QStringLiteral("确认密码"), 204);
    passwordAgainField->setObjectName(QStringLiteral("passwordAgainField"));
    passwordAgainField->setSecureTextEntry(true);

    m_completeButton = form::makeMainButton(v, QStringLiteral("完成"), 272);
    m_completeButton->setObjectName(QStringLiteral("completeButton"));

    aiv = new platform::ActivityIndicator(v);
    aiv->setObjectName(QStringLiteral("aiv"));
    aiv->setGeometry(0, 340, 37, 37);

    connect(m_completeButton, &platform::Button::touchUpInside, this,
            &InfoViewController::infoComplete);
    for (platform::TextField* f :
         {userNameField.data(), passwordField.data(), passwordAgainField.data()})
        connect(f, &platform::TextField::didEndOnExit, this,
                [this, f] { textFieldDoneEditing(f); });
    form::submitOnReturn(passwordAgainField, m_completeButton);
    v->installEventFilter(this);  // a tap beside the fields hides the keyboard
}

void InfoViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem()->setTitle(QStringLiteral("完善信息"));
    navigationItem()->setHidesBackButton(true);
    m_toast = new app::UIToast(this);
    aiv->hide();
}

void InfoViewController::viewDidLayoutSubviews() {
    const QRect column = contentColumn();
    for (QWidget* row : std::initializer_list<QWidget*>{userNameField, passwordField,
                                                        passwordAgainField, m_completeButton})
        form::fitToColumn(row, column, 30, 30);
    form::centreInColumn(aiv, column);
}

void InfoViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    form::focusFirstEmpty(view(), {userNameField, passwordField, passwordAgainField});
}

bool InfoViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::MouseButtonPress) hideKeybord();
    return ViewController::eventFilter(watched, event);
}

void InfoViewController::textFieldDoneEditing(platform::TextField* sender) {
    if (sender) sender->resignFirstResponder();
}

void InfoViewController::hideKeybord() {
    userNameField->resignFirstResponder();
    passwordField->resignFirstResponder();
    passwordAgainField->resignFirstResponder();
}

void InfoViewController::infoComplete() {
    m_typing.keep(view(), {userNameField, passwordField, passwordAgainField});
    hideKeybord();
    m_username = userNameField->text();
    m_password = passwordField->text();
    m_passwordAgain = passwordAgainField->text();
    const QString failed = failedCheck(m_username, m_password, m_passwordAgain);
    if (!failed.isNull()) {
        m_toast->showToast(failed, kToastSeconds);
        m_typing.resume();
        return;
    }
    aiv->show();
    aiv->startAnimating();
    // Reached only through a verified number; should none be stored, it goes as "(null)".
    const QString mobile = store::phoneNumber();
    send(kInfoPattern,
         {mobile.isNull() ? std::nullopt : std::optional<QString>(mobile), m_username, m_password});
}

void InfoViewController::stopSpinner() {
    aiv->hide();
    aiv->stopAnimating();
}

void InfoViewController::showToast() {
    // A body that is no UTF-8 has no lines and matches nothing.
    if (m_resultArray.isEmpty()) return;
    m_result = m_resultArray.first();
    const QString& code = m_result;
    if (code == QLatin1String("400006")) {
        // Without a uid the reply is of no use; tell the user as for a failed connection
        // rather than store a login without one.
        if (m_resultArray.size() < 2) {
            m_toast->showToast(QStringLiteral("服务器连接失败，请稍候重试！"), kToastSeconds);
            stopSpinner();
            m_typing.resume();
            return;
        }
        m_toast->showToast(QStringLiteral("完善信息成功,正在拼命加载！"), kToastSeconds);
        store::storeLogin(m_replyTo.session, m_resultArray.at(1), m_replyTo.username,
                          m_replyTo.password);
        loginToForum(m_replyTo.username, m_replyTo.password);
    } else if (code == QLatin1String("400007")) {
        m_toast->showToast(QStringLiteral("完善信息失败！"), kToastSeconds);
        stopSpinner();
    } else if (code == QLatin1String("400014")) {
        m_toast->showToast(QStringLiteral("用户名已被使用！"), kToastSeconds);
        stopSpinner();
    } else if (code == QLatin1String(kTransportFailureCode)) {
        m_toast->showToast(QStringLiteral("服务器连接失败，请稍候重试！"), kToastSeconds);
        stopSpinner();
    }
    // Every reply but a completion that goes on to the forum leaves the user on the form.
    if (code != QLatin1String("400006")) m_typing.resume();
}

void InfoViewController::loginToForum(const QString& username, const QString& password) {
    webViewLogin = ForumLogin::shared()->start(username, password, this,
                                               [this] { webViewDidFinishLoad(webViewLogin); });
}

void InfoViewController::webViewDidFinishLoad(platform::WebView*) {
    // Once led on, a later forum login (from a second press) opens no second main interface.
    auto* nav = navigationController();
    if (nav && nav->topViewController() != this) return;
    stopSpinner();
    performSegue(QStringLiteral("MainView"), this);
}

}  // namespace account
