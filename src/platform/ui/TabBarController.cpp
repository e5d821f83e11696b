#include "platform/ui/TabBarController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"

namespace platform {

namespace {

constexpr const char* kTabItemProperty = "platform.tabItem";

// What assistive technology sees of a tab item: a page tab, chosen or not, whose one action
// chooses it as a click does. Qt's own interface for a checkable button offers "Toggle",
// which flips the check mark alone: two items chosen and the screen unchanged.
class TabItemAccessible : public QAccessibleWidget {
public:
    explicit TabItemAccessible(QToolButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {}
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (button()->isEnabled()) button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface* tabItemFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QToolButton") && object && object->isWidgetType() &&
        object->property(kTabItemProperty).toBool())
        return new TabItemAccessible(static_cast<QToolButton*>(object));
    return nullptr;
}

}  // namespace

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

void TabBarController::loadView() {
    auto* v = new QWidget;
    setView(v);
    m_bar = new QWidget(v);
    m_bar->setObjectName(QStringLiteral("tabBar"));
    // Screens read the bar's frame while their views load, before the first layout.
    m_bar->resize(m_bar->width(), kBarHeight);
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral(
        "#tabBar{background:#f7f7f7;border-top:1px solid #c8c8c8;}"
        "QToolButton{border:none;font-size:10px;color:#929292;}"
        "QToolButton:checked{color:#0000ff;}"
        "QToolButton[focusRing=\"true\"]{border:2px solid #007aff;border-radius:4px;}"));
    watchFocusRings();
    new QHBoxLayout(m_bar);
    m_bar->layout()->setContentsMargins(0, 0, 0, 0);
    m_bar->layout()->setSpacing(0);
    rebuildBar();
}

QList<ViewController*> TabBarController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& vc : m_vcs)
        if (vc) out << vc.data();
    return out;
}

ViewController* TabBarController::selectedViewController() const {
    const auto vcs = viewControllers();
    return m_selected >= 0 && m_selected < vcs.size() ? vcs[m_selected] : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const {
    if (auto* vc = selectedViewController()) return {vc};
    return {};
}

void TabBarController::setViewControllers(const QList<ViewController*>& vcs) {
    m_vcs.clear();
    for (auto* vc : vcs) {
        vc->setParent(this);
        m_vcs << vc;
    }
    m_selected = 0;
    if (isViewLoaded()) rebuildBar();
}

void TabBarController::rebuildBar() {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    static const bool factory = [] {
        QAccessible::installFactory(tabItemFactory);
        return true;
    }();
    Q_UNUSED(factory);
    const auto vcs = viewControllers();
    for (int i = 0; i < vcs.size(); ++i) {
        // Marked before it joins the bar, so that its first interface is already the tab's.
        auto* b = new QToolButton;
        b->setProperty(kTabItemProperty, true);
        b->setParent(m_bar);
        b->setText(vcs[i]->tabBarItem().title);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIconSize(QSize(26, 26));
        b->setCheckable(true);
        if (!vcs[i]->tabBarItem().imageName.isEmpty()) {
            b->setIcon(QIcon(vcs[i]->tabBarItem().imageName));
        }
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { setSelectedIndex(i); });
        m_bar->layout()->addWidget(b);
        m_buttons << b;
    }
    // Only the selected screen's view is made now; the others load when first chosen.
    if (auto* sel = selectedViewController()) {
        sel->view()->setParent(view());
        sel->view()->show();
    }
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == m_selected);
    layoutChildren();
}

void TabBarController::setSelectedIndex(int index) {
    const auto vcs = viewControllers();
    if (index < 0 || index >= vcs.size()) return;
    if (index == m_selected && vcs[index]->isViewLoaded()) {
        for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == m_selected);
        followWithFocus(nullptr);
        return;
    }
    if (!isViewLoaded()) {
        // Chosen before the bar is made: only the chosen screen loads (the forum's would start
        // the web engine).
        m_selected = index;
        view();
        return;
    }
    ViewController* old = selectedViewController();
    ViewController* next = vcs[index];
    const bool shown = isVisible();
    if (old && shown) old->setAppearing(false, false);
    m_selected = index;
    next->view()->setParent(view());
    if (shown) adoptBarState(next);
    if (shown) next->setAppearing(true, false);
    next->view()->show();
    followWithFocus(old);
    if (old) old->view()->hide();
    layoutChildren();
    if (old && shown) old->setAppeared();
    if (shown) next->setAppeared();
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == m_selected);
}

void TabBarController::followWithFocus(ViewController* left) {
    // The keyboard goes where the user went: to the chosen tab, not to the item or the screen
    // left behind, whose ring would stay on while another tab shows.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || m_selected >= m_buttons.size()) return;
    const bool onBar = m_bar->isAncestorOf(focus);
    if (onBar || (left && left->isViewLoaded() && left->view()->isAncestorOf(focus)))
        m_buttons[m_selected]->setFocus(Qt::OtherFocusReason);
}

void TabBarController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* sel = selectedViewController()) adoptBarState(sel);
}

void TabBarController::adoptBarState(ViewController* child) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    NavigationItem* mine = navigationItem();
    NavigationItem* theirs = child->navigationItem();
    mine->setTitle(theirs->title());
    mine->setLeftBarButtonItems(theirs->leftBarButtonItems());
    mine->setRightBarButtonItems(theirs->rightBarButtonItems());
    mine->setHidesBackButton(theirs->hidesBackButton());
    // Later changes of the selected screen's item show too; an unselected one's do not.
    for (auto* vc : viewControllers()) disconnect(vc->navigationItem(), nullptr, this, nullptr);
    connect(theirs, &NavigationItem::changed, this, [this, child] {
        if (selectedViewController() == child) adoptBarState(child);
    });
}

void TabBarController::layoutChildren() {
    if (!isViewLoaded()) return;
    const QRect r = view()->rect();
    for (auto* vc : viewControllers())
        if (vc->isViewLoaded()) vc->setFrame(r);
    m_bar->setGeometry(0, r.height() - kBarHeight, r.width(), kBarHeight);
    m_bar->raise();
}

}  // namespace platform
