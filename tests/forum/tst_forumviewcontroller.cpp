/*
 * Tests the forum tab of the main screen. ForumScreen shows "MainView", takes the tab bar's first
 * controller as the ForumViewController with its SlideTabview, and counts didStartLoad for each of
 * the three tab pages. The helpers send input straight to a page's input widget, as the window
 * system would: wheel and mouse events, taps on tab buttons that wait for the pager to settle, and
 * downward pulls. The tests check the layout against formulas from the window size, that tabs 1
 * and 2 load only on first show, pull-to-refresh through enableRefresh and its toast, the post
 * viewer opened by thread links and by the + button, and the avatar.
 */
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include "forum/ForumViewController.h"
#include "forum/SlideTabview.h"
#include "forum/ViewPostController.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebScrollView.h"
#include "support/PageText.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using forum::ForumViewController;
using forum::SlideTabview;
using platform::WebView;

namespace {

// The toast expected once a pull has armed a refresh.
const QString kArmed = QStringLiteral("松开刷新");

// Input as the window system delivers it, to the widget that takes a page's input.
QWidget* inputOf(WebView* web) {
    // The engine view's focus proxy receives the events; clickElement in ForumScreens.h sends its
    // clicks there too.
    return web->engineView()->focusProxy();
}

// The event goes to the widget's centre and is delivered synchronously. One notch of angle is 120,
// in eighths of a degree; a pixel delta is optional.
void wheel(QWidget* w, QPoint angle, QPoint pixels = {}) {
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), pixels, angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void mouse(QWidget* w, QEvent::Type type, QPointF pos) {
    // A move carries no button but holds the left one, so a press, moves and a release read as a
    // drag.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, pos, w->mapToGlobal(pos),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

using testsupport::evaluate;

struct ForumScreen : testsupport::ScreenFixture {
    platform::TabBarController* tabs = nullptr;
    ForumViewController* forum = nullptr;
    SlideTabview* tab = nullptr;
    // Set up in start(), so they count loads that start from then on.
    std::unique_ptr<QSignalSpy> loads[3];  // started loads of each tab's page

    // Must run before the other members, which use tabs, forum and tab. A failed QVERIFY returns
    // early and leaves those null.
    void start() {
        tabs = qobject_cast<platform::TabBarController*>(show("MainView"));
        QVERIFY(tabs);
        forum = qobject_cast<ForumViewController*>(tabs->viewControllers().value(0));
        QVERIFY(forum && forum->slideTabView);
        tab = forum->slideTabView;
        for (int i = 0; i < 3; ++i)
            loads[i] = std::make_unique<QSignalSpy>(page(i), &WebView::didStartLoad);
    }
    WebView* page(int i) const {
        // 0 is the share page, 1 the question page, and any other value the canon page; address()
        // uses the same order.
        return i == 0 ? tab->webViewShare : i == 1 ? tab->webViewQuestion : tab->webViewCanon;
    }
    int loadsOf(int i) const { return int(loads[i]->count()); }
    static QString address(int i) {
        const char* paths[3] = {SlideTabview::kSharePath, SlideTabview::kQuestionPath,
                                SlideTabview::kCanonPath};
        return SlideTabview::forumAddress(paths[i]);
    }
    // Waits until tab i's page has loaded and drawn itself (two animation frames on), so
    // that input reaches its elements.
    bool ready(int i) {
        WebView* web = page(i);
        // The page counts as ready only once loading has stopped, a url is set and the input
        // widget exists.
        if (!QTest::qWaitFor(
                [&] { return !web->isLoading() && !web->url().isEmpty() && inputOf(web); }, 15000))
            return false;
        // The trailing 0 gives the script a plain result. The flag is set two frames after the
        // call, once the page has drawn.
        evaluate(web,
                 "requestAnimationFrame(() => requestAnimationFrame(() => "
                 "window.painted = true)); 0");
        return QTest::qWaitFor([&] { return evaluate(web, "window.painted === true").toBool(); },
                               15000);
    }
    // Taps tab i's button with the mouse and waits for the paging area to settle there.
    bool showTab(int i) {
        QTest::mouseClick(tab->tabButtonAt(i), Qt::LeftButton);
        // 375 is the phone's width, so this wait only settles at that width; tab 2 waits for x =
        // 750.
        return QTest::qWaitFor(
            [&] {
                return !tab->slideView->isAnimating() &&
                       tab->slideView->contentOffset() == QPointF(375.0 * i, 0);
            },
            5000);
    }
    // Clicks the first thread link of tab i's page with the mouse; returns its address.
    QString clickThreadLink(int i) {
        WebView* web = page(i);
        // The link is not scrolled into view first. If the script returns anything other than a
        // three-item list, the method returns an empty string and clicks nothing.
        const QVariantList link =
            evaluate(web,
                     "(function(){var a=document.querySelector('a[href*=\"mod=viewthread\"]');"
                     "var r=a.getBoundingClientRect();"
                     "return [a.href, r.left+r.width/2, r.top+r.height/2];})()")
                .toList();
        if (link.size() != 3) return {};
        const QPointF at(link[1].toDouble(), link[2].toDouble());
        mouse(inputOf(web), QEvent::MouseButtonPress, at);
        mouse(inputOf(web), QEvent::MouseButtonRelease, at);
        return link[0].toString();
    }
    forum::ViewPostController* postViewer() const {
        return qobject_cast<forum::ViewPostController*>(nav->topViewController());
    }

    // Pulls tab i's page down as the table says and lets go.
    void pull(int i, const QString& input, const QList<int>& distances) {
        // A drag presses at (150, 200), moves to each distance in turn and releases at the last
        // one. The wheel path counts 50 points per notch, stepping up or down until it reaches
        // each distance: {400, 150, 400} gives 8 + 5 + 5 = 18 events, and {100} gives 2.
        QWidget* w = inputOf(page(i));
        const QPointF start(150, 200);
        if (input == "drag") {
            mouse(w, QEvent::MouseButtonPress, start);
            for (int d : distances) mouse(w, QEvent::MouseMove, start + QPointF(0, d));
            mouse(w, QEvent::MouseButtonRelease, start + QPointF(0, distances.last()));
        } else {
            int at = 0;
            for (int d : distances) {
                for (; at < d; at += 50) wheel(w, QPoint(0, 120));
                for (; at > d; at -= 50) wheel(w, QPoint(0, -120));
            }
        }
    }
};

}  // namespace

class TestForumViewController : public QObject {
    Q_OBJECT
private slots:
    // Each test starts and ends with no stored login, and cleanup puts the status bar back to 0.
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() {
        testsupport::clearStoredLogin();
        platform::Window::setStatusBarHeight(0);
    }

    // The worked example: a 375 × 667 phone with its 20-point status bar.
    void headerAndPagesOnThePhone() {
        // The status bar height is set before start() builds the screen, so it is in place when
        // the layout is made.
        platform::Window::setStatusBarHeight(platform::Window::kPhoneStatusBarHeight);
        ForumScreen s;
        s.start();
        SlideTabview* t = s.tab;
        // 667 − 49 = 618 high. The header is 20 + 44 = 64, the pages are 618 − 64 = 554 high, and
        // each tab is (375 − 44) / 3 = 110 wide in integers.
        QCOMPARE(t->rootFrame, QRectF(0, 0, 375, 618));
        QCOMPARE(t->geometry(), QRect(0, 0, 375, 618));
        QCOMPARE(t->statusBarHeight, 20.0f);
        QCOMPARE(t->tabCount, qint64(3));
        QCOMPARE(t->topBarWidth, qint64(110));
        QCOMPARE(t->topRootView->geometry(), QRect(0, 0, 375, 64));
        const char* titles[3] = {"分享", "提问", "宝典"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(t->tabButtonAt(i)->geometry(), QRect(110 * i, 20, 110, 44));
            QCOMPARE(t->tabButtonAt(i)->title(), QString::fromUtf8(titles[i]));
            QCOMPARE(t->tabButtonAt(i)->property("tag").toInt(), i);
            QCOMPARE(s.page(i)->geometry(), QRect(375 * i, 0, 375, 554));
        }
        // The avatar sits at x 3 × 110 + 4 = 334 and y 20 + 4 = 24; the + is at 375 − 56 = 319 and
        // 618 − 56 = 562.
        QCOMPARE(t->avatarView()->geometry(), QRect(334, 24, 36, 36));
        QCOMPARE(t->avatarView()->cornerRadius(), 18.0);
        QCOMPARE(t->topBarFrame(), QRectF(0, 62, 110, 2));
        QCOMPARE(t->slideView->geometry(), QRect(0, 64, 375, 554));
        QCOMPARE(t->slideView->contentSize(), QSizeF(1125, 554));
        QVERIFY(t->slideView->isPagingEnabled());
        QCOMPARE(t->imageView->geometry(), QRect(319, 562, 40, 40));
        QVERIFY(!t->imageView->isHidden());
        // Neither of the other tabs has loaded yet, and nothing is armed.
        QVERIFY(!t->flag1 && !t->flag2 && !t->enableRefresh);
        // Only tab 0's page loads at once; the page hides the navigation bar over its header.
        QCOMPARE(t->webViewShare->requestUrl().toString(), s.address(0));
        QVERIFY(t->webViewQuestion->requestUrl().isEmpty());
        QVERIFY(t->webViewCanon->requestUrl().isEmpty());
        QVERIFY(s.nav->isNavigationBarHidden());
    }

    // The window changes its size: the page is laid out again from its formulas, on the desktop's
    // status bar of 0, and the tab on show stays on show.
    void followsTheWindow_data() {
        // Each size is laid out first, then the phone size again, each time with tab set as the
        // tab on show.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tab");
        QTest::newRow("700 × 850 on 分享") << QSize(700, 850) << 0;
        QTest::newRow("700 × 850 on 宝典") << QSize(700, 850) << 2;
        QTest::newRow("320 × 500 on 提问") << QSize(320, 500) << 1;
        QTest::newRow("320 × 500 on 宝典") << QSize(320, 500) << 2;
    }
    void followsTheWindow() {
        QFETCH(QSize, size);
        QFETCH(int, tab);
        ForumScreen s;
        s.start();
        QVERIFY(s.showTab(tab));
        // Taken after the tab is shown; each resize must leave these untouched.
        const bool flags[2] = {s.tab->flag1, s.tab->flag2};
        const int loads[3] = {s.loadsOf(0), s.loadsOf(1), s.loadsOf(2)};

        // With a status bar of 0 the header is 44 high and the buttons sit at y 0. For 700 × 850:
        // W = 700, H = 801, T = 218, the avatar x is 658 and the + is at (644, 745).
        for (const QSize& window : {size, QSize(375, 667)}) {
            s.window.resize(window);
            const int W = window.width(), H = window.height() - 49;
            const int T = (W - 44) / 3;
            SlideTabview* t = s.tab;
            QCOMPARE(t->geometry(), QRect(0, 0, W, H));
            QCOMPARE(t->rootFrame, QRectF(0, 0, W, H));
            QCOMPARE(t->topBarWidth, qint64(T));
            QCOMPARE(t->topRootView->geometry(), QRect(0, 0, W, 44));
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(t->tabButtonAt(i)->geometry(), QRect(i * T, 0, T, 44));
                QCOMPARE(s.page(i)->geometry(), QRect(i * W, 0, W, H - 44));
            }
            QCOMPARE(t->avatarView()->geometry(), QRect(3 * T + 4, 4, 36, 36));
            // The indicator stays under the tab on show: tab × T.
            QCOMPARE(t->topBarFrame(), QRectF(tab * T, 42, T, 2));
            QCOMPARE(t->slideView->geometry(), QRect(0, 44, W, H - 44));
            QCOMPARE(t->slideView->contentSize(), QSizeF(3 * W, H - 44));
            QCOMPARE(t->slideView->contentOffset(), QPointF(tab * W, 0));
            QCOMPARE(t->imageView->geometry(), QRect(W - 56, H - 56, 40, 40));
            // The + is shown only on tab 0.
            QCOMPARE(t->imageView->isHidden(), tab != 0);
            // The avatar and the + lie wholly in the window, above the tab bar.
            QVERIFY(t->rect().contains(t->avatarView()->geometry()));
            QVERIFY(t->rect().contains(t->imageView->geometry()));
            // Passing through other offsets on the way loaded nothing.
            QCOMPARE(t->flag1, flags[0]);
            QCOMPARE(t->flag2, flags[1]);
            for (int i = 0; i < 3; ++i) QCOMPARE(s.loadsOf(i), loads[i]);
        }

        // The tabs page by the new width.
        s.window.resize(size);
        // After the resizes, a tap must page by the new width, back to offset 0.
        QTest::mouseClick(s.tab->tabButtonAt(0), Qt::LeftButton);
        QTRY_COMPARE(s.tab->slideView->contentOffset(), QPointF(0, 0));
        QCOMPARE(s.tab->topBarFrame().x(), 0.0);
        QVERIFY(!s.tab->imageView->isHidden());
    }

    void oneScrollToTabTwoLoadsBothPagesOnce() {
        ForumScreen s;
        s.start();
        QVERIFY(s.ready(0));
        QVERIFY(s.showTab(2));
        // One move to tab 2 passes tab 1, and both flags are set together with both first loads.
        QVERIFY(s.tab->flag1 && s.tab->flag2);
        QCOMPARE(s.page(1)->requestUrl().toString(), s.address(1));
        QCOMPARE(s.page(2)->requestUrl().toString(), s.address(2));
        QTRY_COMPARE(s.loadsOf(1), 1);
        QTRY_COMPARE(s.loadsOf(2), 1);
        // 2 × 110 = 220.
        QCOMPARE(s.tab->topBarFrame(), QRectF(220, 42, 110, 2));
        QVERIFY(s.tab->imageView->isHidden());
        QVERIFY(s.ready(1) && s.ready(2));

        // Switching tabs never loads a page again.
        QVERIFY(s.showTab(0));
        QVERIFY(!s.tab->imageView->isHidden());
        QCOMPARE(s.tab->topBarFrame().x(), 0.0);
        QVERIFY(s.showTab(1));
        QCOMPARE(s.tab->topBarFrame().x(), 110.0);
        QVERIFY(s.tab->imageView->isHidden());
        QVERIFY(s.showTab(2));
        QCOMPARE(s.loadsOf(0), 1);
        QCOMPARE(s.loadsOf(1), 1);
        QCOMPARE(s.loadsOf(2), 1);
    }

    void tabButtonsWorkByKeyboard() {
        ForumScreen s;
        s.start();
        platform::Button* canon = s.tab->tabButtonAt(2);
        // Space on the focused button works like a tap; 750 is 2 × 375.
        canon->setFocus();
        QTest::keyClick(canon, Qt::Key_Space);
        QTRY_COMPARE(s.tab->slideView->contentOffset(), QPointF(750, 0));
        QVERIFY(s.tab->flag1 && s.tab->flag2);
        QTest::keyClick(s.tab->tabButtonAt(0), Qt::Key_Space);
        QTRY_COMPARE(s.tab->slideView->contentOffset(), QPointF(0, 0));
    }

    void bouncesPastEitherEnd_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<double>("finger");  // how far the finger moves right
        QTest::addColumn<double>("indicator");
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("left of tab 0") << 0 << 80.0 << 0.0 << true;
        QTest::newRow("right of tab 2") << 2 << -80.0 << 220.0 << false;
    }
    // The pan is driven on the pager directly. Past either end the offset leaves 0…750, while the
    // indicator stays clamped at 0 or 220 and the + keeps its state; on release the pager springs
    // back to 375 × tab.
    void bouncesPastEitherEnd() {
        QFETCH(int, tab);
        QFETCH(double, finger);
        QFETCH(double, indicator);
        QFETCH(bool, buttonShown);
        ForumScreen s;
        s.start();
        if (tab) QVERIFY(s.showTab(tab));
        platform::PagingScrollView* pager = s.tab->slideView;
        pager->panBegan(QPointF(180, 200));
        pager->panMoved(QPointF(180 + finger, 200));
        const double x = pager->contentOffset().x();
        QVERIFY(tab == 0 ? x < 0 : x > 750);
        QCOMPARE(s.tab->topBarFrame().x(), indicator);
        QCOMPARE(!s.tab->imageView->isHidden(), buttonShown);
        pager->panEnded(QPointF(180 + finger, 200));
        QTRY_COMPARE(pager->contentOffset(), QPointF(375.0 * tab, 0));
        QCOMPARE(s.tab->topBarFrame().x(), indicator);
        QCOMPARE(!s.tab->imageView->isHidden(), buttonShown);
    }

    void pullingDownRefreshesTheTabShown_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<int>>("distances");  // points of input, one after another
        // Past −100 twice before letting go: one toast, one refresh.
        const QList<int> twice{400, 150, 400};
        QTest::newRow("tab 0, wheel") << 0 << "wheel" << twice;
        QTest::newRow("tab 0, mouse drag") << 0 << "drag" << twice;
        QTest::newRow("tab 1, mouse drag") << 1 << "drag" << twice;
        QTest::newRow("tab 2, wheel") << 2 << "wheel" << twice;
    }
    void pullingDownRefreshesTheTabShown() {
        QFETCH(int, tab);
        QFETCH(QString, input);
        QFETCH(QList<int>, distances);
        ForumScreen s;
        s.start();
        QVERIFY(s.ready(0));
        if (tab) QVERIFY(s.showTab(tab));
        QVERIFY(s.ready(tab));
        const int before[3] = {s.loadsOf(0), s.loadsOf(1), s.loadsOf(2)};
        s.pull(tab, input, distances);
        // A single toast, although the arming point was crossed twice.
        QCOMPARE(s.toasts->texts, QStringList{kArmed});
        QTRY_COMPARE(s.page(tab)->scrollView()->contentOffset(), QPointF(0, 0));
        // Exactly one more load starts, and only on the tab that was pulled.
        QTRY_COMPARE(s.loadsOf(tab), before[tab] + 1);
        QVERIFY(!s.tab->enableRefresh);
        QVERIFY(s.ready(tab));
        QCOMPARE(s.page(tab)->url().toString(), s.address(tab));
        for (int i = 0; i < 3; ++i)
            if (i != tab) QCOMPARE(s.loadsOf(i), before[i]);
        QCOMPARE(s.toasts->texts.size(), 1);

        // A short pull arms nothing.
        s.pull(tab, input, {100});
        QTRY_COMPARE(s.page(tab)->scrollView()->contentOffset(), QPointF(0, 0));
        QCOMPARE(s.toasts->texts.size(), 1);
        QCOMPARE(s.loadsOf(tab), before[tab] + 1);
    }

    void aSwipeWhileArmedRefreshesTabTwo() {
        ForumScreen s;
        s.start();
        QVERIFY(s.ready(0));
        QWidget* input = inputOf(s.page(0));
        const QPointF start(150, 200);
        mouse(input, QEvent::MouseButtonPress, start);
        mouse(input, QEvent::MouseMove, start + QPointF(0, 400));
        // Pulling to 400 arms the refresh, and moving back to 100 while still held keeps it armed.
        QVERIFY(s.tab->enableRefresh);
        mouse(input, QEvent::MouseMove, start + QPointF(0, 100));  // held, above −100 now
        QVERIFY(s.tab->enableRefresh);
        // The page is still held down when a sideways swipe moves the paging area: its first
        // report fires the refresh, with x between two pages.
        wheel(input, QPoint(-120, 0), QPoint(-40, 0));
        // The sideways wheel fires the armed refresh. It loads tab 2 and clears flag2, while tab 0
        // is not reloaded.
        QVERIFY(!s.tab->enableRefresh);
        QCOMPARE(s.page(2)->requestUrl().toString(), s.address(2));
        QTRY_COMPARE(s.loadsOf(2), 1);
        QVERIFY(!s.tab->flag2);  // a refresh is no first load
        QVERIFY(s.tab->flag1);
        mouse(input, QEvent::MouseButtonRelease, start + QPointF(0, 100));
        QTRY_COMPARE(s.page(0)->scrollView()->contentOffset(), QPointF(0, 0));
        // The pager settles on tab 1.
        QTRY_COMPARE(s.tab->slideView->contentOffset(), QPointF(375, 0));
        QCOMPARE(s.loadsOf(0), 1);
        QCOMPARE(s.toasts->texts, QStringList{kArmed});

        // So moving on toward tab 2 loads it again, as its first load.
        // Emptying the cache while tab 1's first load runs leaves neither page hanging.
        QVERIFY(s.ready(1) && s.ready(2));
        // With flag2 cleared, showing tab 2 sets it again and starts its second load.
        QVERIFY(s.showTab(2));
        QVERIFY(s.tab->flag2);
        QTRY_COMPARE(s.loadsOf(2), 2);
    }

    void aThreadLinkOpensOnePostViewer_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("分享") << 0;
        QTest::newRow("提问") << 1;
        QTest::newRow("宝典") << 2;
    }
    void aThreadLinkOpensOnePostViewer() {
        QFETCH(int, tab);
        ForumScreen s;
        s.start();
        if (tab) QVERIFY(s.showTab(tab));
        QVERIFY(s.ready(tab));
        const int loads = s.loadsOf(tab);
        // The link's address is taken from the page before the click, so the viewer's and the
        // forum's nsUrl can be checked against it.
        const QString link = s.clickThreadLink(tab);
        QVERIFY2(link.contains("mod=viewthread"), qPrintable(link));
        QTRY_VERIFY(s.postViewer());
        QCOMPARE(s.postViewer()->nsUrl, link);
        QCOMPARE(s.forum->nsUrl, link);
        QCOMPARE(s.nav->viewControllers().size(), 2);
        // The spy is set on the viewer's own view; the tab's page must keep its address and its
        // load count.
        QSignalSpy shown(s.postViewer()->webView.data(), &WebView::didFinishLoad);
        QVERIFY(shown.wait(15000));
        QCOMPARE(s.postViewer()->webView->url().toString(), link);
        // The tab keeps its page, and nothing else opened meanwhile.
        QCOMPARE(s.page(tab)->url().toString(), s.address(tab));
        QCOMPARE(s.loadsOf(tab), loads);
        QCOMPARE(s.nav->viewControllers().size(), 2);
    }

    void theNewThreadButtonOpensTheNewThreadPage() {
        ForumScreen s;
        s.start();
        QTest::mouseClick(s.tab->imageView, Qt::LeftButton);
        // Checked at once: the push follows the click with no wait.
        QVERIFY(s.postViewer());
        const QString address = SlideTabview::forumAddress(SlideTabview::kNewThreadPath);
        QCOMPARE(s.postViewer()->nsUrl, address);
        QSignalSpy shown(s.postViewer()->webView.data(), &WebView::didFinishLoad);
        QVERIFY(shown.wait(15000));
        QCOMPARE(s.postViewer()->webView->title(), QString("发表帖子"));
    }

    void theAvatarIsTheUsersPicture_data() {
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("the demo user's picture") << true;
        QTest::newRow("no picture: the forum's noavatar") << false;
    }
    void theAvatarIsTheUsersPicture() {
        QFETCH(bool, hasPicture);
        ForumScreen s;
        // The uid is stored before start() so that the avatar is fetched for it. With a picture,
        // the expected colour comes from the uid padded to 9 digits, e.g. 5 → "000000005"; without
        // one, it is grey 0x808080.
        const std::string uid =
            hasPicture ? std::to_string(*s.peers.accounts.uidOf(peers::AccountService::kDemoUser))
                       : std::string("77");
        platform::UserDefaults::standard().setObject("uid", QString::fromStdString(uid));
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(!s.tab->avatarView()->image().isNull(), 15000);
        const QColor expected =
            hasPicture ? peers::Forum::avatarColor(
                             QString::fromStdString(uid).rightJustified(9, '0').toStdString())
                       : QColor(0x80, 0x80, 0x80);
        const QColor got = s.tab->avatarView()->image().toImage().pixelColor(0, 0);
        // A channel may be off by up to 11.
        QVERIFY2(qAbs(got.red() - expected.red()) < 12 &&
                     qAbs(got.green() - expected.green()) < 12 &&
                     qAbs(got.blue() - expected.blue()) < 12,
                 qPrintable(got.name() + " " + expected.name()));
        const std::string middle = "middle";
        const auto requests = s.peers.forum.avatarRequests();
        QVERIFY(!requests.empty());
        // Every avatar request asks for the "middle" size.
        for (const std::string& path : requests) QVERIFY(path.find(middle) != std::string::npos);
    }

    void theAvatarOpensThePersonalCentre() {
        ForumScreen s;
        s.start();
        // The tap renames the tab bar and pushes PersonalCenter as a second screen.
        QTest::mouseClick(s.tab->avatarView(), Qt::LeftButton);
        QCOMPARE(s.tabs->title(), QString("Tessaly"));
        QCOMPARE(s.topScene(), QString("PersonalCenter"));
        QCOMPARE(s.nav->viewControllers().size(), 2);
    }

    void withoutAForumControllerNothingLeadsOn() {
        testsupport::AccountPeers peers;
        platform::Window window;
        window.makeKeyAndVisible();
        QWidget host;
        // Built with no controller above it, the view still loads tab 0. showPost and
        // clickCategory then have nothing to push to.
        auto* t = new SlideTabview(QRectF(0, 0, 375, 618), 3, &host);
        QVERIFY(!t->getViewController());
        QSignalSpy done(t->webViewShare.data(), &WebView::didFinishLoad);
        QVERIFY(done.wait(15000));
        t->showPost();
        t->clickCategory();
        // A thread link is still not loaded in the page.
        QVERIFY(!t->webView_shouldStartLoadWithRequest_navigationType(
            t->webViewShare,
            QUrl(SlideTabview::forumAddress("/forum/forum.php?mod=viewthread&tid=361")),
            platform::WebViewNavigationType::LinkClicked));
        QVERIFY(t->webView_shouldStartLoadWithRequest_navigationType(
            t->webViewShare, QUrl(ForumScreen::address(1)),
            platform::WebViewNavigationType::LinkClicked));
    }
};

TALVOR_WEB_TEST_MAIN(TestForumViewController)
#include "tst_forumviewcontroller.moc"
