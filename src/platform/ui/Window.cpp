#include "platform/ui/Window.h"

#include <QEvent>
#include <QShortcut>

#include "platform/ui/FocusChain.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
QPointer<Window> gKeyWindow;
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
    setMinimumSize(kMinimumSize);
    resize(kWidth, kHeight);
    m_rootView = new QWidget(this);
    m_rootView->setObjectName(QStringLiteral("rootView"));
    m_rootView->setGeometry(0, 0, kWidth, kHeight);
    if (!gKeyWindow) gKeyWindow = this;
    // The desktop's quit key closes the window, as its close button does: the one way out,
    // which ends the event loop once the last window has gone. Ctrl+Q where the platform
    // names none (offscreen).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty()) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    auto* quit = new QShortcut(this);
    quit->setKeys(quitKeys);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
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
    vc->setFrame(m_rootView->rect());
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
    emit statusBarHiddenChanged(hidden);
}

int Window::currentStatusBarHeight() {
    if (auto* w = keyWindow()) return w->statusBarHeight();
    return s_statusBarHeight;
}

QRectF Window::mainScreenBounds() {
    if (auto* w = keyWindow()) return QRectF(0, 0, w->width(), w->height());
    return QRectF(0, 0, kWidth, kHeight);
}

void Window::setLandscape(bool landscape) {
    if (landscape == m_turnedToLandscape) return;
    m_turnedToLandscape = landscape;
    if (landscape) {
        m_sizeBeforeLandscape = size();
        m_minimumBeforeLandscape = minimumSize();
        // While it is on its side the user may give the window either shape.
        setMinimumSize(m_minimumBeforeLandscape.boundedTo(m_minimumBeforeLandscape.transposed()));
        // A window the user keeps landscape, maximised or full-screen is already as they
        // want it to be.
        if (!isLandscape() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            resize(m_sizeBeforeLandscape.transposed());
        return;
    }
    // The remembered size first, so that putting the minimum back cannot resize the window.
    resize(m_sizeBeforeLandscape);
    setMinimumSize(m_minimumBeforeLandscape);
}

QRectF Window::landscapeBounds() {
    QSizeF s = mainScreenBounds().size();
    if (s.height() > s.width()) s.transpose();
    return QRectF(QPointF(0, 0), s);
}

void Window::layOutScreens() {
    // The root screen and every screen presented over any of its screens take the whole
    // window. The one place a resize reaches the screens: each lays out its children.
    if (m_root && m_root->isViewLoaded()) m_root->setFrame(m_rootView->rect());
    for (ViewController* vc : ViewController::presentedScreens(this))
        if (vc->view()->parentWidget() == m_rootView) vc->setFrame(m_rootView->rect());
}

void Window::resizeEvent(QResizeEvent*) {
    m_rootView->setGeometry(rect());
    layOutScreens();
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

bool Window::focusNextPrevChild(bool next) {
    // Tab passes over what the window does not show: pages scrolled away stay in the chain.
    QWidget* to = nextTabStop(this, focusWidget(), next);
    if (!to) return false;
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace platform
