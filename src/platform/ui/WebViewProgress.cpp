/*
 * Tracks one web view's load and shows it as a bar. WebViewProgress stands in the view's delegate
 * place and passes each call on to the proxy delegate. The first view seen in a call also gets its
 * loadProgress signal followed. Percent steps become fractions from 0 to 0.99 that only rise
 * within a load, and a finish or failure reports 1 once. WebViewProgressView draws such a fraction
 * as a filled share of its width, animates growth and fades out after completion.
 */
#include "platform/ui/WebViewProgress.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace platform {

WebViewProgress::WebViewProgress(QObject* parent) : QObject(parent) {}

void WebViewProgress::setWebViewProxyDelegate(WebViewDelegate* delegate) {
    m_proxy = delegate;
    m_proxyObject = dynamic_cast<QObject*>(delegate);
    m_proxyIsObject = m_proxyObject != nullptr;
}

// The flag records that a QObject was given, so once the QPointer clears, this returns null
// instead of the raw pointer to a deleted delegate.
WebViewDelegate* WebViewProgress::webViewProxyDelegate() const {
    if (m_proxyIsObject && !m_proxyObject) return nullptr;
    return m_proxy;
}

void WebViewProgress::setProgressDelegate(WebViewProgressDelegate* delegate) {
    m_progressDelegate = delegate;
    m_progressObject = dynamic_cast<QObject*>(delegate);
    m_progressIsObject = m_progressObject != nullptr;
}

WebViewProgressDelegate* WebViewProgress::progressDelegate() const {
    if (m_progressIsObject && !m_progressObject) return nullptr;
    return m_progressDelegate;
}

// The delegate calls carry the web view; the first one tells which view's progress to follow.
void WebViewProgress::watch(WebView* webView) {
    // A null or unchanged view does nothing; a new view replaces the old one, whose connections to
    // this object are cut so its progress no longer arrives.
    if (!webView || m_watched == webView) return;
    if (m_watched) disconnect(m_watched, nullptr, this, nullptr);
    m_watched = webView;
    connect(webView, &WebView::loadProgress, this, &WebViewProgress::engineProgress);
}

bool WebViewProgress::webView_shouldStartLoadWithRequest_navigationType(
    WebView* webView, const QUrl& url, WebViewNavigationType type) {
    watch(webView);
    if (auto* d = webViewProxyDelegate())
        return d->webView_shouldStartLoadWithRequest_navigationType(webView, url, type);
    return true;
}

void WebViewProgress::webViewDidStartLoad(WebView* webView) {
    watch(webView);
    m_loading = true;
    m_progress = 0;
    report(0);
    if (auto* d = webViewProxyDelegate()) d->webViewDidStartLoad(webView);
}

void WebViewProgress::webViewDidFinishLoad(WebView* webView) {
    complete();
    if (auto* d = webViewProxyDelegate()) d->webViewDidFinishLoad(webView);
}

void WebViewProgress::webView_didFailLoadWithError(WebView* webView, const QString& error) {
    complete();
    if (auto* d = webViewProxyDelegate()) d->webView_didFailLoadWithError(webView, error);
}

void WebViewProgress::engineProgress(int percent) {
    // The engine's 100 may come before its load-finished; completion is reported once, there.
    if (!m_loading || percent >= 100) return;
    // For example, 42 becomes 0.42 and is reported only if above the last fraction; -5 becomes 0,
    // which never beats the reset value of a fresh load.
    const float p = std::clamp(percent, 0, 99) / 100.0f;
    if (p > m_progress) report(p);
}

void WebViewProgress::complete() {
    // Only a started load completes, so a second finish or a failure after a finish reports
    // nothing more.
    if (!m_loading) return;
    m_loading = false;
    report(1);
}

void WebViewProgress::report(float progress) {
    m_progress = progress;
    if (auto* d = progressDelegate()) d->webViewProgress_updateProgress(this, progress);
}

namespace {
constexpr int kGrowMs = 270;
constexpr int kFadeDelayMs = 100;
constexpr int kFadeMs = 270;
}  // namespace

WebViewProgressView::WebViewProgressView(const QRect& frame, QWidget* parent)
    : QWidget(parent), m_color(22, 126, 251) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(kGrowMs);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    if (parent) {
        // QRect::bottom() is top + height - 1: with a parent 600 high and a frame at y 597 of
        // height 3, bottom is 599 and the margin is 0, flush with the edge.
        m_bottomMargin = parent->height() - frame.bottom() - 1;
        m_widthSlack = parent->width() - frame.width();
        parent->installEventFilter(this);
    }
    show();
}

void WebViewProgressView::setBarColor(const QColor& c) {
    m_color = c;
    update();
}

void WebViewProgressView::setProgress(float progress, bool animated) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    // Only growth is animated; a drop, such as a new load starting at 0, shows at once.
    const bool growing = progress > m_progress;
    m_progress = progress;
    m_grow->stop();
    m_fade->stop();
    m_opacity = 1;
    if (animated && growing) {
        m_grow->setStartValue(m_shown);
        m_grow->setEndValue(double(progress));
        m_grow->start();
    } else {
        m_shown = progress;
    }
    // A complete load leaves no bar behind: it fades once the fill has reached the end.
    if (progress >= 1.0f)
        QTimer::singleShot((animated ? kGrowMs : 0) + kFadeDelayMs, this, [this] {
            if (m_progress >= 1.0f && m_fade->state() != QAbstractAnimation::Running)
                m_fade->start();
        });
    update();
}

void WebViewProgressView::paintEvent(QPaintEvent*) {
    // A faded or empty bar paints nothing.
    if (m_opacity <= 0 || m_shown <= 0) return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.fillRect(QRectF(0, 0, width() * m_shown, height()), m_color);
}

bool WebViewProgressView::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        const QWidget* p = parentWidget();
        // With a 400-wide parent and a 400-wide bar the slack is 0, so the bar keeps spanning the
        // full width as the parent resizes.
        setGeometry(x(), p->height() - m_bottomMargin - height(), p->width() - m_widthSlack,
                    height());
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace platform
