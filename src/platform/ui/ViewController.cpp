#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform {

void NavigationItem::setTitle(const QString& t) {
    m_title = t;
    emit changed();
}
void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem>& items) {
    m_left = items;
    emit changed();
}
void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem>& items) {
    m_right = items;
    emit changed();
}
void NavigationItem::setHidesBackButton(bool hides) {
    m_hidesBack = hides;
    emit changed();
}

namespace {
// Room below a scrolling screen's lowest control, so that it does not end at the bar's edge.
constexpr int kContentBottomMargin = 20;
constexpr int kScrollBarWidth = 8;
// How far a wheel step without pixel deltas moves the content.
constexpr int kWheelStep = 40;
}  // namespace

// Drives the screen's scrolling and fits it again when its controls change. A filter object
// of its own, so that a screen's own event filter (which may swallow events) cannot keep it
// from running. Resizes are not its business: they come through setFrame().
class ScreenLayoutWatcher : public QObject {
public:
    ScreenLayoutWatcher(ViewController* owner, QWidget* view) : QObject(view), m_owner(owner) {
        view->installEventFilter(this);
        for (QObject* child : view->children()) watchChild(child);
        // The screen scrolls to the control the user moves the focus to; the focus coming
        // back as the window is activated again leaves the screen where the user left it.
        watchFocusRings();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_owner && now && !focusCameBackWithItsWindow()) m_owner->scrollToShow(now);
        });
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!m_owner) return false;
        if (o == parent()) {
            switch (e->type()) {
                case QEvent::Wheel:
                    if (m_owner->maximumContentOffset() > 0) {
                        auto* wheel = static_cast<QWheelEvent*>(e);
                        const int dy = !wheel->pixelDelta().isNull()
                                           ? wheel->pixelDelta().y()
                                           : wheel->angleDelta().y() * kWheelStep / 120;
                        m_owner->setContentOffset(m_owner->m_offset - dy);
                        return true;
                    }
                    break;
                case QEvent::ChildAdded:
                    watchChild(static_cast<QChildEvent*>(e)->child());
                    break;
                case QEvent::ChildRemoved:
                    m_owner->scheduleFit();
                    break;
                default:
                    break;
            }
            return false;
        }
        // A control of the screen appeared, went or moved: its content may have another height.
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                m_owner->scheduleFit();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watchChild(QObject* child) {
        if (child->isWidgetType() && child != m_owner->m_scrollBar) child->installEventFilter(this);
    }
    QPointer<ViewController> m_owner;
};

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    if (m_presented) delete m_presented.data();
    if (m_view) delete m_view.data();
}

QWidget* ViewController::view() {
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        if (!m_view) setView(new QWidget);
        new ScreenLayoutWatcher(this, m_view);  // once the controls the layout places exist
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

namespace {
constexpr const char* kOwnerProperty = "platform.viewController";

// Every screen presented now, oldest first: what the windows lay out over their screens and
// what the keys of the screens below ask about.
QList<QPointer<ViewController>>& presentedList() {
    static QList<QPointer<ViewController>> list;
    return list;
}
}  // namespace

QList<ViewController*> ViewController::presentedScreens(const QWidget* window) {
    QList<ViewController*> out;
    for (const auto& vc : presentedList())
        if (vc && (!window || (vc->isViewLoaded() && vc->view()->window() == window)))
            out << vc.data();
    return out;
}

ViewController* ViewController::ofView(const QWidget* view) {
    if (!view) return nullptr;
    return qobject_cast<ViewController*>(
        view->property(kOwnerProperty).value<QPointer<QObject>>().data());
}

void ViewController::setView(QWidget* view) {
    m_view = view;
    view->setProperty(kOwnerProperty, QVariant::fromValue(QPointer<QObject>(this)));
    if (!view->testAttribute(Qt::WA_StyledBackground) && !view->autoFillBackground()) {
        view->setAutoFillBackground(true);
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, Qt::white);
        view->setPalette(pal);
    }
}

void ViewController::loadView() {
    setView(new QWidget);
}

void ViewController::setTitle(const QString& title) {
    m_title = title;
    m_navigationItem.setTitle(title);
}

ViewController* ViewController::parentViewController() const {
    return qobject_cast<ViewController*>(parent());
}

NavigationController* ViewController::navigationController() const {
    for (auto* p = parentViewController(); p; p = p->parentViewController())
        if (auto* nav = qobject_cast<NavigationController*>(p)) return nav;
    if (m_presenting) return m_presenting->navigationController();
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (auto* p = parentViewController(); p; p = p->parentViewController())
        if (auto* tab = qobject_cast<TabBarController*>(p)) return tab;
    return nullptr;
}

bool ViewController::shouldPerformSegue(const QString&, QObject*) {
    return true;
}
void ViewController::prepareForSegue(StoryboardSegue&, QObject*) {}

void ViewController::performSegue(const QString& identifier, QObject* sender) {
    Storyboard* board = m_storyboard ? m_storyboard : Storyboard::main();
    if (!board) return;
    board->performSegue(this, identifier, sender);
}

void ViewController::presentViewController(ViewController* vc, bool animated,
                                           std::function<void()> completion) {
    Window* window = Window::keyWindow();
    if (!window || !vc) return;
    if (m_presented) {  // one presented screen at a time, as on the phone
        m_presented->presentViewController(vc, animated, std::move(completion));
        return;
    }
    m_presented = vc;
    vc->m_presenting = this;
    vc->setParent(nullptr);
    presentedList().removeAll(nullptr);
    presentedList() << vc;
    QWidget* v = vc->view();
    v->setParent(window->rootView());
    vc->setFrame(window->rootView()->rect());
    vc->setAppearing(true, animated);
    v->show();
    v->raise();
    vc->setAppeared();
    if (completion) completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // Called on the presented screen or on its presenter: either way the presented one goes.
    ViewController* presented = m_presented ? m_presented.data() : this;
    ViewController* presenter = presented->m_presenting;
    if (!presenter) return;
    if (presented->m_presented) presented->dismissViewController(animated);
    presented->setAppearing(false, animated);
    if (presented->isViewLoaded()) presented->view()->hide();
    presented->setAppeared();
    presenter->m_presented = nullptr;
    presented->m_presenting = nullptr;
    presentedList().removeAll(presented);
    presented->deleteLater();
    if (completion) completion();
}

void ViewController::setAppearing(bool appearing, bool animated) {
    if (appearing &&
        (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing))
        return;
    if (!appearing &&
        (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing))
        return;
    view();
    m_lastAnimated = animated;
    m_appearance = appearing ? Appearance::Appearing : Appearance::Disappearing;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    for (auto* child : appearanceChildren()) child->setAppearing(appearing, animated);
}

void ViewController::setAppeared() {
    const bool animated = m_lastAnimated;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        layOutInFrame();
        for (auto* child : appearanceChildren()) child->setAppeared();
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        for (auto* child : appearanceChildren()) child->setAppeared();
        viewDidDisappear(animated);
    }
}

int ViewController::topLayoutLength() const {
    int top = Window::currentStatusBarHeight();
    // Only the stack that holds the screen puts its bar over it: a presented screen covers
    // its presenter's bar.
    NavigationController* nav = nullptr;
    for (auto* p = parentViewController(); p && !nav; p = p->parentViewController())
        nav = qobject_cast<NavigationController*>(p);
    if (nav && !nav->isNavigationBarHidden()) top += NavigationController::kBarHeight;
    return top;
}

int ViewController::bottomLayoutLength() const {
    return tabBarController() ? TabBarController::kBarHeight : 0;
}

QRect ViewController::contentColumn() const {
    const QSize size = !m_view             ? QSize(Window::kWidth, Window::kHeight)
                       : m_frame.isValid() ? m_frame.size()
                                           : m_view->size();
    const int width = std::min(size.width(), Window::kWidth);
    return {(size.width() - width) / 2, 0, width, size.height()};
}

QMargins ViewController::columnMargins() const {
    const QRect column = contentColumn();
    const int width = m_frame.isValid() ? m_frame.width() : (m_view ? m_view->width() : 0);
    return {column.x(), 0, std::max(0, width - column.x() - column.width()), 0};
}

void ViewController::setFrame(const QRect& frame) {
    QWidget* v = view();
    if (frame == m_frame && v->size() == m_placedSize && topLayoutLength() == m_laidOutTop &&
        bottomLayoutLength() == m_laidOutBottom) {
        placeView();  // the container may have moved it; the layout holds
        return;
    }
    m_frame = frame;
    layOutInFrame();
}

void ViewController::layOutInFrame() {
    if (!m_view) return;
    if (!m_frame.isValid()) m_frame = m_view->geometry();
    // The screen lays out for its frame; then the view takes the height its content needs.
    m_placedSize = m_frame.size();
    m_laidOutTop = topLayoutLength();
    m_laidOutBottom = bottomLayoutLength();
    m_view->setGeometry(m_frame);
    viewDidLayoutSubviews();
    // A layout whose margins the screen just set places its controls now, not on a later turn
    // of the event loop.
    if (QLayout* layout = m_view->layout()) layout->activate();
    fitContent();
}

void ViewController::setViewFollowsFrame(QWidget* view) {
    m_followingFrame.removeAll(nullptr);
    if (view && !m_followingFrame.contains(view)) m_followingFrame << view;
}

int ViewController::contentHeight() const {
    if (!m_view) return 0;
    if (QLayout* layout = m_view->layout()) return layout->minimumSize().height();
    int lowest = 0;
    for (QObject* o : m_view->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isHidden() || child->isWindow() || child == m_scrollBar) continue;
        if (m_followingFrame.contains(child)) continue;
        lowest = std::max(lowest, child->geometry().bottom() + 1);
    }
    const int needed = lowest + bottomLayoutLength();
    return needed > m_frame.height() ? needed + kContentBottomMargin : 0;
}

int ViewController::maximumContentOffset() const {
    return std::max(0, m_contentHeight - m_frame.height());
}

void ViewController::fitContent() {
    m_fitPending = false;
    if (!m_view) return;
    m_contentHeight =
        scrollsWhenTaller() ? std::max(m_frame.height(), contentHeight()) : m_frame.height();
    placeView();
}

void ViewController::scheduleFit() {
    if (m_fitPending || !scrollsWhenTaller()) return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fitPending) fitContent();
        },
        Qt::QueuedConnection);
}

void ViewController::placeView() {
    if (!m_view) return;
    const int most = maximumContentOffset();
    m_offset = std::clamp(m_offset, 0, most);
    const QSize size(m_frame.width(), std::max(m_frame.height(), m_contentHeight));
    m_placedSize = size;
    m_view->setGeometry(QRect(m_frame.topLeft() - QPoint(0, m_offset), size));
    if (most == 0) {
        // Gone rather than hidden: a screen that fits holds only its own controls.
        if (m_scrollBar) {
            m_scrollBar->hide();
            m_scrollBar->deleteLater();
        }
        m_scrollBar = nullptr;
        return;
    }
    if (!m_scrollBar) {
        // Known before it joins the view, so that the view's watcher leaves it alone: its
        // moves as the content scrolls are no change of the content.
        m_scrollBar = new QScrollBar(Qt::Vertical);
        m_scrollBar->setParent(m_view);
        m_scrollBar->setObjectName(QStringLiteral("screenScrollBar"));
        m_scrollBar->setFocusPolicy(Qt::NoFocus);  // Tab moves among the screen's controls
        m_scrollBar->setAccessibleName(QStringLiteral("滚动条"));
        connect(m_scrollBar, &QScrollBar::valueChanged, this,
                [this](int value) { setContentOffset(value); });
    }
    // Over the content's right edge, between the bars, where the frame shows it.
    const int top = topLayoutLength();
    const int band = std::max(0, m_frame.height() - top - bottomLayoutLength());
    const QSignalBlocker quiet(m_scrollBar);
    m_scrollBar->setRange(0, most);
    m_scrollBar->setPageStep(band);
    m_scrollBar->setSingleStep(kWheelStep);
    m_scrollBar->setValue(m_offset);
    m_scrollBar->setGeometry(size.width() - kScrollBarWidth, m_offset + top, kScrollBarWidth, band);
    m_scrollBar->show();
    m_scrollBar->raise();
}

void ViewController::setContentOffset(int offset) {
    offset = std::clamp(offset, 0, maximumContentOffset());
    if (offset == m_offset) return;
    m_offset = offset;
    placeView();
}

void ViewController::scrollToShow(QWidget* w) {
    if (!m_view || maximumContentOffset() == 0 || !m_view->isAncestorOf(w)) return;
    // Only the innermost scrolling screen answers: a child screen's control is its own.
    for (QWidget* p = w->parentWidget(); p && p != m_view; p = p->parentWidget())
        if (auto* inner = ofView(p); inner && inner->maximumContentOffset() > 0) return;
    // Into the band between the bars, with a little room beside it.
    const QRect r(w->mapTo(m_view, QPoint(0, 0)), w->size());
    const int room = kContentBottomMargin / 2;
    const int top = m_offset + topLayoutLength();
    const int bottom = m_offset + m_frame.height() - bottomLayoutLength();
    int offset = m_offset;
    if (r.bottom() + 1 > bottom) offset += r.bottom() + 1 - bottom + room;
    if (r.top() - room < offset + topLayoutLength()) offset = r.top() - room - topLayoutLength();
    if (r.top() >= top && r.bottom() + 1 <= bottom) return;
    setContentOffset(offset);
}

}  // namespace platform
