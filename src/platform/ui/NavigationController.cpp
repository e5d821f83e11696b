#include "platform/ui/NavigationController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// Alt with an arrow climbs to the window (Alt+Left goes back) instead of moving the focus on,
// as a push button would take it.
class AltArrowsClimb : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !isAltArrow(static_cast<QKeyEvent*>(e))) return false;
        e->ignore();
        return true;
    }
};

// A push button outside a dialog takes only Space; the bar's buttons take Return and Enter
// as the app's own buttons do.
void takeKeys(QPushButton* b, QObject* climb) {
    b->setAutoDefault(true);
    b->installEventFilter(climb);
}
}  // namespace

NavigationBar::NavigationBar(NavigationController* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner) {
    watchFocusRings();
    // Titles come from web pages: plain text, never markup, elided where too wide.
    m_title = new Label(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFontSize(17, true);
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFlat(true);
    m_back->setFocusPolicy(Qt::TabFocus);
    m_keys = new AltArrowsClimb(this);
    takeKeys(m_back, m_keys);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QPushButton::clicked, this, [this] { tapBackButton(); });
}

void NavigationBar::setBarTintColor(const QColor& c) {
    m_barTint = c;
    update();
}
void NavigationBar::setTintColor(const QColor& c) {
    m_tint = c;
    refresh();
}
void NavigationBar::setTitleTextColor(const QColor& c) {
    m_titleColor = c;
    refresh();
}

QString NavigationBar::titleText() const {
    return m_title->shownText();
}
QRect NavigationBar::titleGeometry() const {
    return m_title->geometry();
}
QString NavigationBar::backButtonTitle() const {
    return isBackButtonVisible() ? m_back->text().mid(2) : QString();
}
bool NavigationBar::isBackButtonVisible() const {
    return !m_back->isHidden();
}
void NavigationBar::tapBackButton() {
    if (!m_back->isHidden()) m_owner->popViewControllerAnimated(true);
}

QPushButton* NavigationBar::makeButton(const BarButtonItem& item, QPushButton* reusing) {
    // A button that stays in its place is set up again rather than made anew: one that has
    // the focus keeps it when the screen changes its item (a title after each page load).
    auto* b = reusing;
    if (!b) {
        b = new QPushButton(this);
        b->setFlat(true);
        b->setFocusPolicy(Qt::TabFocus);
        takeKeys(b, m_keys);
    }
    disconnect(b, &QPushButton::clicked, this, nullptr);
    if (!item.imageName.isEmpty()) {
        b->setIcon(QIcon(item.imageName));
        b->setIconSize(QSize(28, 28));
        b->setText(QString());
        b->setAccessibleName(item.title);
        b->setToolTip(item.title);
    } else {
        b->setIcon(QIcon());
        b->setText(item.title);
        b->setAccessibleName(QString());
        b->setToolTip(QString());
    }
    const QString sheet =
        QStringLiteral(
            "QPushButton{color:%1;border:none;font-size:16px;}"
            "QPushButton[focusRing=\"true\"]{border:2px solid %1;border-radius:4px;}")
            .arg(m_tint.name());
    if (b->styleSheet() != sheet) b->setStyleSheet(sheet);
    auto action = item.action;
    connect(b, &QPushButton::clicked, this, [action] {
        if (action) action();
    });
    b->show();
    return b;
}

void NavigationBar::refresh() {
    const QList<QPointer<QPushButton>> oldLeft(m_leftButtons.begin(), m_leftButtons.end());
    const QList<QPointer<QPushButton>> oldRight(m_rightButtons.begin(), m_rightButtons.end());
    m_leftButtons.clear();
    m_rightButtons.clear();
    m_title->setTextColor(m_titleColor);
    // The ring is there, clear, when the button has no focus: the text keeps its place and
    // sits inside the ring when it shows.
    const QString backSheet =
        QStringLiteral(
            "QPushButton{color:%1;border:2px solid transparent;border-radius:4px;"
            "padding:0 4px;font-size:16px;text-align:left;}"
            "QPushButton[focusRing=\"true\"]{border-color:%1;}")
            .arg(m_tint.name());
    if (m_back->styleSheet() != backSheet) m_back->setStyleSheet(backSheet);
    ViewController* top = m_owner->topViewController();
    m_title->setText(top ? top->navigationItem()->title() : QString());
    const auto stack = m_owner->viewControllers();
    bool showBack = stack.size() > 1 && top && !top->navigationItem()->hidesBackButton();
    m_leftOffsets.clear();
    m_rightOffsets.clear();
    if (top) {
        int shift = 0;
        for (const auto& item : top->navigationItem()->leftBarButtonItems()) {
            if (item.fixedSpace) {
                shift += item.width;
                continue;
            }
            m_leftButtons << makeButton(item, oldLeft.value(m_leftButtons.size()));
            m_leftOffsets << shift;
            shift = 0;
        }
        shift = 0;
        for (const auto& item : top->navigationItem()->rightBarButtonItems()) {
            if (item.fixedSpace) {
                shift += item.width;
                continue;
            }
            m_rightButtons << makeButton(item, oldRight.value(m_rightButtons.size()));
            m_rightOffsets << shift;
            shift = 0;
        }
    }
    for (const auto& list : {oldLeft, oldRight})
        for (const QPointer<QPushButton>& b : list)
            if (b && !m_leftButtons.contains(b.data()) && !m_rightButtons.contains(b.data()))
                delete b.data();
    if (!m_leftButtons.isEmpty()) showBack = false;
    m_back->setVisible(showBack);
    if (showBack) m_back->setText(QStringLiteral("‹ ") + m_owner->backTitleFor(top));
    resizeEvent(nullptr);
}

void NavigationBar::resizeEvent(QResizeEvent*) {
    const int top = height() - NavigationController::kBarHeight;
    const int h = NavigationController::kBarHeight;
    // The back button is as wide as its title, within a tap's width and a third of the bar.
    m_back->setGeometry(4, top, qBound(44, m_back->sizeHint().width(), 110), h);
    int left = m_back->isHidden() ? 0 : m_back->geometry().right() + 1;
    int x = 8;
    for (int i = 0; i < m_leftButtons.size(); ++i) {
        x = qMax(0, x + m_leftOffsets.value(i));
        m_leftButtons[i]->setGeometry(x, top, 44, h);
        x += 44;
        left = qMax(left, x);
    }
    int right = width();
    x = width() - 8;
    for (int i = 0; i < m_rightButtons.size(); ++i) {
        x = qMin(width(), x - m_rightOffsets.value(i));
        x -= 44;
        m_rightButtons[i]->setGeometry(x, top, 44, h);
        right = qMin(right, x);
    }
    layOutTitle(left, right);
}

void NavigationBar::layOutTitle(int left, int right) {
    // Centred in the bar where it fits there, as on a phone; else moved aside, and at most the
    // whole space between the items, where it elides.
    constexpr int kGap = 8;
    left += kGap;
    right -= kGap;
    const int room = qMax(0, right - left);
    const int wide = qMin(room, m_title->fontMetrics().horizontalAdvance(m_title->shownText()));
    const int x = qBound(left, (width() - wide) / 2, left + room - wide);
    m_title->setGeometry(x, height() - NavigationController::kBarHeight, wide,
                         NavigationController::kBarHeight);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_barTint);
    p.setPen(QColor(0, 0, 0, 60));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
    if (root) m_stack << root;
    if (root) root->setParent(this);
}

void NavigationController::loadView() {
    auto* v = new QWidget;
    setView(v);
    m_bar = new NavigationBar(this, v);
    m_edge = new QWidget(v);  // the strip a back-swipe starts on
    m_edge->setAttribute(Qt::WA_NoSystemBackground);
    m_edge->installEventFilter(this);
    v->installEventFilter(this);  // to hear of its window once it shows
    // The bar sits under the status bar; without one it moves up to the top.
    if (auto* w = Window::keyWindow())
        connect(w, &Window::statusBarHiddenChanged, this, [this] { layoutChildren(); });
    for (auto& vc : m_stack) {
        if (!vc) continue;
        vc->view()->setParent(v);
        vc->view()->hide();
    }
    if (auto* top = topViewController()) installTop(top);
    layoutChildren();
}

QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& vc : m_stack)
        if (vc) out << vc.data();
    return out;
}

ViewController* NavigationController::topViewController() const {
    for (int i = m_stack.size() - 1; i >= 0; --i)
        if (m_stack[i]) return m_stack[i];
    return nullptr;
}

QList<ViewController*> NavigationController::appearanceChildren() const {
    if (auto* top = topViewController()) return {top};
    return {};
}

QString NavigationController::backTitleFor(ViewController* vc) const {
    const auto stack = viewControllers();
    const int i = stack.indexOf(vc);
    if (i <= 0) return {};
    const QString t = stack[i - 1]->navigationItem()->title();
    return t.isEmpty() ? QStringLiteral("返回") : t;
}

void NavigationController::installTop(ViewController* vc) {
    QWidget* v = vc->view();
    v->setParent(view());
    v->show();
    for (const auto& other : m_stack) {
        if (!other) continue;
        disconnect(other->navigationItem(), nullptr, m_bar, nullptr);
        disconnect(other->navigationItem(), nullptr, this, nullptr);
    }
    connect(vc->navigationItem(), &NavigationItem::changed, m_bar, &NavigationBar::refresh,
            Qt::UniqueConnection);
    connect(vc->navigationItem(), &NavigationItem::changed, this,
            &NavigationController::updateEdge);
    layoutChildren();
    m_bar->refresh();
}

void NavigationController::pushViewController(ViewController* vc, bool animated, QWidget* from) {
    if (!vc || m_stack.contains(vc)) return;
    view();
    ViewController* old = topViewController();
    vc->setParent(this);
    m_stack << vc;
    const bool shown = isVisible();
    if (old && shown) old->setAppearing(false, animated);
    vc->view();
    if (shown) vc->setAppearing(true, animated);
    // The keyboard goes with the user to the new screen and comes back where it was.
    const bool focusHere = holdsFocus();
    if (QWidget* focus = QApplication::focusWidget(); old && from && view()->isAncestorOf(from))
        m_focusBelow.insert(old, from);
    else if (old && focus && view()->isAncestorOf(focus))
        m_focusBelow.insert(old, focus);
    installTop(vc);
    if (shown && focusHere) vc->view()->setFocus(Qt::OtherFocusReason);
    if (old) old->view()->hide();
    if (old && shown) old->setAppeared();
    if (shown) vc->setAppeared();
}

ViewController* NavigationController::popViewControllerAnimated(bool animated) {
    const auto stack = viewControllers();
    if (stack.size() < 2) return nullptr;
    ViewController* top = stack.last();
    ViewController* below = stack[stack.size() - 2];
    const bool shown = isVisible();
    if (shown) top->setAppearing(false, animated);
    m_stack.removeAll(top);
    m_focusBelow.remove(top);
    const QPointer<QWidget> was = m_focusBelow.take(below);
    const bool focusHere = holdsFocus();
    if (shown) below->setAppearing(true, animated);
    installTop(below);
    // Before the top goes: hiding the focused widget would pass the focus on down the chain.
    if (shown && focusHere) {
        if (was && was->isVisible())
            was->setFocus(Qt::OtherFocusReason);
        else
            below->view()->setFocus(Qt::OtherFocusReason);
    }
    top->view()->hide();
    if (shown) top->setAppeared();
    if (shown) below->setAppeared();
    top->setParent(nullptr);
    top->deleteLater();
    return top;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
    while (viewControllers().size() > 1) popViewControllerAnimated(animated);
}

void NavigationController::setViewControllers(const QList<ViewController*>& vcs, bool animated) {
    view();
    ViewController* old = topViewController();
    const bool shown = isVisible();
    ViewController* next = vcs.isEmpty() ? nullptr : vcs.last();
    if (old && old != next && shown) old->setAppearing(false, animated);
    for (auto& vc : m_stack) {
        if (vc && !vcs.contains(vc.data())) {
            if (vc != old) vc->deleteLater();
        }
    }
    m_stack.clear();
    m_focusBelow.clear();
    const bool focusHere = holdsFocus();
    for (auto* vc : vcs) {
        vc->setParent(this);
        vc->view()->setParent(view());
        vc->view()->hide();
        m_stack << vc;
    }
    if (next && next != old && shown) next->setAppearing(true, animated);
    if (next) installTop(next);
    if (next && next != old && shown && focusHere) next->view()->setFocus(Qt::OtherFocusReason);
    if (old && old != next) {
        old->view()->hide();
        if (shown) old->setAppeared();
        if (!vcs.contains(old)) {
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    if (next && next != old && shown) next->setAppeared();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    m_barHidden = hidden;
    if (m_bar) {
        m_bar->setVisible(!hidden);
        layoutChildren();
    }
}

bool NavigationController::performBackControl() {
    ViewController* top = topViewController();
    if (!top) return false;
    if (top->performBackControl()) return true;
    if (m_barHidden || !m_bar || !m_bar->isBackButtonVisible()) return false;
    m_bar->tapBackButton();
    return true;
}

bool NavigationController::holdsFocus() {
    // With the focus nowhere, the user is still on this stack's screen.
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus->isWindow() || view()->isAncestorOf(focus);
}

bool NavigationController::handleBackKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool escape = e->key() == Qt::Key_Escape && mods == Qt::NoModifier;
    const bool altLeft = e->key() == Qt::Key_Left && mods == Qt::AltModifier;
    if ((!escape && !altLeft) || e->isAutoRepeat() || !isVisible()) return false;
    // A screen presented over the window keeps its keys; otherwise the stack that holds the
    // focus answers, or, with the focus nowhere, the outermost stack.
    if (!presentedScreens(view()->window()).isEmpty()) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool ours = focus && !focus->isWindow() ? view()->isAncestorOf(focus)
                                                  : navigationController() == nullptr;
    return ours && performBackControl();
}

void NavigationController::watchKeysOf(QWidget* window) {
    if (window == m_keyWindow) return;
    if (m_keyWindow) m_keyWindow->removeEventFilter(this);
    m_keyWindow = window;
    // Keys the focused widget leaves unused climb to its window and end up here.
    if (window) window->installEventFilter(this);
}

bool NavigationController::canInteractivePop() const {
    if (!m_popGestureEnabled || viewControllers().size() < 2) return false;
    // The swipe only stands in for a back button that shows: none on a screen that hides the
    // bar (the guide screen after a sign-out must not give way to the screens before it), none
    // where the screen hides the back button or puts its own left items in its place (they may
    // do more than pop, as the post viewer's walks its page history first).
    const NavigationItem* item = topViewController()->navigationItem();
    return !m_barHidden && !item->hidesBackButton() && item->leftBarButtonItems().isEmpty();
}

bool NavigationController::performInteractivePop() {
    return canInteractivePop() && popViewControllerAnimated(true) != nullptr;
}

void NavigationController::setInteractivePopGestureEnabled(bool enabled) {
    m_popGestureEnabled = enabled;
    updateEdge();
}

void NavigationController::updateEdge() {
    // Where no swipe goes back, the strip is out of the way of the screen's own controls.
    if (m_edge) m_edge->setVisible(canInteractivePop());
}

void NavigationController::layoutChildren() {
    if (!isViewLoaded()) return;
    QWidget* v = view();
    const QRect r = v->rect();
    for (auto* vc : viewControllers())
        if (vc->isViewLoaded()) vc->setFrame(r);
    const int top = Window::currentStatusBarHeight();
    m_bar->setGeometry(0, 0, r.width(), top + kBarHeight);
    m_bar->setVisible(!m_barHidden);
    m_bar->raise();
    m_edge->setGeometry(0, top + kBarHeight, 12, r.height());
    m_edge->raise();
    updateEdge();
}

bool NavigationController::eventFilter(QObject* o, QEvent* e) {
    if (isViewLoaded() && o == view() && e->type() == QEvent::Show) watchKeysOf(view()->window());
    if (o == m_keyWindow && e->type() == QEvent::KeyPress &&
        handleBackKey(static_cast<QKeyEvent*>(e)))
        return true;
    if (o == m_edge) {
        if (e->type() == QEvent::MouseButtonPress) {
            m_swipeStartX = int(static_cast<QMouseEvent*>(e)->position().x());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && m_swipeStartX >= 0) {
            const int dx = int(static_cast<QMouseEvent*>(e)->position().x()) - m_swipeStartX;
            m_swipeStartX = -1;
            if (dx > 100) performInteractivePop();
            return true;
        }
    }
    return ViewController::eventFilter(o, e);
}

}  // namespace platform
