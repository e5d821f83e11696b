/*
 * Checks the personal page: AboutMeScreen builds an AboutMe controller from the board, sets its
 * title and forum address, and makes it the root of a navigation controller in the fixture's
 * window. Each test first calls reloadLoggedIn, which logs the demo user in through a separate web
 * view and then reloads the page so that it is served as that user. The tests then check the
 * title, the delegate and the page text, and that thread links push a ViewPost controller carrying
 * the link's address while this page keeps its own address and title.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ForumScreens.h"
#include "forum/AboutMeViewController.h"
#include "forum/ViewPostController.h"
#include "support/WebTestMain.h"

using forum::AboutMeViewController;
using forum::ViewPostController;
using testsupport::ScreenFixture;

namespace {

// Only the path; forumtest::forumUrl puts the forum server's root in front of it.
const QString kMyThreads = QStringLiteral("/forum/home.php?mod=space&do=thread&view=me&mobile=2");

struct AboutMeScreen : ScreenFixture {
    AboutMeViewController* page = nullptr;
    AboutMeScreen(const QString& title, const QString& path) {
        page = static_cast<AboutMeViewController*>(
            board->instantiateViewControllerWithIdentifier(QStringLiteral("AboutMe")));
        page->nsTitle = title;
        page->nsUrl = forumtest::forumUrl(path);
        nav = new platform::NavigationController(page);
        window.setRootViewController(nav);
    }
    // Logs the demo user in to the forum and shows the page again.
    bool reloadLoggedIn() {
        // The spy watches the page's own view, so the login view's load is not counted, and wait()
        // only counts a finish that comes after the call, which is the reload's.
        QSignalSpy done(page->webView.data(), &platform::WebView::didFinishLoad);
        if (!forumtest::logInDemo()) return false;
        // The reload comes after the login so that the request carries the login cookie that all
        // web views share.
        page->webView->reload();
        return done.wait(15000);
    }
};

}  // namespace

class TestAboutMeViewController : public QObject {
    Q_OBJECT
private slots:
    void showsItsPageUnderItsTitle() {
        AboutMeScreen s(QStringLiteral("我的主题"), kMyThreads);
        QVERIFY(s.reloadLoggedIn());
        QCOMPARE(s.page->title(), QStringLiteral("我的主题"));
        QCOMPARE(s.nav->navigationBar()->titleText(), QStringLiteral("我的主题"));
        QVERIFY(s.page->webView->delegate() == s.page);
        const QString text = forumtest::plainText(s.page->webView);
        QVERIFY2(text.contains(QStringLiteral("当前用户：demo")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("网络摄像机调试经验谈")), qPrintable(text));
        // The controller's url field starts out as the address it was given.
        QCOMPARE(s.page->url, s.page->nsUrl);
    }

    // A thread link opens one post viewer with that address; this page keeps its page and
    // title.
    void threadLinkOpensPostViewer() {
        AboutMeScreen s(QStringLiteral("我的主题"), kMyThreads);
        QVERIFY(s.reloadLoggedIn());
        // A finished load in this page after the click would mean the link loaded here and not in
        // a viewer; the count must stay 0.
        QSignalSpy done(s.page->webView.data(), &platform::WebView::didFinishLoad);
        const QUrl before = s.page->webView->url();
        QVERIFY(forumtest::clickLink(s.page->webView, "tid=101"));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("ViewPost"), 15000);
        QCOMPARE(s.nav->viewControllers().size(), 2);
        auto* post = static_cast<ViewPostController*>(s.nav->topViewController());
        QVERIFY2(post->nsUrl.contains(QStringLiteral("mod=viewthread&tid=101")),
                 qPrintable(post->nsUrl));
        QVERIFY(post->nsUrl.startsWith(account::forumServerRoot() + "/forum/forum.php?"));
        // The page's url field now follows the address of the post it opened.
        QCOMPARE(s.page->url, post->nsUrl);
        QTRY_COMPARE_WITH_TIMEOUT(post->navigationItem()->title(),
                                  QStringLiteral("网络摄像机调试经验谈"), 15000);
        QCOMPARE(s.page->webView->url(), before);
        QCOMPARE(s.page->title(), QStringLiteral("我的主题"));
        QCOMPARE(done.count(), 0);

        // Back in the personal page, a second link opens a second viewer the same way.
        QTest::mouseClick(s.nav->navigationBar()->leftButtons().first(), Qt::LeftButton);
        // The pop is checked at once, with no wait.
        QCOMPARE(s.topScene(), QStringLiteral("AboutMe"));
        QVERIFY(forumtest::clickLink(s.page->webView, "tid=102"));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("ViewPost"), 15000);
        // Still two controllers: the first viewer was popped, so the second one takes its place.
        QCOMPARE(s.nav->viewControllers().size(), 2);
    }
};

TALVOR_WEB_TEST_MAIN(TestAboutMeViewController)
#include "tst_aboutmeviewcontroller.moc"
