#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>

#include "platform/ui/ViewController.h"

class QKeyEvent;
class QHBoxLayout;
class QPushButton;

namespace platform {

class NavigationController;
class Label;

// The bar at the top of a navigation stack. Its background also fills the status bar area.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(NavigationController* owner, QWidget* parent);
    void setBarTintColor(const QColor& c);
    QColor barTintColor() const { return m_barTint; }
    void setTintColor(const QColor& c);
    QColor tintColor() const { return m_tint; }
    void setTitleTextColor(const QColor& c);
    QColor titleTextColor() const { return m_titleColor; }

    // Shown for tests: the texts the bar currently displays.
    QString titleText() const;
    QRect titleGeometry() const;
    QString backButtonTitle() const;  // empty when no back button shows
    bool isBackButtonVisible() const;
    void tapBackButton();
    QList<QPushButton*> leftButtons() const { return m_leftButtons; }
    QList<QPushButton*> rightButtons() const { return m_rightButtons; }

    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QPushButton* makeButton(const BarButtonItem& item, QPushButton* reusing);
    void layOutTitle(int left, int right);
    NavigationController* m_owner;
    QColor m_barTint{247, 247, 247};
    QColor m_tint{0, 122, 255};
    QColor m_titleColor{Qt::black};
    Label* m_title;
    QPushButton* m_back;
    QObject* m_keys;  // the key handling the bar's buttons share
    QList<QPushButton*> m_leftButtons, m_rightButtons;
    QList<int> m_leftOffsets, m_rightOffsets;  // fixed space before each button
};

// A stack of screens with a navigation bar; pushes and pops run the appearance callbacks.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;

    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

    // `from`: the control that led here, where the keyboard goes back to on the way back
    // (else to where the focus was when the push came).
    void pushViewController(ViewController* vc, bool animated, QWidget* from = nullptr);
    ViewController* popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    void setViewControllers(const QList<ViewController*>& vcs, bool animated);
    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;

    void setNavigationBarHidden(bool hidden, bool animated);
    bool isNavigationBarHidden() const { return m_barHidden; }
    NavigationBar* navigationBar() const { return m_bar; }

    // The back-swipe from the left edge.
    void setInteractivePopGestureEnabled(bool enabled);
    bool isInteractivePopGestureEnabled() const { return m_popGestureEnabled; }
    // What a completed back-swipe does; returns false when it is off or nothing can pop, or
    // where the top screen shows no back button.
    bool performInteractivePop();

    QString backTitleFor(ViewController* vc) const;

    // The top screen's back control: its own where it has one, else the bar's back button.
    // Nothing where the bar is hidden or shows no back button.
    bool performBackControl() override;

protected:
    void loadView() override;
    // The stack's screens take its whole frame, under the bar.
    void viewDidLayoutSubviews() override { layoutChildren(); }
    QList<ViewController*> appearanceChildren() const override;
    bool scrollsWhenTaller() const override { return false; }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void layoutChildren();
    void installTop(ViewController* vc);
    bool canInteractivePop() const;
    void updateEdge();
    bool holdsFocus();
    bool handleBackKey(QKeyEvent* e);
    void watchKeysOf(QWidget* window);
    QList<QPointer<ViewController>> m_stack;
    // Where the keyboard focus was on each screen when the next one was pushed over it.
    QHash<ViewController*, QPointer<QWidget>> m_focusBelow;
    QPointer<QWidget> m_keyWindow;
    NavigationBar* m_bar = nullptr;
    QWidget* m_edge = nullptr;
    bool m_barHidden = false;
    bool m_popGestureEnabled = true;
    int m_swipeStartX = -1;
};

}  // namespace platform
