#include "platform/ui/Window.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTime>
#include <QTimer>

#include "platform/ui/FocusChain.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
QPointer<Window> gKeyWindow;

class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        t->start(30000);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, QTime::currentTime().toString("HH:mm"));
    }
};
}  // namespace

Device* Device::current() {
    static Device d;
    return &d;
}

void Device::setOrientation(DeviceOrientation o) {
    m_orientation = o;
    if (m_generating > 0) emit orientationDidChange();
}

Application* Application::shared() {
    static Application a;
    return &a;
}

Window::Window(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Talvor"));
    resize(kWidth, kHeight);
    m_rootView = new QWidget(this);
    m_rootView->setObjectName(QStringLiteral("rootView"));
    m_rootView->installEventFilter(this);
    m_statusBar = new StatusBar(this);
    m_statusBar->raise();
    if (!gKeyWindow) gKeyWindow = this;
}

Window::~Window() {
    if (m_root) {
        delete m_root;
    }
}

Window* Window::keyWindow() {
    return gKeyWindow;
}

void Window::makeKeyAndVisible() {
    gKeyWindow = this;
    show();
}

void Window::setRootViewController(ViewController* vc) {
    m_root = vc;
    QWidget* v = vc->view();
    v->setParent(m_rootView);
    v->setGeometry(m_rootView->rect());
    v->show();
    v->lower();
    vc->setAppearing(true, false);
    vc->setAppeared();
}

ViewController* Window::rootViewController() const {
    return m_root;
}

void Window::setStatusBarHidden(bool hidden) {
    if (m_statusBarHidden == hidden) return;
    m_statusBarHidden = hidden;
    m_statusBar->setVisible(!hidden);
    emit statusBarHiddenChanged(hidden);
}

QRectF Window::mainScreenBounds() {
    if (auto* w = keyWindow()) return QRectF(0, 0, w->width(), w->height());
    return QRectF(0, 0, kWidth, kHeight);
}

void Window::setLandscape(bool landscape) {
    if (landscape == isLandscape()) return;
    resize(landscape ? QSize(kHeight, kWidth) : QSize(kWidth, kHeight));
}

QRectF Window::landscapeBounds() {
    QSizeF s = mainScreenBounds().size();
    if (s.height() > s.width()) s.transpose();
    return QRectF(QPointF(0, 0), s);
}

void Window::resizeEvent(QResizeEvent*) {
    m_rootView->setGeometry(rect());
    m_statusBar->setGeometry(0, 0, width(), kStatusBarHeight);
    if (m_root && m_root->isViewLoaded()) m_root->view()->setGeometry(m_rootView->rect());
    auto* device = Device::current();
    const bool landscape = width() > height();
    const auto o = device->orientation();
    const bool wasLandscape =
        o == DeviceOrientation::LandscapeLeft || o == DeviceOrientation::LandscapeRight;
    if (landscape != wasLandscape)
        device->setOrientation(landscape ? DeviceOrientation::LandscapeLeft
                                         : DeviceOrientation::Portrait);
}

bool Window::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Application::shared()->postDidBecomeActive();
    return QWidget::event(e);
}

bool Window::eventFilter(QObject* o, QEvent* e) {
    if (o == m_rootView && e->type() == QEvent::Resize && m_root && m_root->isViewLoaded())
        m_root->view()->setGeometry(m_rootView->rect());
    return QWidget::eventFilter(o, e);
}

bool Window::focusNextPrevChild(bool next) {
    // Tab passes over what the window does not show: pages scrolled away stay in the chain.
    QWidget* to = nextTabStop(this, focusWidget(), next);
    if (!to) return false;
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace platform
