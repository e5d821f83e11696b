#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ForumScreens.h"
#include "forum/ViewPostController.h"
#include "platform/ui/Colors.h"
#include "platform/ui/WebScrollView.h"
#include "support/EdgeSwipe.h"
#include "support/WebTestMain.h"

using forum::ViewPostController;
using forumtest::forumUrl;
using testsupport::ScreenFixture;

namespace {

const QString kTen = QStringLiteral("网络摄像机调试经验谈");       // tid 101
const QString kEleven = QStringLiteral("摄像机安装常见问题汇总");  // tid 102

const QString kNewThread =
    QStringLiteral("/forum/forum.php?mod=post&action=newthread&fid=2&mobile=2");

// The thread's path; the fixture puts the forum's address in front once its stand-in runs.
QString threadUrl(const QString& tid) {
    return QStringLiteral("/forum/forum.php?mod=viewthread&tid=%1&mobile=2").arg(tid);
}

// A post viewer pushed over a plain screen, as a segue pushes it.
struct PostScreen : ScreenFixture {
    ViewPostController* post = nullptr;
    // `path` null: a viewer opened without an address.
    explicit PostScreen(const QString& path) {
        show(QStringLiteral("More"));
        post = static_cast<ViewPostController*>(
            board->instantiateViewControllerWithIdentifier(QStringLiteral("ViewPost")));
        if (!path.isNull()) post->nsUrl = forumUrl(path);
        nav->pushViewController(post, true);
    }
    QPushButton* backButton() const {
        const auto buttons = nav->navigationBar()->leftButtons();
        return buttons.size() == 1 ? buttons.first() : nullptr;
    }
    // Waits for the next finished load and the title it sets.
    bool waitTitle(int before) {
        return QTest::qWaitFor([&] { return post->titlesSet() > before; }, 15000);
    }
};

}  // namespace

class TestViewPostController : public QObject {
    Q_OBJECT
private slots:
    void postTitleCutsPastTenUnits_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("10 units") << kTen << kTen;
        QTest::newRow("11 units") << kEleven << QStringLiteral("摄像机安装常见问...");
        // Units, not characters: U+1F600 is two of them.
        QTest::newRow("9 units with a pair")
            << QStringLiteral("abcdefg\U0001F600") << QStringLiteral("abcdefg\U0001F600");
        // Cut by units as they stand, even through a pair.
        QTest::newRow("11 units with a pair")
            << QStringLiteral("abcdefg\U0001F600ab")
            << QStringLiteral("abcdefg\U0001F600").left(8) + "...";
    }
    void postTitleCutsPastTenUnits() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(forum::postTitle(title), shown);
    }

    void barStyleAndOwnBackButton() {
        PostScreen s(threadUrl("101"));
        auto* bar = s.nav->navigationBar();
        QCOMPARE(bar->barTintColor(), platform::colors::blue());
        QCOMPARE(bar->tintColor(), platform::colors::white());
        QCOMPARE(bar->titleTextColor(), platform::colors::white());
        QVERIFY(!s.nav->isNavigationBarHidden());
        const auto items = s.post->navigationItem()->leftBarButtonItems();
        QCOMPARE(items.size(), 2);
        QVERIFY(items[0].fixedSpace);
        QCOMPARE(items[0].width, -20);
        QVERIFY(!items[1].fixedSpace);
        QCOMPARE(items[1].imageName, QStringLiteral(":/images/ic_navigate_before_white_36pt.svg"));
        QVERIFY(!QIcon(items[1].imageName).isNull());
        // The pair replaces the bar's own back button, and the space pulls it to the edge.
        QVERIFY(!bar->isBackButtonVisible());
        QVERIFY(s.backButton());
        QCOMPARE(s.backButton()->x(), 0);
        QCOMPARE(s.backButton()->accessibleName(), QStringLiteral("返回"));
    }

    void titleFollowsDocumentTitle_data() {
        QTest::addColumn<QString>("tid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("10 characters, whole") << "101" << kTen;
        QTest::newRow("11 characters, cut") << "102" << QStringLiteral("摄像机安装常见问...");
    }
    void titleFollowsDocumentTitle() {
        QFETCH(QString, tid);
        QFETCH(QString, shown);
        PostScreen s(threadUrl(tid));
        QVERIFY(s.waitTitle(0));
        QCOMPARE(s.post->navigationItem()->title(), shown);
        QCOMPARE(s.nav->navigationBar()->titleText(), shown);
    }

    // Two links followed inside the viewer: two taps go back in the page, the third pops.
    // The second link is a thread link, which loads in this viewer like any other.
    void backWalksHistoryThenPops() {
        PostScreen s(threadUrl("101"));
        QVERIFY(s.waitTitle(0));
        QVERIFY(forumtest::clickLink(s.post->webView, "page=2"));
        QVERIFY(s.waitTitle(1));
        QVERIFY(s.post->webView->url().toString().contains("page=2"));
        QVERIFY(forumtest::clickLink(s.post->webView, "tid=102"));
        QVERIFY(s.waitTitle(2));
        QCOMPARE(s.post->navigationItem()->title(), QStringLiteral("摄像机安装常见问..."));
        QCOMPARE(s.nav->viewControllers().size(), 2);
        QCOMPARE(s.topScene(), QStringLiteral("ViewPost"));

        // The viewer's own back button stands where the bar's would: no back-swipe past the
        // page history.
        testsupport::swipeFromLeftEdge(&s.window);
        QCOMPARE(s.topScene(), QStringLiteral("ViewPost"));
        QVERIFY(s.post->webView->url().toString().contains("tid=102"));

        // Keyboard: focus the back button and press Space, as a user tabbing to it would.
        s.backButton()->setFocus();
        QTest::keyClick(s.backButton(), Qt::Key_Space);
        QVERIFY(s.waitTitle(3));
        QVERIFY(s.post->webView->url().toString().contains("page=2"));
        QCOMPARE(s.post->navigationItem()->title(), kTen);

        QTest::mouseClick(s.backButton(), Qt::LeftButton);
        QVERIFY(s.waitTitle(4));
        QVERIFY(!s.post->webView->url().toString().contains("page="));
        QCOMPARE(s.topScene(), QStringLiteral("ViewPost"));

        QTest::mouseClick(s.backButton(), Qt::LeftButton);
        QCOMPARE(s.topScene(), QStringLiteral("More"));
        QCOMPARE(s.nav->viewControllers().size(), 1);
    }

    // Escape and Alt+Left are the back button: the page's history first, then the screen.
    void backKeysWalkHistoryThenPop_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void backKeysWalkHistoryThenPop() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PostScreen s(threadUrl("101"));
        QApplication::setActiveWindow(&s.window);
        QVERIFY(s.waitTitle(0));
        QVERIFY(forumtest::clickLink(s.post->webView, "page=2"));
        QVERIFY(s.waitTitle(1));
        auto press = [&] {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &s.window, Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
        };
        press();
        QVERIFY(s.waitTitle(2));
        QVERIFY(!s.post->webView->url().toString().contains("page="));
        QCOMPARE(s.topScene(), QStringLiteral("ViewPost"));
        press();
        QTRY_COMPARE(s.topScene(), QStringLiteral("More"));
    }

    void withoutAddressLoadsNothingAndBackPops() {
        PostScreen s{QString()};
        QVERIFY(s.post->webView->url().isEmpty());
        QVERIFY(!s.post->webView->isLoading());
        QTest::mouseClick(s.backButton(), Qt::LeftButton);
        QCOMPARE(s.topScene(), QStringLiteral("More"));
    }

    void failedLoadKeepsTitle() {
        PostScreen s(threadUrl("101"));
        QVERIFY(s.waitTitle(0));
        QSignalSpy failed(s.post->webView.data(), &platform::WebView::didFailLoad);
        s.post->webView->loadRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/forum/forum.php?mod=viewthread&tid=102")
                     .arg(testsupport::closedPort())));
        QVERIFY(failed.wait(15000));
        QCOMPARE(s.post->navigationItem()->title(), kTen);
    }

    // Return on the bar's back item after the page it led back to has set the title: the
    // item kept the focus, and the next Return pops the screen.
    void barButtonKeepsTheFocusAcrossTitles() {
        PostScreen s(threadUrl("101"));
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QVERIFY(s.waitTitle(0));
        QVERIFY(forumtest::clickLink(s.post->webView, "page=2"));
        QVERIFY(s.waitTitle(1));
        QPointer<QPushButton> back = s.backButton();
        QVERIFY(back);
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(s.waitTitle(2));
        QCOMPARE(s.nav->navigationBar()->titleText(), kTen);
        QVERIFY2(back, "the button was made anew");
        QCOMPARE(s.backButton(), back.data());
        QCOMPARE(QApplication::focusWidget(), back);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(s.topScene(), QStringLiteral("More"));
    }

    // While the user types in the new-thread page's fields, Escape is the page's: the screen
    // and the entry stay. Alt+Left still goes back.
    void escapeInThePagesFormStaysWithThePage() {
        PostScreen s{QString()};
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QVERIFY(forumtest::logInDemo());
        s.post->webView->loadRequest(QUrl(forumUrl(kNewThread)));
        QVERIFY(s.waitTitle(0));
        QCOMPARE(s.post->navigationItem()->title(), QStringLiteral("发表帖子"));
        QVERIFY(forumtest::clickElement(s.post->webView, "input[name=subject]"));
        QTRY_VERIFY(s.post->webView->scrollView()->isEditing());
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        auto subject = [&] {
            return forumtest::evaluate(s.post->webView,
                                       "document.querySelector('input[name=subject]').value")
                .toString();
        };
        QTRY_COMPARE(subject(), QStringLiteral("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(subject(), QStringLiteral("abc"));
        QCOMPARE(s.topScene(), QStringLiteral("ViewPost"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(s.topScene(), QStringLiteral("More"));
    }

    // Out of the page's fields Escape goes back as before.
    void escapeBesideTheFormGoesBack() {
        PostScreen s{QString()};
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QVERIFY(forumtest::logInDemo());
        s.post->webView->loadRequest(QUrl(forumUrl(kNewThread)));
        QVERIFY(s.waitTitle(0));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && s.post->webView->isAncestorOf(focus));  // the page has the keys
        QVERIFY(!s.post->webView->scrollView()->isEditing());
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_COMPARE(s.topScene(), QStringLiteral("More"));
    }
};

TALVOR_WEB_TEST_MAIN(TestViewPostController)
#include "tst_viewpostcontroller.moc"
