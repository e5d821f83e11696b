#include <QApplication>
#include <QtTest>

#include "account/AccountClient.h"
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

    void returnInTheLastFieldTapsTheMainButton_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("entries");  // field name, text, field name, text, ...
        QTest::addColumn<QString>("field");        // where the key goes
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("toast");   // the first toast; empty: none
        QTest::addColumn<QString>("action");  // the request the button sends
        QTest::addColumn<bool>("sent");
        const int ret = Qt::Key_Return, enter = Qt::Key_Enter;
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
        ScreenFixture s;
        platform::ViewController* vc = s.show(scene);
        QApplication::setActiveWindow(&s.window);
        for (int i = 0; i + 1 < entries.size(); i += 2) {
            auto* f = vc->view()->findChild<platform::TextField*>(entries[i]);
            QVERIFY(f);
            f->setText(entries[i + 1]);
        }
        auto* target = vc->view()->findChild<platform::TextField*>(field);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        if (sent)
            QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount(action.toStdString()), 1,
                                      10000);
        else
            QCOMPARE(s.peers.accounts.requestCount(action.toStdString()), 0);
        if (toast.isEmpty() && !sent)
            QCOMPARE(s.toasts->texts, QStringList());
        else if (!toast.isEmpty())
            QCOMPARE(s.toasts->texts.value(0), toast);
    }
};

TALVOR_WEB_TEST_MAIN(TestAccountForm)
#include "tst_accountform.moc"
