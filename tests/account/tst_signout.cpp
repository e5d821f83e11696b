#include <QtTest>

#include "account/LoginStore.h"
#include "account/PersonalCenterViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "support/ScreenFixture.h"
#include "support/SlowBus.h"
#include "support/WebTestMain.h"

// A sign-out while the password's store has not answered yet: the Secret Service reached
// through a relay that can hold its answers back.
using testsupport::ScreenFixture;

namespace {

testsupport::SlowBus& slowBus() {
    static testsupport::SlowBus bus;
    return bus;
}

const QString kDemo = QString::fromLatin1(peers::AccountService::kDemoUser);
const QString kDemoPassword = QString::fromLatin1(peers::AccountService::kDemoPassword);

struct SignedIn : ScreenFixture {
    account::PersonalCenterViewController* centre = nullptr;
    // The demo user's values as a login stores them; the password's store is still waiting
    // for its answer when `late`.
    explicit SignedIn(bool late) {
        const QString uid =
            QString::number(*peers.accounts.uidOf(peers::AccountService::kDemoUser));
        if (late) slowBus().hold();
        account::store::storeLogin(account::store::session(), uid, kDemo, kDemoPassword);
        centre = static_cast<account::PersonalCenterViewController*>(show("PersonalCenter"));
    }
    void signOut() {
        QTest::mouseClick(centre->button(QStringLiteral("注销")), Qt::LeftButton);
        const auto alerts = platform::AlertController::visibleAlerts();
        QVERIFY(!alerts.isEmpty());
        QVERIFY(alerts.first()->tapAction("确定"));
        QCOMPARE(topScene(), QStringLiteral("GuideView"));
    }
};

}  // namespace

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
        testsupport::clearStoredLogin();
    }

    // The password's store answers only after the sign-out: it sets "logged" no more, tells
    // the user nothing, and the next start asks for a login without a failed attempt.
    void aLateStoreAnswerLeavesNobodyLoggedIn() {
        SignedIn s(true);
        s.signOut();
        QVERIFY(!account::store::isLogged());
        slowBus().release();
        // The answers come now; whatever order the store took the write and the removal in,
        // no password stays behind.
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
        SignedIn s(false);
        QTRY_VERIFY_WITH_TIMEOUT(account::store::isLogged(), 15000);
        QCOMPARE(account::store::password(), kDemoPassword);
    }
};

TALVOR_WEB_TEST_MAIN_AFTER(TestSignOut, (void)slowBus().start())
#include "tst_signout.moc"
