/*
 * Drives the whole app from its initial storyboard scene through a first registration, as a person
 * would. App builds the navigation stack, hands back the top controller and reads the verification
 * code from the peers' console. click and commitText turn mouse clicks and input-method text into
 * widget events. The one test taps 注册, asks for a code, verifies it, fills in the profile and
 * checks the main scene, the stored phone number and uid, and the forum login. It then starts
 * again to check that the stored name and password log in without a question, with init and
 * cleanup clearing the stored login around each run.
 */
#include <QtTest>

#include "account/InfoViewController.h"
#include "account/LoginStore.h"
#include "account/RegisterViewController.h"
#include "app/GuideViewController.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using testsupport::ScreenFixture;

namespace {

// The whole app from its initial scene, as a person starts it.
struct App : ScreenFixture {
    // Reloading the user defaults first lets the second start read what registration stored; each
    // call sets a new navigation controller as the window's root.
    app::GuideViewController* start() {
        platform::UserDefaults::standard().reload();
        nav = qobject_cast<platform::NavigationController*>(
            board->instantiateInitialViewController());
        window.setRootViewController(nav);
        // The static_cast relies on the initial scene's top controller being the guide screen.
        return static_cast<app::GuideViewController*>(nav->topViewController());
    }
    template <typename T>
    T* top() const {
        // Gives null when the top controller is not a T, which callers check with QVERIFY.
        return qobject_cast<T*>(nav->topViewController());
    }
    QString lastCode(const QString& mobile) const {
        // Walks the console newest first, so a code sent later to the same number wins over an
        // earlier one.
        for (auto it = peers.console.rbegin(); it != peers.console.rend(); ++it) {
            const auto at = it->find("SMS to " + mobile.toStdString() + ": verification code ");
            // Takes the line's last six characters as the code, so "...verification code 123456"
            // gives "123456"; an empty string comes back when no line matches.
            if (at != std::string::npos) return QString::fromStdString(it->substr(it->size() - 6));
        }
        return {};
    }
};

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Chinese text arrives from an input method, committed in one piece.
void commitText(QWidget* w, const QString& text) {
    // A commit-only input method event puts the whole string into the field at once, not key by
    // key.
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

class TestRegistrationRoad : public QObject {
    Q_OBJECT
private slots:
    // Clearing before and after keeps one run's stored login from being picked up by the next
    // start.
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    // guide → 注册 → code → verify → profile → main interface; the next start logs the new
    // account in by itself.
    void aNewInstallerRegistersAndIsLoggedInFromThenOn() {
        // Storing the password needs the Secret Service, so without it the test is skipped.
        if (!testsupport::haveSecretService())
            QSKIP("needs the Secret Service: scripts/test runs this inside dbus-run-session");
        App a;
        const QString mobile = "13912345678";
        const QString name = QString::fromUtf8("王五");
        const QString password = "wangwu1";

        auto* guide = a.start();
        // The register button is tapped only once the guide has shown its login and register
        // buttons.
        QTRY_VERIFY_WITH_TIMEOUT(!guide->loginAndRegister->isHidden(), 5000);
        click(guide->registerButton());
        auto* reg = a.top<account::RegisterViewController>();
        QVERIFY(reg);
        QCOMPARE(a.nav->navigationBar()->titleText(), QStringLiteral("注册"));
        QVERIFY(!a.nav->isNavigationBarHidden());
        QVERIFY(a.nav->navigationBar()->isBackButtonVisible());

        QTest::keyClicks(reg->phoneNumberField, mobile);
        click(reg->getIdentfyCodeButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            a.toasts->texts.contains(QStringLiteral("验证码已发送至您的手机，请注意查收！")),
            10000);
        // The code is read only after the sent toast appears.
        const QString code = a.lastCode(mobile);
        QCOMPARE(code.size(), 6);
        // The product's own 1.0 s countdown.
        QTRY_COMPARE_WITH_TIMEOUT(reg->getIdentfyCodeButton->title(),
                                  QStringLiteral("59秒后重新发送"), 5000);
        // The button stays disabled while the countdown runs.
        QVERIFY(!reg->getIdentfyCodeButton->isUserInteractionEnabled());

        QTest::keyClicks(reg->identfyField, code);
        click(reg->sureButton);
        QTRY_COMPARE_WITH_TIMEOUT(a.topScene(), QStringLiteral("InfoView"), 10000);
        QVERIFY(a.toasts->texts.contains(QStringLiteral("验证成功！")));
        QCOMPARE(account::store::phoneNumber(), mobile);
        auto* info = a.top<account::InfoViewController>();
        QVERIFY(info);
        QCOMPARE(a.nav->navigationBar()->titleText(), QStringLiteral("完善信息"));
        QVERIFY(!a.nav->navigationBar()->isBackButtonVisible());

        commitText(info->userNameField, name);
        QCOMPARE(info->userNameField->text(), name);
        QTest::keyClicks(info->passwordField, password);
        QTest::keyClicks(info->passwordAgainField, password);
        click(info->completeButton());
        QTRY_COMPARE_WITH_TIMEOUT(a.topScene(), QStringLiteral("MainView"), 20000);
        QVERIFY(a.toasts->texts.contains(QStringLiteral("完善信息成功,正在拼命加载！")));
        // Registration logs the new name in at the forum exactly once.
        QCOMPARE(a.peers.forum.loggedInUsers(), std::vector<std::string>{name.toStdString()});
        QVERIFY(a.peers.accounts.checkLogin(name.toStdString(), password.toStdString()));
        QCOMPARE(account::store::uid(),
                 QString::number(*a.peers.accounts.uidOf(name.toStdString())));

        // Started again: the guide screen logs the new account in without a question.
        a.peers.accounts.clearRequests();
        // A second start, with the same stored login and the reloaded defaults.
        guide = a.start();
        QCOMPARE(a.topScene(), QStringLiteral("GuideView"));
        QTRY_COMPARE_WITH_TIMEOUT(a.topScene(), QStringLiteral("MainView"), 20000);
        // The requests were cleared before the restart, so the first recorded one is the automatic
        // login.
        const auto login = a.peers.accounts.requests().at(0);
        QCOMPARE(login.param("action"), std::string("login"));
        QCOMPARE(QString::fromStdString(login.param("username")), name);
        QCOMPARE(QString::fromStdString(login.param("password")), password);
        // The forum lists the name twice, once for each login.
        QCOMPARE(a.peers.forum.loggedInUsers(),
                 (std::vector<std::string>{name.toStdString(), name.toStdString()}));
    }
};

TALVOR_WEB_TEST_MAIN(TestRegistrationRoad)
#include "tst_registrationroad.moc"
