#include <QSignalSpy>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "account/LoginViewController.h"
#include "account/PersonalCenterViewController.h"
#include "app/GuideViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StyledAlertView.h"
#include "support/PageText.h"
#include "support/ScreenFixture.h"
#include "support/SlowBus.h"
#include "support/TestApp.h"
#include "support/WebTestMain.h"

// A sign-out while answers of the login it ends are still on their way: the password's
// store (the Secret Service reached through a relay that can hold its answers or a write
// back), the account service and the forum holding theirs.
using testsupport::ScreenFixture;

namespace {

testsupport::SlowBus& slowBus() {
    static testsupport::SlowBus bus;
    return bus;
}

const QString kDemo = QString::fromLatin1(peers::AccountService::kDemoUser);
const QString kDemoPassword = QString::fromLatin1(peers::AccountService::kDemoPassword);

enum class Store { InTime, AnswersLate, TakesWriteLate };

using testsupport::pageText;

// What the forum page in a fresh web view says about who is logged in; nothing when it has
// not loaded in `ms`. A load that starts just as the engine empties its cache after a
// sign-out may never finish, so callers ask again.
QString forumSays(int ms) {
    platform::WebView view;
    QSignalSpy done(&view, &platform::WebView::didFinishLoad);
    view.loadRequest(QUrl(account::forumServerRoot() + "/forum/home.php?mod=space&mobile=2"));
    if (!done.wait(ms)) return {};
    return pageText(&view);
}

struct SignedIn : ScreenFixture {
    account::PersonalCenterViewController* centre = nullptr;
    // The demo user's values as a login stores them, the store answering as `store` says.
    explicit SignedIn(Store store) {
        const QString uid =
            QString::number(*peers.accounts.uidOf(peers::AccountService::kDemoUser));
        if (store == Store::AnswersLate) slowBus().hold();
        if (store == Store::TakesWriteLate) slowBus().holdWrites();
        account::store::storeLogin(account::store::session(), uid, kDemo, kDemoPassword);
        // The write leaves once the event loop runs; the sign-out is to come after it.
        if (store == Store::TakesWriteLate)
            (void)QTest::qWaitFor([] { return slowBus().writesWaiting() > 0; }, 15000);
        if (store == Store::InTime)
            (void)QTest::qWaitFor([] { return account::store::isLogged(); }, 15000);
        centre = static_cast<account::PersonalCenterViewController*>(show("PersonalCenter"));
    }
    void signOut() {
        QTest::mouseClick(centre->button(QStringLiteral("注销")), Qt::LeftButton);
        const auto alerts = platform::AlertController::visibleAlerts();
        QVERIFY(!alerts.isEmpty());
        QVERIFY(alerts.last()->tapAction("确定"));
        QCOMPARE(topScene(), QStringLiteral("GuideView"));
    }
    // The password dialog filled with the demo password and `newPassword`, then 确定.
    platform::StyledAlertView* changePassword(const QString& newPassword) {
        QTest::mouseClick(centre->button(QStringLiteral("修改密码")), Qt::LeftButton);
        auto* dialog = centre->passwordDialog();
        if (!dialog) return nullptr;
        const auto fields = dialog->textFields();
        const QStringList texts{kDemoPassword, newPassword, newPassword};
        for (int i = 0; i < fields.size(); ++i) QTest::keyClicks(fields[i], texts.value(i));
        for (auto* b : dialog->view()->findChildren<platform::Button*>())
            if (b->currentTitle() == QStringLiteral("确定")) QTest::mouseClick(b, Qt::LeftButton);
        return dialog;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Store)

class TestSignOut : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!slowBus().started() || !testsupport::haveSecretService())
            QSKIP("needs the Secret Service (scripts/test)");
    }
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() {
        slowBus().release();
        platform::Keychain::setWaitMilliseconds(60000);
        testsupport::clearStoredLogin();
    }

    // The password's store answers only after the sign-out, or gets the write only after
    // the sign-out: "logged" is set no more, the user is told nothing, no password stays
    // behind, and the next start asks for a login without a failed attempt. (QtKeychain runs
    // one job at a time, so the sign-out's removal still reaches the store after the write.)
    void aLateStoreLeavesNobodyLoggedIn_data() {
        QTest::addColumn<Store>("store");
        QTest::newRow("answers late") << Store::AnswersLate;
        QTest::newRow("gets the write late") << Store::TakesWriteLate;
    }
    void aLateStoreLeavesNobodyLoggedIn() {
        QFETCH(Store, store);
        SignedIn s(store);
        if (store == Store::TakesWriteLate) QVERIFY(slowBus().writesWaiting() > 0);
        s.signOut();
        QVERIFY(!account::store::isLogged());
        slowBus().release();
        QTRY_COMPARE_WITH_TIMEOUT(account::store::password(), std::nullopt, 15000);
        QCoreApplication::processEvents();
        auto& d = platform::UserDefaults::standard();
        for (const char* key : {"logged", "uid", "username"})
            QVERIFY2(d.objectForKey(key).isNull(), key);
        d.reload();  // as the next start reads them
        QVERIFY(!account::store::isLogged());
        QVERIFY(!s.toasts->texts.contains(account::store::kPasswordNotStoredText));
        QCOMPARE(s.topScene(), QStringLiteral("GuideView"));
        QCOMPARE(s.nav->viewControllers().size(), 2);
    }

    // The same store answering in time logs the user in, as before.
    void anAnswerInTimeStillLogsIn() {
        SignedIn s(Store::InTime);
        QTRY_VERIFY_WITH_TIMEOUT(account::store::isLogged(), 15000);
        QCOMPARE(account::store::password(), kDemoPassword);
    }

    // A password change answered 400017 after the sign-out stores nothing and logs nobody in
    // at the forum.
    void aPasswordChangeAnsweredAfterTheSignOutChangesNothing() {
        SignedIn s(Store::InTime);
        QTRY_COMPARE_WITH_TIMEOUT(s.centre->userDataLoads(), 1, 15000);
        s.peers.accounts.scriptReply("alterpassword", {"400017", 60000});
        auto* dialog = s.changePassword("newpass1");
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount("alterpassword"), 1, 15000);
        QVERIFY(!dialog->isTakingInput());
        // The user cannot close the waiting dialog; the app's own teardown can.
        dialog->dismissViewController(false);
        s.signOut();
        s.peers.accounts.releaseDelays();
        QTRY_COMPARE_WITH_TIMEOUT(platform::detachedThreadsRunning(), 0, 15000);
        QCoreApplication::processEvents();  // the answer, handed to the main thread
        QCOMPARE(account::store::password(), std::nullopt);
        QCoreApplication::processEvents();
        QVERIFY(!account::store::isLogged());
        QVERIFY(platform::UserDefaults::standard().objectForKey("logged").isNull());
        QCOMPARE(s.peers.forum.loginPageRequests(), 0);
        QVERIFY(!s.centre->webView);
    }

    // The forum login of a password change, held by the forum across the sign-out, leaves
    // no login cookie behind: it is answered after the sign-out, cookie and all, and its view
    // goes with that cookie.
    void aForumLoginHeldAcrossTheSignOutLeavesNoCookie() {
        SignedIn s(Store::InTime);
        QTRY_COMPARE_WITH_TIMEOUT(s.centre->userDataLoads(), 1, 15000);
        s.peers.forum.holdLoginPage(true);
        QVERIFY(s.changePassword("newpass1"));
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), QStringList{"密码修改成功！"},
                                  15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loginPageRequests(), 1, 15000);
        QVERIFY(platform::AlertController::visibleAlerts().first()->tapAction("确定"));
        QVERIFY(s.centre->webView && s.centre->webView->isBusy());
        s.signOut();
        QCOMPARE(account::ForumLogin::shared()->endedLoginsRunning(), 1);
        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"},
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.centre->webView, 15000);
        QCOMPARE(account::ForumLogin::shared()->endedLoginsRunning(), 0);
        // A cookie set by the held login would now greet "当前用户：demo".
        QVERIFY(QTest::qWaitFor([] { return forumSays(5000).contains("您还未登录"); }, 30000));
    }

    // Signed out while a password change's forum login is held, then straight in as another
    // user: the first user's forum login, answered last, does not replace the second's.
    void aLateForumLoginLeavesTheNextUsersStanding() {
        SignedIn s(Store::InTime);
        s.peers.accounts.addUser("lisi", "lisi1234");
        QTRY_COMPARE_WITH_TIMEOUT(s.centre->userDataLoads(), 1, 15000);
        s.peers.forum.holdLoginPageOf("demo");
        QVERIFY(s.changePassword("newpass1"));
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), QStringList{"密码修改成功！"},
                                  15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loginPageRequests(), 1, 15000);
        QVERIFY(platform::AlertController::visibleAlerts().first()->tapAction("确定"));
        s.signOut();

        // The new guide screen's 登录, and the other user's name and password.
        QPointer<app::GuideViewController> guide =
            qobject_cast<app::GuideViewController*>(s.nav->topViewController());
        QVERIFY(guide);
        QTRY_VERIFY_WITH_TIMEOUT(guide && guide->loginAndRegister->isVisible(), 10000);
        QTest::mouseClick(guide->loginButton(), Qt::LeftButton);
        QCOMPARE(s.topScene(), QStringLiteral("Login"));
        auto* login = qobject_cast<account::LoginViewController*>(s.nav->topViewController());
        QVERIFY(login);
        QTest::keyClicks(login->userNameField, "lisi");
        QTest::keyClicks(login->passwordField, "lisi1234");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{"lisi"});
        QCOMPARE(account::ForumLogin::shared()->endedLoginsRunning(), 1);

        // Now the first user's forum login is answered, its cookie with it.
        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loggedInUsers(),
                                  (std::vector<std::string>{"lisi", "demo"}), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(account::ForumLogin::shared()->endedLoginsRunning(), 0, 15000);
        QString says;
        QVERIFY2(QTest::qWaitFor([&says] { return !(says = forumSays(5000)).isEmpty(); }, 30000),
                 "the forum page never loaded");
        QVERIFY2(says.contains("当前用户：lisi"), qPrintable(says));
    }

    // A write the store takes only after its wait gave up is told as refused, and removed
    // again, so the store holds what the user was told.
    void aWriteTakenAfterItsWaitIsRemoved() {
        ScreenFixture s;
        platform::Keychain::setWaitMilliseconds(300);
        slowBus().hold();
        std::optional<bool> stored;
        account::store::storeLogin(account::store::session(), "7", kDemo, kDemoPassword, &s.window,
                                   [&](bool ok) { stored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(stored.has_value(), 10000);
        QCOMPARE(*stored, false);
        QVERIFY(!account::store::isLogged());
        QCOMPARE(s.toasts->texts.count(account::store::kPasswordNotStoredText), 1);
        platform::Keychain::setWaitMilliseconds(60000);
        slowBus().release();
        QTRY_COMPARE_WITH_TIMEOUT(account::store::password(), std::nullopt, 15000);
        QVERIFY(!account::store::isLogged());
    }
};

TALVOR_WEB_TEST_MAIN_AFTER(TestSignOut, (void)slowBus().start())
#include "tst_signout.moc"
