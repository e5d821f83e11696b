/*
 * Runs the first screen, which takes one of two paths once it has loaded. If the store says a user
 * is logged in, it shows the spinner and fetches the stored password without blocking. It checks
 * the credentials with the account service on a worker thread, then starts the forum login, and
 * the forum page finishing its load segues into the main view. Any failure along the way, or no
 * logged-in user at all, shows the login and register buttons after kButtonsDelaySeconds. A
 * QPointer guard and the store's session number keep a late answer from acting on a screen that
 * has gone or on a user who signed out.
 */
#include "app/GuideViewController.h"

#include <QPalette>
#include <memory>

#include "account/AccountClient.h"
#include "account/AccountForm.h"
#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "app/UIToast.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

namespace app {

namespace {
constexpr int kButtonWidth = 260;
constexpr int kButtonHeight = 44;
}  // namespace

GuideViewController::GuideViewController() = default;

void GuideViewController::loadView() {
    auto* v = new QWidget;
    v->setAutoFillBackground(true);
    QPalette p = v->palette();
    p.setColor(QPalette::Window, platform::colors::white());
    v->setPalette(p);
    setView(v);

    // The label is kept in a member because viewDidLayoutSubviews sets its geometry on each
    // layout.
    platform::Label* name = m_nameLabel = new platform::Label(QStringLiteral("Talvor"), v);
    name->setFontSize(40, true);
    name->setTextColor(platform::colors::blue());
    name->setAlignment(Qt::AlignCenter);

    aiv = new platform::ActivityIndicator(v);
    aiv->setObjectName(QStringLiteral("aiv"));

    loginAndRegister = new platform::StackView(Qt::Vertical, v);
    loginAndRegister->setObjectName(QStringLiteral("loginAndRegister"));
    loginAndRegister->setSpacing(16);
    m_loginButton = new platform::Button(QStringLiteral("登录"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setBackgroundColor(platform::colors::blue());
    m_loginButton->setTitleColor(platform::colors::white());
    m_loginButton->setCornerRadius(6);
    m_loginButton->setFontSize(18);
    m_loginButton->setFixedSize(kButtonWidth, kButtonHeight);
    m_registerButton = new platform::Button(QStringLiteral("注册"));
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    m_registerButton->setBackgroundColor(platform::colors::rgb(0.9, 0.9, 0.9));
    m_registerButton->setTitleColor(platform::colors::blue());
    m_registerButton->setCornerRadius(6);
    m_registerButton->setFontSize(18);
    m_registerButton->setFixedSize(kButtonWidth, kButtonHeight);
    loginAndRegister->addArrangedSubview(m_loginButton);
    loginAndRegister->addArrangedSubview(m_registerButton);

    // The storyboard's segues of the two buttons.
    connect(m_loginButton, &platform::Button::touchUpInside, this,
            [this] { performSegue(QStringLiteral("showLogin"), m_loginButton); });
    connect(m_registerButton, &platform::Button::touchUpInside, this,
            [this] { performSegue(QStringLiteral("showRegister"), m_registerButton); });
}

void GuideViewController::viewDidLayoutSubviews() {
    // Laid out for a phone's width: the name spans that column, the spinner and the buttons
    // stay centred under it.
    const QRect column = contentColumn();
    m_nameLabel->setGeometry(column.x(), 180, column.width(), 60);
    aiv->setGeometry(0, 380, 37, 37);
    // The height is 2 × 44 + 16 = 104: the two fixed-size buttons plus the stack's spacing. The x
    // of 0 is only provisional, because centreInColumn then moves the stack sideways.
    loginAndRegister->setGeometry(0, 460, kButtonWidth, 2 * kButtonHeight + 16);
    for (QWidget* centred : std::initializer_list<QWidget*>{aiv, loginAndRegister})
        account::form::centreInColumn(centred, column);
}

void GuideViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* nav = navigationController()) {
        auto* bar = nav->navigationBar();
        bar->setBarTintColor(platform::colors::blue());
        bar->setTintColor(platform::colors::white());
        bar->setTitleTextColor(platform::colors::white());
    }
    navigationItem()->setTitle(QString(""));

    // Both stay hidden until the branch below picks a path, so neither one flashes on screen
    // first.
    loginAndRegister->hide();
    aiv->hide();

    if (account::store::isLogged()) {
        aiv->show();
        aiv->startAnimating();
        login();
    } else {
        // With no logged-in user, the buttons appear after 2.0 s and no request is sent.
        platform::performAfterDelay(this, kButtonsDelaySeconds, [this] { showLoginAndRegister(); });
    }
}

void GuideViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void GuideViewController::login() {
    const QString username = account::store::username();
    // The store may be prompting the user to unlock it: the screen is drawn and turning its
    // spinner meanwhile, and the answer carries the login on.
    account::store::passwordAsync(this, [this, username](std::optional<QString> password) {
        continueLogin(username, password);
    });
}

void GuideViewController::continueLogin(const QString& username,
                                        const std::optional<QString>& password) {
    // Only a sign-out removes these, and it removes "logged" with them; should one be missing
    // all the same, or the store refuse, the user logs in by hand.
    if (username.isNull() || !password) {
        automaticLoginFailed();
        return;
    }
    // fromEncoded reads the built string as an address that is already percent-encoded.
    const QUrl url = QUrl::fromEncoded(
        account::accountUrlString(account::kLoginPattern, {username, *password}).toLatin1());
    // The shared QPointer is copied through both lambdas. It goes null if the screen is destroyed,
    // and it is checked only on the main thread.
    auto guard = std::make_shared<QPointer<GuideViewController>>(this);
    const QString pass = *password;
    // An answer that comes after a sign-out logs nobody in.
    const quint64 asked = account::store::session();
    platform::detachNewThread([guard, url, username, pass, asked] {
        // The blocking load runs on the worker thread, so the spinner keeps turning. A failed load
        // still yields a number, and that number is simply not the one that leads on.
        const qint64 number = account::numberValue(account::loadSynchronously(url));
        platform::performOnMainThread([guard, number, username, pass, asked] {
            // The reply is dropped if the screen is gone or the session it was sent in has ended.
            // In that case nothing is shown either.
            if (*guard && account::store::sessionGoesOn(asked))
                (*guard)->automaticLoginDidFinish(number, username, pass);
        });
    });
}

void GuideViewController::automaticLoginDidFinish(qint64 number, const QString& username,
                                                  const QString& password) {
    // Only this code goes on to the forum login. Every other number ends in the failure path.
    if (number == 400008) {
        // webViewLogin keeps the view that ForumLogin returns, and the callback hands that same
        // view to webViewDidFinishLoad.
        webViewLogin = account::ForumLogin::shared()->start(
            username, password, this, [this] { webViewDidFinishLoad(webViewLogin); });
        return;
    }
    automaticLoginFailed();
}

void GuideViewController::automaticLoginFailed() {
    aiv->stopAnimating();
    aiv->hide();
    // A local toast is enough here, because the message is not tied to any view that stays.
    UIToast toast;
    toast.showToast(QStringLiteral("自动登录失败，请重新登录！"), 2.0f);
    // The delay runs after the toast, so the buttons appear 2.0 s after the failure message, just
    // as they do on the no-login path.
    platform::performAfterDelay(this, kButtonsDelaySeconds, [this] { showLoginAndRegister(); });
}

void GuideViewController::showLoginAndRegister() {
    loginAndRegister->show();
}

void GuideViewController::webViewDidFinishLoad(platform::WebView*) {
    // A page that reports a second finished load does not open a second main interface.
    auto* nav = navigationController();
    if (nav && nav->topViewController() != this) return;
    aiv->stopAnimating();
    performSegue(QStringLiteral("MainView"), this);
}

}  // namespace app
