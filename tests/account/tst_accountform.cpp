/*
 * Drives the account screens in a ScreenFixture window with real key and mouse events, and checks
 * the requests that reach the peer account service and the toasts that appear. The Return test
 * fills fields by object name, focuses one, sends Return or Enter and counts the requests per
 * action. The focus test reaches each form from the guide screen and types into whatever holds
 * focus. The refusal test tabs from field to field, sends with Return, waits for the toast and
 * checks that typing still lands in the same field. init and cleanup clear the stored login around
 * each row.
 */
#include <QApplication>
#include <QtTest>

#include "account/AccountClient.h"
#include "peers/AccountService.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using testsupport::ScreenFixture;

// Return in an account form's last field taps its main button: the same checks, the same
// request, as the tap.
class TestAccountForm : public QObject {
    Q_OBJECT
private slots:
    void init() {
        testsupport::clearStoredLogin();
        account::setPostTimeoutInterval(5.0);
    }
    void cleanup() { testsupport::clearStoredLogin(); }

    // Only a key in the form's last field sends it; the same key in an earlier field sends nothing
    // and shows no toast. A refused check shows its toast and sends nothing. The login's accepted
    // send shows its in-progress toast first, while accepted register and info sends are not
    // checked for toasts.
    void returnInTheLastFieldTapsTheMainButton_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("entries");  // field name, text, field name, text, ...
        QTest::addColumn<QString>("field");        // where the key goes
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("toast");   // the first toast; empty: none
        QTest::addColumn<QString>("action");  // the request the button sends
        QTest::addColumn<bool>("sent");
        // The login form is tried with both Return and the keypad's Enter.
        const int ret = Qt::Key_Return, enter = Qt::Key_Enter;
        // A four-character name passes the login check, while the three-character one in the
        // refused row does not.
        const QStringList login{"userNameField", "abcd", "passwordField", "123456"};
        QTest::newRow("登录, Return") << "Login" << login << "passwordField" << ret << "登录中..."
                                      << "login" << true;
        QTest::newRow("登录, Enter") << "Login" << login << "passwordField" << enter << "登录中..."
                                     << "login" << true;
        QTest::newRow("登录, refused by its check")
            << "Login" << QStringList{"userNameField", "abc", "passwordField", "123456"}
            << "passwordField" << ret << "输入信息有误!"
            << "login" << false;
        QTest::newRow("登录, Return in the first field")
            << "Login" << login << "userNameField" << ret << ""
            << "login" << false;
        // An 11-digit number passes the register check, while the 7-digit one in the refused row
        // does not.
        const QStringList code{"phoneNumberField", "13800138000", "identfyField", "123456"};
        QTest::newRow("注册, Return") << "Register" << code << "identfyField" << ret << ""
                                      << "identify" << true;
        QTest::newRow("注册, refused by its check")
            << "Register" << QStringList{"phoneNumberField", "1380013", "identfyField", "123456"}
            << "identfyField" << ret << "请输入正确的手机号！"
            << "identify" << false;
        QTest::newRow("注册, Return beside the code")
            << "Register" << code << "phoneNumberField" << ret << ""
            << "identify" << false;
        // Matching passwords pass the info check, while differing ones are refused.
        const QStringList info{"userNameField",      "abcd",  "passwordField", "123456",
                               "passwordAgainField", "123456"};
        QTest::newRow("完成, Return") << "InfoView" << info << "passwordAgainField" << ret << ""
                                      << "info" << true;
        QTest::newRow("完成, refused by its check")
            << "InfoView" << QStringList{"userNameField",      "abcd",  "passwordField", "123456",
                                         "passwordAgainField", "654321"}
            << "passwordAgainField" << ret << "两次密码不一致！"
            << "info" << false;
        QTest::newRow("完成, Return before the last field")
            << "InfoView" << info << "passwordField" << ret << ""
            << "info" << false;
    }
    void returnInTheLastFieldTapsTheMainButton() {
        QFETCH(QString, scene);
        QFETCH(QStringList, entries);
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, toast);
        QFETCH(QString, action);
        QFETCH(bool, sent);
        // Each row builds its own fixture, whose peer services and toast list the checks below
        // read.
        ScreenFixture s;
        platform::ViewController* vc = s.show(scene);
        // The window must be active for setFocus to make the field the application's focus widget,
        // which the next QCOMPARE confirms.
        QApplication::setActiveWindow(&s.window);
        // entries holds name and text pairs, so the loop steps by two and stops before an unpaired
        // trailing name.
        for (int i = 0; i + 1 < entries.size(); i += 2) {
            auto* f = vc->view()->findChild<platform::TextField*>(entries[i]);
            QVERIFY(f);
            f->setText(entries[i + 1]);
        }
        auto* target = vc->view()->findChild<platform::TextField*>(field);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        // The key goes to whatever holds focus, as a user's keypress would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // A sent request may reach the peer service only later, so its count is polled for up to
        // 10 seconds, while a withheld send must show 0 at once.
        if (sent)
            QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount(action.toStdString()), 1,
                                      10000);
        else
            QCOMPARE(s.peers.accounts.requestCount(action.toStdString()), 0);
        // With no toast and no send, the list must be empty; with a toast, only the first one is
        // compared.
        if (toast.isEmpty() && !sent)
            QCOMPARE(s.toasts->texts, QStringList());
        else if (!toast.isEmpty())
            QCOMPARE(s.toasts->texts.value(0), toast);
    }

    // Each form takes typing as it shows, reached as a user reaches it: the guide screen's
    // buttons clicked, the registration's verified number leading on.
    void formsTakeTypingAsTheyShow_data() {
        // Any value but InfoView names the guide button to click. InfoView means clicking the
        // register button, then performing the InfoView segue from the register screen.
        QTest::addColumn<QString>("via");  // the guide's button, or the segue from 注册
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("field");
        QTest::newRow("登录") << "loginButton"
                              << "Login"
                              << "userNameField";
        QTest::newRow("注册") << "registerButton"
                              << "Register"
                              << "phoneNumberField";
        QTest::newRow("完善信息") << "InfoView"
                                  << "InfoView"
                                  << "userNameField";
    }
    void formsTakeTypingAsTheyShow() {
        QFETCH(QString, via);
        QFETCH(QString, scene);
        QFETCH(QString, field);
        ScreenFixture s;
        s.show("GuideView");
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        if (via == QLatin1String("InfoView")) {
            auto* guideButton = s.window.findChild<platform::Button*>("registerButton");
            QTRY_VERIFY_WITH_TIMEOUT(guideButton->isVisible(), 5000);
            QTest::mouseClick(guideButton, Qt::LeftButton);
            QTRY_COMPARE(s.topScene(), QStringLiteral("Register"));
            // The segue is performed directly from the register screen with no sender, so no
            // number or code is entered.
            s.nav->topViewController()->performSegue(via, nullptr);
        } else {
            auto* guideButton = s.window.findChild<platform::Button*>(via);
            QTRY_VERIFY_WITH_TIMEOUT(guideButton->isVisible(), 5000);
            QTest::mouseClick(guideButton, Qt::LeftButton);
        }
        QTRY_COMPARE(s.topScene(), scene);
        auto* f = s.nav->topViewController()->view()->findChild<platform::TextField*>(field);
        QVERIFY(f);
        // The form's first field must already hold focus as the screen shows, with no click into
        // it.
        QCOMPARE(QApplication::focusWidget(), f);
        QTest::keyClicks(QApplication::focusWidget(), "demo");
        QCOMPARE(f->text(), QStringLiteral("demo"));
    }

    // A refusal says so in a toast, at once from the form's own check or later from the
    // service: the typing goes on in the field where Return sent the form.
    void typingGoesOnAfterARefusal_data() {
        // Rows refused by the form's own check use short or mismatched input. The other rows reach
        // the service with the demo user or mobile, an unknown name or a wrong code, or find no
        // service at all.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("typed");  // into the fields in Tab order, then Return
        QTest::addColumn<bool>("reachable");     // the account service
        QTest::addColumn<QString>("toast");
        const QString demo = QString::fromLatin1(peers::AccountService::kDemoUser);
        QTest::newRow("登录") << "Login" << QStringList{"abc", "123456"} << true << "输入信息有误!";
        QTest::newRow("注册") << "Register" << QStringList{"1380013", "123456"} << true
                              << "请输入正确的手机号！";
        QTest::newRow("完善信息") << "InfoView" << QStringList{"abcd", "123456", "654321"} << true
                                  << "两次密码不一致！";
        QTest::newRow("登录, wrong password")
            << "Login" << QStringList{demo, "wrongpw"} << true << "密码错误！";
        QTest::newRow("登录, not registered")
            << "Login" << QStringList{"nobody", "secret1"} << true << "该用户未注册！";
        QTest::newRow("登录, no service")
            << "Login" << QStringList{demo, "wrongpw"} << false << "服务器连接失败，请稍候重试！";
        QTest::newRow("注册, wrong code")
            << "Register" << QStringList{"13900139000", "000000"} << true << "验证失败！";
        QTest::newRow("注册, number taken")
            << "Register"
            << QStringList{QString::fromLatin1(peers::AccountService::kDemoMobile), "000000"}
            << true << "该手机号已注册！";
        QTest::newRow("完善信息, refused")
            << "InfoView" << QStringList{"abcd", "123456", "123456"} << true << "完善信息失败！";
    }
    void typingGoesOnAfterARefusal() {
        QFETCH(QString, scene);
        QFETCH(QStringList, typed);
        QFETCH(bool, reachable);
        QFETCH(QString, toast);
        ScreenFixture s;
        // With the account port pointing at a closed port, the login cannot connect and shows the
        // connection-failure toast. The setting is not put back here.
        if (!reachable) platform::settings().accountPort = testsupport::closedPort();
        s.show("GuideView");
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // The form is pushed without animation on top of the guide screen rather than reached
        // through its buttons.
        s.nav->pushViewController(s.board->instantiateViewControllerWithIdentifier(scene), false);
        auto focus = [] { return QApplication::focusWidget(); };
        // Each entry after the first moves focus on with Tab, and the loop checks that focus lands
        // in a text field before typing.
        for (int i = 0; i < typed.size(); ++i) {
            if (i > 0) {
                QTest::keyClick(focus(), Qt::Key_Tab);
                // The code field of 注册 has the button that sends a code after it.
                if (!qobject_cast<platform::TextField*>(focus()))
                    QTest::keyClick(focus(), Qt::Key_Tab);
            }
            QVERIFY(qobject_cast<platform::TextField*>(focus()));
            QTest::keyClicks(focus(), typed[i]);
        }
        // A QPointer becomes null if the field is deleted while the reply is handled, and
        // QVERIFY(last) catches that.
        QPointer<platform::TextField> last = qobject_cast<platform::TextField*>(focus());
        QTest::keyClick(focus(), Qt::Key_Return);
        // Replies from the service and connection failures arrive after a round trip, so the toast
        // is awaited for up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(s.toasts->texts.contains(toast), 15000);
        QVERIFY(last);
        // After the toast, focus must still be in the field where Return was pressed, and a typed
        // 7 must be added to the end of its text.
        QCOMPARE(focus(), last.data());
        QTest::keyClicks(focus(), "7");
        QCOMPARE(last->text(), typed.last() + "7");
    }
};

TALVOR_WEB_TEST_MAIN(TestAccountForm)
#include "tst_accountform.moc"
