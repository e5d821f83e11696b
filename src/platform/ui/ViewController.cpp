#include "platform/ui/ViewController.h"

#include <QEvent>
#include <algorithm>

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
// Lays the screen out again whenever its view changes size. A filter object of its own, so
// that a screen's own event filter (which may swallow events) cannot keep it from running.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(ViewController* owner, QWidget* view) : QObject(view), m_owner(owner) {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize && m_owner && o == parent())
            m_owner->viewDidLayoutSubviews();
        return false;
    }

private:
    QPointer<ViewController> m_owner;
};
}  // namespace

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
        new ResizeWatcher(this, m_view);  // once the controls the layout places exist
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

namespace {
constexpr const char* kOwnerProperty = "platform.viewController";

}  // namespace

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
    QWidget* v = vc->view();
    v->setParent(window->rootView());
    v->setGeometry(window->rootView()->rect());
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
        viewDidLayoutSubviews();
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
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden())
        top += NavigationController::kBarHeight;
    return top;
}

int ViewController::bottomLayoutLength() const {
    return tabBarController() ? TabBarController::kBarHeight : 0;
}

QRect ViewController::contentColumn() const {
    const QSize size = m_view ? m_view->size() : QSize(Window::kWidth, Window::kHeight);
    const int width = std::min(size.width(), Window::kWidth);
    return {(size.width() - width) / 2, 0, width, size.height()};
}

}  // namespace platform
