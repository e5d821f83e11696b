/*
 * Builds and runs the forum's tabbed view: a header with three tab buttons, a sliding 2-point
 * indicator and an avatar, over a horizontal pager holding three web pages, plus a floating
 * new-thread button. The constructor derives every frame from rootFrame, statusBarHeight and
 * topBarWidth, and relayout recomputes the same frames after a resize. scrollViewDidScroll serves
 * the pager and each page's inner scroll view alike. The pager's horizontal offset moves the
 * indicator and loads the second and third pages lazily, while a vertical pull arms a refresh and
 * then fires it. Leaving this view always goes through the ForumViewController found up the
 * responder chain.
 */
#include "forum/SlideTabview.h"

#include <QGraphicsDropShadowEffect>
#include <algorithm>
#include <cmath>
#include <optional>

#include "account/AccountClient.h"
#include "account/GetAvatar.h"
#include "account/LoginStore.h"
#include "app/UIToast.h"
#include "forum/ForumViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/WebScrollView.h"
#include "platform/ui/Window.h"

namespace forum {

namespace {

// Rounds the edges rather than the origin and size, so adjacent frames meet exactly. For example,
// left 0.4 and width 10.2 give a right edge of 10.6, so left 0 and width 11.
QRect pixelRect(const QRectF& f) {
    const int left = int(std::lround(f.left())), top = int(std::lround(f.top()));
    return QRect(left, top, int(std::lround(f.right())) - left, int(std::lround(f.bottom())) - top);
}

// The Window palette colour is painted only with auto-fill turned on, which is why both are set.
void fill(QWidget* w, const QColor& c) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

}  // namespace

// The path is appended as it stands, so it carries its own leading slash.
QString SlideTabview::forumAddress(const char* path) {
    return account::forumServerRoot() + QString::fromLatin1(path);
}

SlideTabview::SlideTabview(const QRectF& frame, qint64 count, QWidget* parent) : QWidget(parent) {
    setGeometry(pixelRect(frame));
    statusBarHeight = float(platform::Window::currentStatusBarHeight());
    rootFrame = frame;
    topBarWidth = tabWidth(frame, count);
    tabCount = count;

    // This order is required. The frame helpers read statusBarHeight, rootFrame and topBarWidth,
    // which are set just above, and initTopButton and initTopBarView parent their widgets to the
    // topRootView made first.
    initTopRootView();
    initTopButton();
    initTopBarView();
    initSlideView();

    // The floating new-thread button, 16 points in from the right and the bottom.
    imageView = new platform::ImageView(this);
    imageView->setObjectName(QStringLiteral("newThreadButton"));
    // On a 375×600 root frame this gives (319, 544, 40, 40).
    imageView->setGeometry(pixelRect(newThreadFrame()));
    imageView->setBackgroundColor(platform::colors::blue());
    imageView->setCornerRadius(20);
    imageView->setBorder(platform::colors::blue(), 1);
    imageView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    imageView->setImageNamed(QStringLiteral(":/images/ic_add_white_36pt.svg"));
    imageView->setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(imageView);
    shadow->setColor(platform::colors::rgb(0.5, 0.5, 0.5, 0.5));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(2 * 2);  // a layer's shadow radius is about half a blur's
    imageView->setGraphicsEffect(shadow);
    (new platform::TapGestureRecognizer([this] { showPost(); }))->addToView(imageView);
    imageView->raise();

    flag1 = false;
    flag2 = false;
    enableRefresh = false;
    toast = new app::UIToast(this);
}

SlideTabview::~SlideTabview() {
    // Nothing reports to a view that is going.
    if (slideView) slideView->setDelegate(nullptr);
    for (platform::WebView* web :
         {webViewShare.data(), webViewQuestion.data(), webViewCanon.data()})
        if (web) {
            web->setDelegate(nullptr);
            web->scrollView()->setDelegate(nullptr);
        }
}

void SlideTabview::initTopRootView() {
    topRootView = new QWidget(this);
    topRootView->setObjectName(QStringLiteral("topRootView"));
    topRootView->setGeometry(pixelRect(headerFrame()));
    fill(topRootView, platform::colors::blue());
}

void SlideTabview::initTopButton() {
    const char* titles[3] = {"分享", "提问", "宝典"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new platform::Button(topRootView);
        b->setObjectName(QStringLiteral("tabButton%1").arg(i));
        b->setGeometry(pixelRect(tabButtonFrame(i)));
        // tabButton reads this tag to choose the page to scroll to.
        b->setProperty("tag", i);
        b->setTitle(QString::fromUtf8(titles[i]), platform::ControlState::Normal);
        // A custom-type button's own title colour.
        b->setTitleColor(platform::colors::white(), platform::ControlState::Normal);
        // A touch up inside, or Space on the focused button: both end in clicked.
        connect(b, &platform::Button::clicked, this, [this, b] { tabButton(b); });
        // The button is kept so that relayout and tabButtonAt can reach it later.
        m_tabs[i] = b;
    }

    m_avatar = new platform::ImageView(topRootView);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setGeometry(pixelRect(avatarFrame()));
    m_avatar->setCornerRadius(18);
    m_avatar->setBorder(platform::colors::white(), 1);
    m_avatar->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    m_avatar->setCursor(Qt::PointingHandCursor);
    (new platform::TapGestureRecognizer([this] { clickCategory(); }))->addToView(m_avatar);

    // The avatar loader blocks on the network: it runs on a thread of its own and the
    // picture is set here when it arrives.
    const QString stored = account::store::uid();
    // A null stored uid becomes nullopt, while an empty but non-null one is passed as a value.
    const std::optional<QString> uid = stored.isNull() ? std::nullopt : std::optional(stored);
    // The thread captures only copies and a QPointer. If the avatar is destroyed before the image
    // arrives, the main-thread callback drops the image.
    QPointer<platform::ImageView> target = m_avatar;
    platform::detachNewThread([uid, target] {
        const QImage image = account::GetAvatar().getImageWithUID(uid, QStringLiteral("middle"));
        platform::performOnMainThread([image, target] {
            if (target && !image.isNull()) target->setImage(QPixmap::fromImage(image));
        });
    });
}

void SlideTabview::initTopBarView() {
    topBarView = new QWidget(topRootView);
    topBarView->setObjectName(QStringLiteral("topBarView"));
    fill(topBarView, platform::colors::white());
    // The indicator occupies the last 2 points of the 44-point tab row and starts under the first
    // tab.
    setTopBarFrame(QRectF(0, statusBarHeight + 44 - 2, double(topBarWidth), 2));
}

void SlideTabview::initSlideView() {
    const QRectF area = pagingFrame();
    const double w = area.width(), h = area.height();
    slideView = new platform::PagingScrollView(this);
    slideView->setObjectName(QStringLiteral("slideView"));
    slideView->setGeometry(pixelRect(area));
    slideView->setBackgroundColor(platform::colors::white());
    // The content is tabCount pages wide. ForumViewController passes 3, so a 375 width gives 1125.
    slideView->setContentSize(QSizeF(double(tabCount) * w, h));
    slideView->setPagingEnabled(true);
    slideView->setShowsHorizontalScrollIndicator(false);
    slideView->setDelegate(this);

    // Exactly three pages are made whatever tabCount is. tabCount only sizes the content and the
    // indicator's range.
    QPointer<platform::WebView>* pages[3] = {&webViewShare, &webViewQuestion, &webViewCanon};
    const char* names[3] = {"webViewShare", "webViewQuestion", "webViewCanon"};
    for (int i = 0; i < 3; ++i) {
        auto* web = new platform::WebView(slideView->contentView());
        web->setObjectName(QString::fromLatin1(names[i]));
        web->setGeometry(pixelRect(QRectF(i * w, 0, w, h)));
        web->setDelegate(this);
        web->scrollView()->setDelegate(this);
        *pages[i] = web;
    }
    // Only the first section loads here. The other two load when scrollViewDidScroll first sees
    // the pager between pages.
    webViewShare->loadRequest(QUrl(forumAddress(kSharePath)));
}

qint64 SlideTabview::tabWidth(const QRectF& frame, qint64 count) {
    // 44 points are kept for the avatar column. A 375-wide frame with 3 tabs gives (375−44)/3 =
    // 110.33, truncated to 110, and a count of zero or less gives 0.
    return count > 0 ? qint64((frame.width() - 44) / double(count)) : 0;
}

QRectF SlideTabview::headerFrame() const {
    return QRectF(0, 0, rootFrame.width(), statusBarHeight + 44);
}

QRectF SlideTabview::tabButtonFrame(int i) const {
    const double t = double(topBarWidth);
    return QRectF(i * t, statusBarHeight, t, 44);
}

QRectF SlideTabview::avatarFrame() const {
    // With a topBarWidth of 110, the avatar starts at x 334, 4 points past the last tab.
    return QRectF(3 * double(topBarWidth) + 4, statusBarHeight + 4, 36, 36);
}

QRectF SlideTabview::pagingFrame() const {
    // W and H in single precision, as the layout gives them.
    const float w = float(rootFrame.width());
    // The pager fills what the header leaves. With a 20-point status bar, 600 − 44 − 20 = 536.
    const float h = float(rootFrame.height()) - 44 - statusBarHeight;
    return QRectF(0, statusBarHeight + 44, w, h);
}

QRectF SlideTabview::newThreadFrame() const {
    return QRectF(rootFrame.width() - 56, rootFrame.height() - 56, 40, 40);
}

void SlideTabview::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The resize event from construction matches rootFrame and returns here, so only a real change
    // lays the view out again.
    if (QSizeF(size()) == rootFrame.size()) return;
    relayout(QRectF(geometry()));
}

void SlideTabview::relayout(const QRectF& frame) {
    // The page on show stays on show; the offsets the resize passes through are no scroll of
    // the user's, so they load nothing and move nothing.
    const double oldWidth = rootFrame.width();
    // The page is the offset divided by the old width, rounded and clamped to the tab range. For
    // example, offset 760 on width 375 gives 2.03, which is page 2.
    const qint64 page =
        slideView && oldWidth > 0
            ? std::clamp<qint64>(std::llround(slideView->contentOffset().x() / oldWidth), 0,
                                 std::max<qint64>(tabCount - 1, 0))
            : 0;
    m_relayingOut = true;
    rootFrame = frame;
    topBarWidth = tabWidth(frame, tabCount);
    if (topRootView) topRootView->setGeometry(pixelRect(headerFrame()));
    for (int i = 0; i < 3; ++i)
        if (m_tabs[i]) m_tabs[i]->setGeometry(pixelRect(tabButtonFrame(i)));
    if (m_avatar) m_avatar->setGeometry(pixelRect(avatarFrame()));
    setTopBarFrame(
        QRectF(double(page * topBarWidth), statusBarHeight + 44 - 2, double(topBarWidth), 2));
    if (slideView) {
        const QRectF area = pagingFrame();
        const double w = area.width(), h = area.height();
        slideView->setGeometry(pixelRect(area));
        slideView->setContentSize(QSizeF(double(tabCount) * w, h));
        int i = 0;
        for (platform::WebView* web :
             {webViewShare.data(), webViewQuestion.data(), webViewCanon.data()}) {
            if (web) web->setGeometry(pixelRect(QRectF(i * w, 0, w, h)));
            ++i;
        }
        // The offset is set without animation, so the view lands at once on the same page at the
        // new width.
        slideView->setContentOffset(QPointF(double(page) * w, 0), false);
    }
    if (imageView) imageView->setGeometry(pixelRect(newThreadFrame()));
    // This must be cleared at the end, or every later scroll would be ignored.
    m_relayingOut = false;
}

platform::Button* SlideTabview::tabButtonAt(int tag) const {
    // An out-of-range tag or a destroyed button both give null.
    return tag >= 0 && tag < 3 ? m_tabs[tag].data() : nullptr;
}

void SlideTabview::setTopBarFrame(const QRectF& frame) {
    m_topBarFrame = frame;
    if (topBarView) topBarView->setGeometry(pixelRect(frame));
}

void SlideTabview::tabButton(platform::Button* sender) {
    if (!sender || !slideView) return;
    const int tag = sender->property("tag").toInt();
    // For example, tag 2 on a 375-wide frame targets offset x 750.
    slideView->setContentOffset(QPointF(tag * rootFrame.width(), 0), true);
}

void SlideTabview::clickCategory() {
    ForumViewController* vc = getViewController();
    if (!vc) return;
    if (auto* parent = vc->parentViewController()) parent->setTitle(QStringLiteral("Tessaly"));
    vc->performSegue(QStringLiteral("PersonalCenter"), vc);
}

void SlideTabview::showPost() {
    ForumViewController* vc = getViewController();
    if (!vc) return;
    // Set before the segue because ForumViewController::prepareForSegue copies nsUrl to the post
    // viewer.
    vc->nsUrl = forumAddress(kNewThreadPath);
    vc->performSegue(QStringLiteral("ViewPosts"), vc);
}

bool SlideTabview::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView*, const QUrl& url, platform::WebViewNavigationType) {
    const QString address = url.toString(QUrl::FullyEncoded);
    // Other addresses load in place. A thread link is cancelled even when no forum controller is
    // found.
    if (!address.contains(QLatin1String("mod=viewthread"))) return true;
    if (ForumViewController* vc = getViewController()) {
        vc->nsUrl = address;
        vc->performSegue(QStringLiteral("ViewPosts"), vc);
    }
    return false;
}

ForumViewController* SlideTabview::getViewController() const {
    return platform::findNextResponder<ForumViewController>(const_cast<SlideTabview*>(this));
}

void SlideTabview::scrollViewDidScroll(platform::ScrollView* scrollView) {
    if (!slideView || !scrollView || m_relayingOut) return;
    const float x = float(slideView->contentOffset().x());
    const float w = float(rootFrame.width());
    // y comes from whichever scroll view reported, either the pager itself or one page's inner
    // scroll view.
    const float y = float(scrollView->contentOffset().y());

    if (imageView) {
        // The button shows only at x 0. Any positive offset hides it, and a negative bounce offset
        // leaves it as it was.
        if (x == 0)
            imageView->show();
        else if (x > 0)
            imageView->hide();
    }

    if (scrollView == slideView) {
        // The indicator moves in proportion to the pager. For example, x 375 on a 375 width with a
        // topBarWidth of 110 puts it at 110, and offsets outside the page range leave it where it
        // was.
        if (x >= 0 && x <= w * float(tabCount - 1)) {
            QRectF f = m_topBarFrame;
            f.moveLeft(double(x / w * float(topBarWidth)));
            setTopBarFrame(f);
        }
        // Each lazy load fires the first time the offset lies strictly inside its span. flag1 and
        // flag2 are not cleared again, so each section is requested this way only once.
        if (0 < x && x < w && !flag1) {
            webViewQuestion->loadRequest(QUrl(forumAddress(kQuestionPath)));
            flag1 = true;
        }
        if (w < x && x < 2 * w && !flag2) {
            webViewCanon->loadRequest(QUrl(forumAddress(kCanonPath)));
            flag2 = true;
        }
    }

    // A pull below −100 arms the refresh and shows the toast once. enableRefresh blocks repeats
    // until the refresh fires.
    if (y < kRefreshPull && !enableRefresh) {
        enableRefresh = true;
        toast->showToast(QStringLiteral("松开刷新"), kRefreshToastSeconds);
    }

    // The refresh fires when an armed pull comes back to y 0. x picks the page: 0 is the first,
    // exactly w the second, and any other offset the third.
    if (y == 0 && enableRefresh) {
        platform::WebDataStore::removeAllCachedResponses();
        if (x == 0) {
            webViewShare->reload();
        } else {
            const bool question = x == w;
            platform::WebView* page = question ? webViewQuestion : webViewCanon;
            // A page not yet loaded has an empty request URL, so it loads its section address
            // instead of reloading.
            if (!page->requestUrl().toString(QUrl::FullyEncoded).isEmpty())
                page->reload();
            else
                page->loadRequest(QUrl(forumAddress(question ? kQuestionPath : kCanonPath)));
        }
        enableRefresh = false;
    }
}

}  // namespace forum
