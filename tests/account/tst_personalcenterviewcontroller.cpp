/*
 * Drives the personal centre screen end to end against a scripted account service, a forum server
 * and the secure password store, and checks what the screen shows and sends. Each test builds a
 * CentreScreen fixture. The fixture stores the demo login, waits for the logged flag, lets the
 * test script a reply, and then shows the screen. Most tests then wait for the one user-data load
 * before they assert anything. Data-driven rows cover how credits map to titles, the pages behind
 * the own-content buttons, the order of the password dialog's checks, password change failures and
 * the two ways out of the sign-out prompt. init and cleanup both clear the stored login, so every
 * test starts signed out whatever the previous one left.
 */
#include <QAccessible>
#include <QSignalSpy>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/GetAvatar.h"
#include "account/LoginStore.h"
#include "account/PersonalCenterViewController.h"
#include "app/GuideViewController.h"
#include "forum/AboutMeViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Colors.h"
#include "platform/ui/StyledAlertView.h"
#include "support/EdgeSwipe.h"
#include "support/PageText.h"
#include "support/ScreenFixture.h"
#include "support/TestApp.h"
#include "support/WebTestMain.h"

using account::PersonalCenterViewController;
using testsupport::ScreenFixture;

namespace {

// The account service's demo credentials are used for the fixture's login, the forum logins and
// the expected texts, so all three always refer to the same user.
const QString kDemo = QString::fromLatin1(peers::AccountService::kDemoUser);
const QString kDemoPassword = QString::fromLatin1(peers::AccountService::kDemoPassword);

using testsupport::pageText;

// What the forum page in a fresh web view says about who is logged in.
QString forumSays() {
    // Each call loads the page in a new web view, so the answer reflects the forum's state at that
    // moment rather than a page loaded earlier.
    platform::WebView view;
    QSignalSpy done(&view, &platform::WebView::didFinishLoad);
    view.loadRequest(QUrl(account::forumServerRoot() + "/forum/home.php?mod=space&mobile=2"));
    // On a time-out this returns an empty string, so a caller's contains() check fails instead of
    // the test hanging.
    if (!done.wait(15000)) return {};
    return pageText(&view);
}

// The fixture inherits from ScreenFixture, which supplies what this code uses as peers, nav,
// window, board, show() and topScene().
struct CentreScreen : ScreenFixture {
    PersonalCenterViewController* centre = nullptr;
    QString uid;
    // The demo user logged in (defaults and password), then the screen shown; `beforeShow`
    // runs in between so a test can script the credit reply first.
    explicit CentreScreen(std::function<void(CentreScreen&)> beforeShow = {}) {
        // The uid comes from the account peer's own record for the demo user and is dereferenced
        // without a check. Tests later compare it with the request parameters and with the
        // blacklist URL.
        uid = QString::number(*peers.accounts.uidOf(peers::AccountService::kDemoUser));
        account::store::storeLogin(account::store::session(), uid, kDemo, kDemoPassword);
        // "logged" follows once the secure store has taken the password.
        (void)QTest::qWaitFor([] { return account::store::isLogged(); }, 15000);
        // The callback runs after the login is stored and before the screen exists. A reply
        // scripted here is therefore in place for the screen's first request.
        if (beforeShow) beforeShow(*this);
        // show() makes the scene from its identifier. The static_cast depends on "PersonalCenter"
        // producing this controller type.
        centre = static_cast<PersonalCenterViewController*>(show("PersonalCenter"));
    }
    bool loaded() {
        // This passes once the controller's load count reaches exactly 1 within 15 s. A test that
        // triggers a reload would see 2 and would need its own check.
        return QTest::qWaitFor([&] { return centre->userDataLoads() == 1; }, 15000);
    }
    void click(const QString& title) { QTest::mouseClick(centre->button(title), Qt::LeftButton); }

    // The password dialog, filled by typing.
    platform::StyledAlertView* openDialog(const QString& oldPw, const QString& newPw,
                                          const QString& confirm) {
        // Opens the dialog through its button and returns null if the screen made none. Otherwise
        // it types the texts into the fields in order and stops at whichever list is shorter.
        click(QStringLiteral("修改密码"));
        auto* dialog = centre->passwordDialog();
        if (!dialog) return nullptr;
        const auto fields = dialog->textFields();
        const QStringList texts{oldPw, newPw, confirm};
        for (int i = 0; i < fields.size() && i < texts.size(); ++i)
            QTest::keyClicks(fields[i], texts[i]);
        return dialog;
    }
    static platform::Button* dialogButton(platform::StyledAlertView* dialog, const QString& t) {
        // Searches the dialog's view for a button whose current title matches. It returns null
        // when none does.
        for (auto* b : dialog->view()->findChildren<platform::Button*>())
            if (b->currentTitle() == t) return b;
        return nullptr;
    }
};

bool dialogOpen(platform::StyledAlertView* dialog) {
    // An alert counts as open only while it appears in the visible alerts list. A null dialog
    // always counts as closed.
    return dialog && platform::StyledAlertView::visibleAlerts().contains(dialog);
}

}  // namespace

class TestPersonalCenterViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The login store keeps the password in the secret store, so without one every test in the
        // class is skipped rather than failed.
        if (!testsupport::haveSecretService()) QSKIP("needs the Secret Service (scripts/test)");
    }
    // Clearing the login both before and after each test means a test that fails halfway leaves no
    // login behind for the next one.
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    void loadsAvatarNameCreditAndTitle() {
        CentreScreen s;
        QVERIFY(s.loaded());
        QCOMPARE(s.centre->title(), QStringLiteral("个人中心"));
        QVERIFY(!s.nav->isNavigationBarHidden());
        QCOMPARE(s.centre->labelID->text(), kDemo);
        // 120 is the credit the account peer returns when nothing is scripted. By the bands tested
        // below, 120 lies in 50 to 299 and so maps to Ferrask.
        QCOMPARE(s.centre->labelGold->text(), QStringLiteral("120"));
        QCOMPARE(s.centre->labelTitle->text(), QStringLiteral("称号：Ferrask"));
        QTRY_VERIFY(!s.centre->imageViewHead->image().isNull());
        QCOMPARE(s.centre->imageViewHead->image().width(), 120);  // the "big" JPEG
        QCOMPARE(s.peers.forum.avatarRequests().size(), size_t(1));
        QVERIFY(
            QString::fromStdString(s.peers.forum.avatarRequests()[0]).endsWith("_avatar_big.jpg"));
        const auto gold = s.peers.accounts.requests();
        QCOMPARE(s.peers.accounts.requestCount("getGold"), 1);
    }

    void creditBands_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        // Each row pairs a credit body with the expected title. Taken together the rows give these
        // bands: below 0 Vesklen, 0 to 49 Tarrow, 50 to 299 Ferrask, 300 to 999 Copel, 1000 to
        // 4999 Argenn, 5000 to 9999 Aurvik, 10000 to 49999 Regollo, and 50000 and above Elvarro.
        const struct {
            const char* body;
            const char* title;
        } rows[] = {{"-1", "Vesklen"},    {"0", "Tarrow"},          {"49", "Tarrow"},
                    {"50", "Ferrask"},    {"299", "Ferrask"},       {"300", "Copel"},
                    {"999", "Copel"},     {"1000", "Argenn"},       {"4999", "Argenn"},
                    {"5000", "Aurvik"},   {"9999", "Aurvik"},       {"10000", "Regollo"},
                    {"49999", "Regollo"}, {"50000", "Elvarro"},     {"abc", "Tarrow"},
                    {"", "Tarrow"},       {" 77 points", "Ferrask"}};
        for (const auto& r : rows)
            QTest::newRow(*r.body ? r.body : "empty")
                << QByteArray(r.body) << QStringLiteral("称号：") + QString::fromLatin1(r.title);
        // For a body that is not valid UTF-8 both labels show "null". This row uses "null" as its
        // expected title for that reason.
        QTest::newRow("no UTF-8") << QByteArray(
                                         "\xff\xfe"
                                         "12")
                                  << QStringLiteral("null");
    }
    void creditBands() {
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        // The scripted getGold reply is in place before the screen shows, so the screen's only
        // credit request gets this row's body.
        CentreScreen s([&](CentreScreen& c) {
            c.peers.accounts.scriptReply("getGold", {body.toStdString()});
        });
        QVERIFY(s.loaded());
        // The credit as sent, unchanged; "null" with the title when the body is no text.
        QCOMPARE(s.centre->labelGold->text(),
                 title == "null" ? QStringLiteral("null") : QString::fromUtf8(body));
        QCOMPARE(s.centre->labelTitle->text(), title);
    }

    void creditTitleAtEveryBound_data() {
        QTest::addColumn<int>("credit");
        QTest::addColumn<QString>("title");
        // The extremes of int check that both end bands are open-ended. INT_MIN lands in the
        // lowest band and INT_MAX in the highest.
        QTest::newRow("min") << std::numeric_limits<int>::min() << "称号：Vesklen";
        QTest::newRow("max") << std::numeric_limits<int>::max() << "称号：Elvarro";
    }
    void creditTitleAtEveryBound() {
        QFETCH(int, credit);
        QFETCH(QString, title);
        QCOMPARE(account::creditTitle(credit), title);
    }

    void noAccountServerShowsNull() {
        CentreScreen s(
            [](CentreScreen&) { platform::settings().accountPort = testsupport::closedPort(); });
        QVERIFY(s.loaded());
        QCOMPARE(s.centre->labelGold->text(), QStringLiteral("null"));
        QCOMPARE(s.centre->labelTitle->text(), QStringLiteral("null"));
        QCOMPARE(s.centre->labelID->text(), kDemo);
    }

    void ownPages_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QString>("shows");
        // The rows give each button's title, the path and query its page must open, and a text
        // that page must contain. In the blacklist path, UID is replaced by the fixture's uid.
        QTest::newRow("favourites")
            << "我的收藏"
            << "/forum/home.php?mod=space&do=favorite&view=me&type=thread&mobile=2"
            << "硬盘录像机设置分享";
        QTest::newRow("threads") << "我的主题"
                                 << "/forum/home.php?mod=space&do=thread&view=me&mobile=2"
                                 << "网络摄像机调试经验谈";
        QTest::newRow("replies") << "我的回复"
                                 << "/forum/forum.php?mod=guide&view=my&type=replay&mobile=2"
                                 << "硬盘录像机设置分享";
        QTest::newRow("blacklist") << "我的黑名单"
                                   << "/forum/home.php?mod=space&uid=UID&do=friend&view=blacklist"
                                      "&quickforward=1&start=&mobile=2"
                                   << "spammer";
    }
    void ownPages() {
        QFETCH(QString, button);
        QFETCH(QString, pathAndQuery);
        QFETCH(QString, shows);
        CentreScreen s;
        QVERIFY(s.loaded());
        {
            // A forum login in a throwaway web view runs before the button is pressed, so the page
            // behind the button is served to the logged-in demo user. The inner scope ends that
            // view once its load has finished.
            platform::WebView login;
            QSignalSpy done(&login, &platform::WebView::didFinishLoad);
            login.loadRequest(account::forumLoginUrl(kDemo, kDemoPassword));
            QVERIFY(done.wait(15000));
        }
        // Keyboard: Space on the focused button sends the action.
        s.centre->button(button)->setFocus();
        QTest::keyClick(s.centre->button(button), Qt::Key_Space);
        // Pressing the button pushes AboutMe. The next checks require the pushed page and the
        // centre to hold the same title and URL.
        QCOMPARE(s.topScene(), QStringLiteral("AboutMe"));
        auto* page = static_cast<forum::AboutMeViewController*>(s.nav->topViewController());
        QCOMPARE(page->nsTitle, button);
        QCOMPARE(page->title(), button);
        QCOMPARE(s.centre->nsTitle, button);
        const QString url =
            account::forumServerRoot() + QString(pathAndQuery).replace("UID", s.uid);
        QCOMPARE(page->nsUrl, url);
        QCOMPARE(s.centre->nsUrl, url);
        QSignalSpy done(page->webView.data(), &platform::WebView::didFinishLoad);
        // A count above zero means the page finished loading before the spy was attached. Only
        // otherwise does the test wait for the signal.
        QVERIFY(done.count() > 0 || done.wait(15000));
        const QString text = pageText(page->webView);
        QVERIFY2(text.contains(shows), qPrintable(text));
        // This text shows the page was served to the logged-in demo user, not to a guest.
        QVERIFY2(text.contains("当前用户：demo"), qPrintable(text));
    }

    void blacklistUidIsPercentEncoded_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("inQuery");
        // These rows check the uid's percent-encoding. "5&8 x" must become 5%268%20x, so the & in
        // the uid cannot start a new query parameter. 五 must become its three UTF-8 bytes, each
        // percent-encoded.
        QTest::newRow("58") << "58"
                            << "uid=58&";
        QTest::newRow("reserved characters") << "5&8 x"
                                             << "uid=5%268%20x&";
        QTest::newRow("chinese") << "五"
                                 << "uid=%E4%BA%94&";
    }
    void blacklistUidIsPercentEncoded() {
        QFETCH(QString, uid);
        QFETCH(QString, inQuery);
        // myBlacklistUrl is tested on its own here, with no screen involved.
        const QString url = account::myBlacklistUrl(uid);
        QVERIFY2(url.endsWith("/forum/home.php?mod=space&" + inQuery +
                              "do=friend&view=blacklist&quickforward=1&start=&mobile=2"),
                 qPrintable(url));
    }

    void passwordChecksInOrder_data() {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("message");
        // The rows fix the order of the dialog's checks. Any field of five characters gets the
        // bad-input notice first; for example "wrong" is refused for its length before the old
        // password is ever compared. Next, new and confirmation must match: "wrong-old" with
        // differing new passwords gets the mismatch notice. Only then is the old password compared
        // with the stored one.
        const QString bad = QStringLiteral("输入信息有误！");
        const QString differ = QStringLiteral("两次输入的新密码不一致！");
        const QString wrongOld = QStringLiteral("原始密码不一致！");
        QTest::newRow("old of 5") << "demo1"
                                  << "newpass1"
                                  << "newpass1" << true << bad;
        QTest::newRow("new of 5") << kDemoPassword << "newpa"
                                  << "newpa" << true << bad;
        QTest::newRow("confirmation of 5") << kDemoPassword << "newpass1"
                                           << "newpa" << true << bad;
        QTest::newRow("short wrong old: length first") << "wrong"
                                                       << "newpass1"
                                                       << "newpass1" << true << bad;
        QTest::newRow("one character differs") << kDemoPassword << "newpass1"
                                               << "newpass2" << true << differ;
        QTest::newRow("differ and wrong old: confirmation first") << "wrong-old"
                                                                  << "newpass1"
                                                                  << "newpass2" << true << differ;
        QTest::newRow("wrong old") << "demo124"
                                   << "newpass1"
                                   << "newpass1" << true << wrongOld;
        // With no stored password, even the right old password gets the wrong-old notice.
        QTest::newRow("no stored password") << kDemoPassword << "newpass1"
                                            << "newpass1" << false << wrongOld;
    }
    void passwordChecksInOrder() {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(bool, stored);
        QFETCH(QString, message);
        CentreScreen s;
        QVERIFY(s.loaded());
        // The password item is removed after the screen has loaded, so the login stays in effect
        // and only the dialog's later read finds nothing.
        if (!stored) platform::Keychain::remove(account::store::kPasswordItem);
        auto* dialog = s.openDialog(oldPw, newPw, confirm);
        QVERIFY(dialog);
        QCOMPARE(dialog->alertTitle(), QStringLiteral("密码修改"));
        QVERIFY(dialog->subTitle().isEmpty());
        QCOMPARE(dialog->buttonTitles(), (QStringList{"确定", "取消"}));
        QVERIFY(dialog->horizontalButtons());
        QCOMPARE(dialog->customViewColor(), platform::colors::blue());
        QStringList placeholders;
        // Every field must be a secure-entry field, and the placeholders must appear in the
        // fields' order.
        for (auto* f : dialog->textFields()) {
            placeholders << f->placeholderText();
            QVERIFY(f->isSecureTextEntry());
        }
        QCOMPARE(placeholders, (QStringList{"原密码", "新密码", "确认密码"}));

        QTest::mouseClick(CentreScreen::dialogButton(dialog, "确定"), Qt::LeftButton);
        // The stored password is read without blocking, so its check answers a moment later.
        QTRY_COMPARE(testsupport::alertMessages(), QStringList{message});
        // After any refusal the dialog stays open with the typed text kept. No alterpassword
        // request is sent, and the stored password is left as it was.
        QVERIFY(dialogOpen(dialog));
        QCOMPARE(dialog->textFields()[0]->text(), oldPw);
        QCOMPARE(dialog->textFields()[2]->text(), confirm);
        QCOMPARE(s.peers.accounts.requestCount("alterpassword"), 0);
        QCOMPARE(account::store::password(), stored ? std::optional(kDemoPassword) : std::nullopt);

        // The notice closes; "取消" then closes the dialog, and nothing was sent.
        platform::AlertController::visibleAlerts().first()->tapAction("确定");
        QTest::mouseClick(CentreScreen::dialogButton(dialog, "取消"), Qt::LeftButton);
        QVERIFY(!dialogOpen(dialog));
        QCOMPARE(s.peers.accounts.requestCount("alterpassword"), 0);
    }

    // Return in the dialog's last field is the tap on 确定: its checks first, then the change.
    void returnInTheLastFieldConfirms_data() {
        // The "open" column says whether the dialog should still be up afterwards. The "changed"
        // row types the real demo password, so its change is sent and the dialog closes.
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("open");
        QTest::newRow("refused by a check") << "demo1"
                                            << "输入信息有误！" << true;
        QTest::newRow("changed") << QString(kDemoPassword) << "密码修改成功！" << false;
    }
    void returnInTheLastFieldConfirms() {
        QFETCH(QString, oldPw);
        QFETCH(QString, message);
        QFETCH(bool, open);
        CentreScreen s;
        QVERIFY(s.loaded());
        // The window is made active so that keyboard focus and key events reach the dialog's
        // fields.
        QApplication::setActiveWindow(&s.window);
        auto* dialog = s.openDialog(oldPw, "newpass1", "newpass1");
        QVERIFY(dialog);
        // Focus is moved in as if by Tab, and the next line confirms the field took it before
        // Return is sent.
        dialog->textFields().last()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), dialog->textFields().last());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), QStringList{message}, 15000);
        QTRY_COMPARE(dialogOpen(dialog), open);
        QCOMPARE(s.peers.accounts.requestCount("alterpassword"), open ? 0 : 1);
        platform::AlertController::visibleAlerts().first()->tapAction("确定");
        // Only a dialog still open needs 取消. A successful change has already closed it.
        if (open) dialog->tapButton(QStringLiteral("取消"));
    }

    // The dialog takes typing at once, and after the notice about a refusal closes with
    // Return the typing goes on in the field it was in; the next Tab goes to the next field.
    // The refusal may come at once (the dialog's own check) or later (the stored password
    // read, the service's answer).
    void passwordDialogKeepsTheTypingInItsFields_data() {
        QTest::addColumn<QStringList>("typed");  // into the fields in Tab order, then Return
        QTest::addColumn<QString>("reply");      // the service's; empty: not asked
        QTest::addColumn<QString>("notice");
        // "its own check" types only the first field, which is five characters long and is refused
        // at once. The second row passes the dialog's checks but fails against the stored
        // password. The third reaches the service, which answers 400009.
        QTest::newRow("its own check") << QStringList{"demo1"} << ""
                                       << "输入信息有误！";
        QTest::newRow("wrong old password") << QStringList{"demo124", "newpass1", "newpass1"} << ""
                                            << "原始密码不一致！";
        QTest::newRow("refused by the service")
            << QStringList{kDemoPassword, "newpass1", "newpass1"} << "400009"
            << "密码修改失败！";
    }
    void passwordDialogKeepsTheTypingInItsFields() {
        QFETCH(QStringList, typed);
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        CentreScreen s;
        QVERIFY(s.loaded());
        // Only the row that reaches the service scripts a reply. The other rows never send a
        // request.
        if (!reply.isEmpty()) s.peers.accounts.scriptReply("alterpassword", {reply.toStdString()});
        QApplication::setActiveWindow(&s.window);
        // Keys go to QApplication::focusWidget(), so the window must really be active before any
        // typing starts.
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        s.click(QStringLiteral("修改密码"));
        auto* dialog = s.centre->passwordDialog();
        QVERIFY(dialog);
        const auto fields = dialog->textFields();
        QCOMPARE(fields.size(), 3);
        for (int i = 0; i < typed.size(); ++i) {
            // Tab moves between fields, and each time the test checks that focus landed on the
            // expected field before typing into it.
            if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), fields[i]);
            QTest::keyClicks(QApplication::focusWidget(), typed[i]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), QStringList{notice}, 15000);
        // This Return goes to whatever has focus, which at this point is the notice, and it closes
        // the notice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(testsupport::alertMessages().isEmpty());
        QVERIFY(dialogOpen(dialog));
        // The field typed into last must get focus back. Typing "9" then has to append to the text
        // that was kept there.
        platform::TextField* last = fields[typed.size() - 1];
        QTRY_COMPARE(QApplication::focusWidget(), last);
        QTest::keyClicks(QApplication::focusWidget(), "9");
        QCOMPARE(last->text(), typed.last() + "9");
        // When fewer than three fields were typed, the next Tab must go to the field after the
        // last one typed. For example, after the first field alone, Tab lands on the second.
        if (typed.size() < fields.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), fields[typed.size()]);
        }
        dialog->tapButton(QStringLiteral("取消"));
    }

    void passwordChangeStoresAndLogsIn() {
        CentreScreen s;
        QVERIFY(s.loaded());
        // No web view exists before a successful change.
        QVERIFY(!s.centre->webView);  // made only when needed
        auto* dialog = s.openDialog(kDemoPassword, "newpass1", "newpass1");
        QTest::mouseClick(CentreScreen::dialogButton(dialog, "确定"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), QStringList{"密码修改成功！"},
                                  15000);
        QTRY_VERIFY(!dialogOpen(dialog));
        QCOMPARE(account::store::password(), std::optional<QString>("newpass1"));
        QCOMPARE(s.peers.accounts.passwordOf("demo"), std::optional<std::string>("newpass1"));
        // The last request is the alterpassword call, and it must carry the uid and the new
        // password.
        const auto sent = s.peers.accounts.requests().back();
        QCOMPARE(sent.param("uid"), s.uid.toStdString());
        QCOMPARE(sent.param("passwordnew"), std::string("newpass1"));
        // The forum login with the new password, in the hidden web view.
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"},
                                  15000);
        // The web view made for the forum login exists now, but it is never shown.
        QVERIFY(s.centre->webView);
        QVERIFY(!s.centre->webView->isVisible());
        // The data are not loaded again.
        QCOMPARE(s.peers.accounts.requestCount("getGold"), 1);
    }

    void passwordChangeFailures_data() {
        QTest::addColumn<QString>("reply");  // "-": no account server
        QTest::newRow("400009") << "400009";
        QTest::newRow("empty body") << "";
        // A reply of 400017 followed by text counts as success, because only the leading number is
        // read.
        QTest::newRow("400017 with text after") << "400017x";
        QTest::newRow("no connection") << "-";
    }
    void passwordChangeFailures() {
        QFETCH(QString, reply);
        CentreScreen s;
        QVERIFY(s.loaded());
        if (reply == "-")
            platform::settings().accountPort = testsupport::closedPort();
        else
            // Held until released, so the test sees the dialog wait.
            s.peers.accounts.scriptReply("alterpassword", {reply.toStdString(), 60000});
        auto* dialog = s.openDialog(kDemoPassword, "newpass1", "newpass1");
        QTest::mouseClick(CentreScreen::dialogButton(dialog, "确定"), Qt::LeftButton);
        if (reply != "-") {
            QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount("alterpassword"), 1, 15000);
            // While the reply is held, the dialog takes no input and its fields are disabled.
            QVERIFY(!dialog->isTakingInput());
            QVERIFY(!dialog->textFields()[0]->isEnabled());
            // "取消" does nothing while the answer is awaited, nor does Escape on the dimmed
            // overlay, where Tab leads once the fields take no input.
            QTest::mouseClick(CentreScreen::dialogButton(dialog, "取消"), Qt::LeftButton);
            QVERIFY(dialogOpen(dialog));
            // Focus goes to the dialog's dimmed view, the place Tab would reach once the fields
            // are disabled, so that the Escape press is tested there.
            dialog->view()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dialog->view(), Qt::Key_Escape);
            QVERIFY(dialogOpen(dialog));
            // Releasing the held reply lets it arrive, and the notice follows.
            s.peers.accounts.releaseDelays();
        }
        const QStringList expected =
            reply == "400017x" ? QStringList{"密码修改成功！"} : QStringList{"密码修改失败！"};
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::alertMessages(), expected, 15000);
        if (reply == "400017x") return;  // a number reply: the leading 400017 is success
        // After a failure the dialog is open and takes input again, and it keeps the typed new
        // password. The stored password is unchanged, and no web view is made because no forum
        // login happens.
        QVERIFY(dialogOpen(dialog));
        QVERIFY(dialog->isTakingInput());
        QCOMPARE(dialog->textFields()[1]->text(), QStringLiteral("newpass1"));
        QCOMPARE(account::store::password(), std::optional<QString>(kDemoPassword));
        QVERIFY(!s.centre->webView);
    }

    void signOutCancelChangesNothing() {
        CentreScreen s;
        QVERIFY(s.loaded());
        // Through accessibility: the "press" action of the 注销 button.
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(s.centre->button("注销"));
        // The button must expose an action interface, or the press below could not be sent.
        QVERIFY(button && button->actionInterface());
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("注销"));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The test waits for the prompt to appear, then checks that exactly one alert is up.
        QTRY_COMPARE(platform::AlertController::visibleAlerts().size(), 1);
        const auto alerts = platform::AlertController::visibleAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0]->alertTitle(), QStringLiteral("注销"));
        QCOMPARE(alerts[0]->message(), QStringLiteral("是否要注销当前用户？"));
        QCOMPARE(alerts[0]->actions().size(), 2);
        QCOMPARE(alerts[0]->actions()[0].title, QStringLiteral("确定"));
        QCOMPARE(alerts[0]->actions()[1].title, QStringLiteral("取消"));
        QCOMPARE(alerts[0]->actions()[1].style, platform::AlertActionStyle::Cancel);
        // Cancelling leaves the login flag, the uid, the stored password and the top screen all as
        // they were.
        QVERIFY(alerts[0]->tapAction("取消"));
        QVERIFY(platform::AlertController::visibleAlerts().isEmpty());
        QVERIFY(account::store::isLogged());
        QCOMPARE(account::store::uid(), s.uid);
        QCOMPARE(account::store::password(), std::optional<QString>(kDemoPassword));
        QCOMPARE(s.topScene(), QStringLiteral("PersonalCenter"));
    }

    void signOutConfirmedLogsOutEverywhere() {
        CentreScreen s;
        QVERIFY(s.loaded());
        // A phone number and an unrelated key are stored so the test can check that sign-out
        // removes every default, not only the login keys.
        platform::UserDefaults::standard().setObject("phoneNumber", "13800138000");
        platform::UserDefaults::standard().setObject("other", "kept until sign-out");
        {
            platform::WebView login;
            QSignalSpy done(&login, &platform::WebView::didFinishLoad);
            login.loadRequest(account::forumLoginUrl(kDemo, kDemoPassword));
            QVERIFY(done.wait(15000));
        }
        // A forum session exists before sign-out, so the later "not logged in" answer shows that
        // sign-out ended it.
        QVERIFY(forumSays().contains("当前用户：demo"));
        // The avatar, a cacheable file, is in the HTTP cache: a second page load asks nobody.
        const QUrl avatar(account::forumServerRoot() +
                          account::GetAvatar::avatarPath(s.uid, QStringLiteral("big")));
        // Loads the avatar in a fresh web view and returns how many avatar requests the forum peer
        // has seen. An unchanged count after a second load means the avatar came from the cache.
        const auto avatarLoads = [&] {
            platform::WebView view;
            QSignalSpy done(&view, &platform::WebView::didFinishLoad);
            view.loadRequest(avatar);
            (void)done.wait(15000);
            return s.peers.forum.avatarRequests().size();
        };
        const size_t before = avatarLoads();
        QCOMPARE(avatarLoads(), before);

        s.click(QStringLiteral("注销"));
        // Confirming closes the prompt at once, so no alerts remain.
        QVERIFY(platform::AlertController::visibleAlerts().first()->tapAction("确定"));
        QVERIFY(platform::AlertController::visibleAlerts().isEmpty());
        // A new guide screen on top, the screens below kept; it shows its buttons after 2 s.
        QCOMPARE(s.topScene(), QStringLiteral("GuideView"));
        // After sign-out there are two controllers: the centre at the bottom and the guide on top.
        QCOMPARE(s.nav->viewControllers().size(), 2);
        QCOMPARE(s.nav->viewControllers().first(), s.centre);
        auto* guide = static_cast<app::GuideViewController*>(s.nav->topViewController());
        QVERIFY(guide->loginAndRegister->isHidden());
        // No way back past the sign-out: the guide screen shows no bar, so no back-swipe.
        testsupport::swipeFromLeftEdge(&s.window);
        QCOMPARE(s.nav->topViewController(), guide);
        QCOMPARE(s.nav->viewControllers().size(), 2);
        // Every default, including the unrelated key, must be gone, and so must the defaults file
        // and the stored password.
        for (const char* key : {"logged", "uid", "username", "phoneNumber", "other"})
            QVERIFY2(platform::UserDefaults::standard().objectForKey(key).isNull(), key);
        QVERIFY(!QFile::exists(platform::UserDefaults::standard().filePath()));
        QCOMPARE(account::store::password(), std::nullopt);
        // Each try loads a page: a wait on the clock, not on a count of tries.
        QVERIFY(QTest::qWaitFor([] { return forumSays().contains("您还未登录"); }, 30000));
        QCOMPARE(avatarLoads(), before + 1);  // the cache is empty

        // The buttons appear within five seconds, which leaves room for the two-second delay noted
        // above.
        QTRY_VERIFY_WITH_TIMEOUT(!guide->loginAndRegister->isHidden(), 5000);
    }
};

TALVOR_WEB_TEST_MAIN(TestPersonalCenterViewController)
#include "tst_personalcenterviewcontroller.moc"
