#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "platform/ui/Controls.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

namespace app {
class UIToast;
}

namespace forum {

class ForumViewController;

// The forum page's view: a blue header with three tab buttons, the 2-point indicator and the
// user's round avatar, over a paging area with the three sections' pages side by side, and
// a round button for a new thread. Thread links, the avatar and that button lead on through
// the forum controller above it; pulling a page down past 100 points arms a refresh.
class SlideTabview : public QWidget,
                     public platform::ScrollViewDelegate,
                     public platform::WebViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kSharePath = "/forum/forum.php?mod=forumdisplay&fid=36&mobile=2";
    static constexpr const char* kQuestionPath = "/forum/forum.php?mod=forumdisplay&fid=2&mobile=2";
    static constexpr const char* kCanonPath = "/forum/group.php?mod=my";
    static constexpr const char* kNewThreadPath =
        "/forum/forum.php?mod=post&action=newthread&fid=36&mobile=2";
    // The pull that arms a refresh, and its toast.
    static constexpr float kRefreshPull = -100;
    static constexpr float kRefreshToastSeconds = 1.5f;

    // initWithFrame:withCount:
    SlideTabview(const QRectF& frame, qint64 count, QWidget* parent = nullptr);
    ~SlideTabview() override;

    void tabButton(platform::Button* sender);
    void clickCategory();
    void showPost();
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;
    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView* webView, const QUrl& url,
        platform::WebViewNavigationType navigationType) override;
    // The forum controller that shows this view, found up the responder chain.
    ForumViewController* getViewController() const;

    // The forum host with `path`.
    static QString forumAddress(const char* path);

    QRectF rootFrame;
    qint64 tabCount = 0;
    float statusBarHeight = 0;
    QPointer<QWidget> topRootView;
    QPointer<QWidget> topBarView;
    qint64 topBarWidth = 0;
    QPointer<platform::PagingScrollView> slideView;
    QPointer<platform::WebView> webViewShare;
    QPointer<platform::WebView> webViewQuestion;
    QPointer<platform::WebView> webViewCanon;
    bool flag1 = false;
    bool flag2 = false;
    bool enableRefresh = false;
    app::UIToast* toast = nullptr;
    QPointer<platform::ImageView> imageView;

    // What the header holds besides: the tab buttons and the avatar.
    platform::Button* tabButtonAt(int tag) const;
    platform::ImageView* avatarView() const { return m_avatar; }
    // The indicator's frame in points (the widget itself sits on whole pixels).
    QRectF topBarFrame() const { return m_topBarFrame; }

protected:
    // A window that changes its size gives the view a new frame: everything is laid out again
    // from it as at creation (`rootFrame` becomes that frame), on the page that was showing.
    void resizeEvent(QResizeEvent* e) override;

private:
    static qint64 tabWidth(const QRectF& frame, qint64 count);
    QRectF headerFrame() const;
    QRectF tabButtonFrame(int i) const;
    QRectF avatarFrame() const;
    QRectF pagingFrame() const;
    QRectF newThreadFrame() const;
    void relayout(const QRectF& frame);
    void initTopRootView();
    void initTopButton();
    void initTopBarView();
    void initSlideView();
    void setTopBarFrame(const QRectF& frame);

    QPointer<platform::Button> m_tabs[3];
    QPointer<platform::ImageView> m_avatar;
    QRectF m_topBarFrame;
    bool m_relayingOut = false;
};

}  // namespace forum
