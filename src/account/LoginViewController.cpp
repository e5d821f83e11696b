/*
 * Builds a login form whose login and findPassword actions check the typed values, then send the
 * account action through LoginFormController::send. The reply arrives in showToast, which reads
 * the code from the reply's first line and, for most codes, shows a toast. The 400008 branch
 * stores the login for the session it was sent in and starts the forum login. That login's loaded
 * page calls webViewDidFinishLoad, which performs the MainView segue. m_typing remembers where the
 * user was typing before each request and puts it back on every reply except that one.
 */
#include "account/LoginViewController.h"

#include <QEvent>
#include <QPalette>

#include "account/AccountForm.h"
#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "app/UIToast.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

namespace account {

namespace {

// Every toast on this screen is shown for this long.
constexpr float kToastSeconds = 2.0f;

}  // namespace

LoginViewController::LoginViewController() = default;

void LoginViewController::loadView() {
    auto* v = form::makePage();
    setView(v);
    userNameField = form::makeField(v, QStringLiteral("用户名"), 100);
    userNameField->setObjectName(QStringLiteral("userNameField"));
    passwordField = form::makeField(v, QStringLiteral("密码"), 152);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    passwordField->setSecureTextEntry(true);

    m_loginButton = form::makeMainButton(v, QStringLiteral("登录"), 220);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));

    m_findPasswordButton = new platform::Button(QStringLiteral("忘记密码？"), v);
    m_findPasswordButton->setObjectName(QStringLiteral("findPasswordButton"));
    m_findPasswordButton->setTitleColor(platform::colors::blue());
    m_findPasswordButton->setFontSize(15);
    m_findPasswordButton->setGeometry(0, 274, 100, 30);

    aiv = new platform::ActivityIndicator(v);
    aiv->setObjectName(QStringLiteral("aiv"));
    aiv->setGeometry(0, 330, 37, 37);

    connect(m_loginButton, &platform::Button::touchUpInside, this, &LoginViewController::login);
    connect(m_findPasswordButton, &platform::Button::touchUpInside, this,
            &LoginViewController::findPassword);
    // Each field is captured so textFieldDoneEditing resigns exactly the field whose editing
    // ended.
    for (platform::TextField* f : {userNameField.data(), passwordField.data()})
        connect(f, &platform::TextField::didEndOnExit, this,
                [this, f] { textFieldDoneEditing(f); });
    form::submitOnReturn(passwordField, m_loginButton);
    v->installEventFilter(this);  // a tap beside the fields hides the keyboard
}

void LoginViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    navigationItem()->setTitle(QStringLiteral("登录"));
    // login, findPassword and the reply handler show toasts through this, so they depend on
    // viewDidLoad having run.
    m_toast = new app::UIToast(this);
    // Only a login request shows the spinner; findPassword leaves it hidden.
    aiv->hide();
}

void LoginViewController::viewDidLayoutSubviews() {
    const QRect column = contentColumn();
    for (QWidget* row :
         std::initializer_list<QWidget*>{userNameField, passwordField, m_loginButton})
        form::fitToColumn(row, column, 30, 30);
    // For a 320-wide column the third value is 320 - 30 - 100 = 190, where 100 is the width
    // loadView gives the button.
    form::fitToColumn(m_findPasswordButton, column, column.width() - 30 - 100, 30);
    form::centreInColumn(aiv, column);
}

void LoginViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    form::focusFirstEmpty(view(), {userNameField, passwordField});
}

bool LoginViewController::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on, so hiding the keyboard never swallows the press.
    if (watched == view() && event->type() == QEvent::MouseButtonPress) hideKeybord();
    return ViewController::eventFilter(watched, event);
}

void LoginViewController::textFieldDoneEditing(platform::TextField* sender) {
    if (sender) sender->resignFirstResponder();
}

void LoginViewController::hideKeybord() {
    userNameField->resignFirstResponder();
    passwordField->resignFirstResponder();
}

void LoginViewController::login() {
    // Saved before the keyboard is hidden, so a refusal here or in the reply can put the typing
    // back with resume().
    m_typing.keep(view(), {userNameField, passwordField});
    hideKeybord();
    m_username = userNameField->text();
    m_password = passwordField->text();
    // As lengthOfBytes counts them, the name must exceed 3 and the password 5: a name counted as 4
    // with a password counted as 5 is refused.
    if (!(lengthOfBytes(m_username) > 3 && lengthOfBytes(m_password) > 5)) {
        m_toast->showToast(QStringLiteral("输入信息有误!"), kToastSeconds);
        m_typing.resume();
        return;
    }
    aiv->show();
    aiv->startAnimating();
    m_toast->showToast(QStringLiteral("登录中..."), kToastSeconds);
    // send takes m_username and m_password as they are now; retyping before the reply changes
    // nothing it stores.
    send(kLoginPattern, {m_username, m_password});
}

void LoginViewController::findPassword() {
    m_typing.keep(view(), {userNameField, passwordField});
    hideKeybord();
    m_username = userNameField->text();
    if (lengthOfBytes(m_username) <= 3) {
        m_toast->showToast(QStringLiteral("用户名不存在"), kToastSeconds);
        m_typing.resume();
        return;
    }
    // No spinner starts here, so nothing on this path needs to stop one.
    send(kForgetPasswordPattern, {m_username});
}

void LoginViewController::stopSpinner() {
    aiv->hide();
    aiv->stopAnimating();
}

void LoginViewController::showToast() {
    // A body that is no UTF-8 has no lines and matches nothing.
    if (m_resultArray.isEmpty()) return;
    // The reply's full text, stored by send, is replaced by its first line, the code.
    m_result = m_resultArray.first();
    const QString& code = m_result;
    if (code == QLatin1String("400008")) {
        // Without a uid the reply is of no use; tell the user as for a failed connection
        // rather than leave the spinner turning.
        if (m_resultArray.size() < 2) {
            m_toast->showToast(QStringLiteral("服务器连接失败，请稍候重试！"), kToastSeconds);
            stopSpinner();
            m_typing.resume();
            return;
        }
        // A reply without the name line keeps the name the user typed, which the service
        // has just accepted.
        const std::optional<QString> name = m_resultArray.size() >= 3
                                                ? replaceUnicode(m_resultArray.at(2))
                                                : std::optional<QString>(m_replyTo.username);
        // The values are those the request was sent with, not the fields' current text; a sign-out
        // since then makes storeLogin store nothing.
        store::storeLogin(m_replyTo.session, m_resultArray.at(1), name, m_replyTo.password);
        // A name the decoding rejects is not stored; the forum gets the typed one then.
        webView = ForumLogin::shared()->start(name.value_or(m_replyTo.username), m_replyTo.password,
                                              this, [this] { webViewDidFinishLoad(webView); });
    } else if (code == QLatin1String("400009")) {
        m_toast->showToast(QStringLiteral("密码错误！"), kToastSeconds);
        stopSpinner();
    } else if (code == QLatin1String("400010")) {
        m_toast->showToast(QStringLiteral("该用户未注册！"), kToastSeconds);
        stopSpinner();
    } else if (code == QLatin1String("400011")) {
        // This branch and the next leave the spinner as it is.
        m_toast->showToast(QStringLiteral("密码已成功发送至您的注册手机号，请注意查收！"),
                           kToastSeconds);
    } else if (code == QLatin1String("400012")) {
        m_toast->showToast(QStringLiteral("找回密码失败，请稍候重试！"), kToastSeconds);
    } else if (code == QLatin1String("400013")) {
        m_toast->showToast(QStringLiteral("需要完善信息！"), kToastSeconds);
        stopSpinner();
    } else if (code == QLatin1String(kTransportFailureCode)) {
        m_toast->showToast(QStringLiteral("服务器连接失败，请稍候重试！"), kToastSeconds);
        stopSpinner();
    }
    // Every reply but a login that goes on to the forum leaves the user on the form.
    if (code != QLatin1String("400008")) m_typing.resume();
}

void LoginViewController::webViewDidFinishLoad(platform::WebView*) {
    // Once led on, a later forum login (from a second tap) opens no second main interface.
    auto* nav = navigationController();
    // Without a navigation controller the check is skipped and the segue still runs.
    if (nav && nav->topViewController() != this) return;
    m_toast->showToast(QStringLiteral("登录成功！"), kToastSeconds);
    stopSpinner();
    performSegue(QStringLiteral("MainView"), this);
}

}  // namespace account
