#pragma once

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "platform/ui/ScrollView.h"

class QMouseEvent;
class QWheelEvent;

namespace platform {

class WebEnginePage;

// The scroll view inside a web view. The engine scrolls the page itself; this view reports
// the page's scroll position as its content offset and adds what a phone's page has on top:
// at the top of the page, a wheel or touchpad scrolled upward, or the mouse dragged down,
// pulls the page down with growing resistance (negative offsets, the background showing
// above it); letting go (the button up, or the wheel idle for a moment) springs it back,
// with reports that end at exactly 0. A sideways wheel the page cannot use goes on to the
// views around it, so an enclosing paging area turns.
class WebScrollView : public ScrollView {
    Q_OBJECT
public:
    static constexpr int kSpringMs = 300;
    static constexpr int kWheelIdleMs = 150;

    explicit WebScrollView(QWidget* parent = nullptr);
    ~WebScrollView() override;

    // The engine's widget shown inside and its page; set once by the web view.
    void setEngineView(QWidget* view, WebEnginePage* page);
    // The page's own scroll position, as the engine reports it.
    void setPagePosition(const QPointF& position);

    QPointF contentOffset() const override;
    // How far the page is pulled down past its top, in points.
    double pullDistance() const { return m_shown; }
    bool isPulling() const { return m_press == Press::Pulling; }
    bool isSpringingBack() const { return m_spring.state() == QAbstractAnimation::Running; }
    // Whether the user is typing in the page: an editable element of it has the focus.
    bool isEditing() const;

    // The distance shown for `raw` points of pull, and back.
    static double resisted(double raw, double height);
    static double unresisted(double shown, double height);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    enum class Press { None, Pending, Pulling, Passed };

    void watchFocusProxy();
    bool filterWheel(QWheelEvent* e);
    bool filterMouse(QMouseEvent* e);
    bool atTop() const;
    bool pageHasHorizontalRoom() const;
    double rawPull() const;
    void pullTo(double raw);
    void setShown(double shown);
    void springBack();
    void report();
    void handToAncestors(QWheelEvent* e);
    void replayPress();

    QPointer<QWidget> m_view;
    WebEnginePage* m_engine = nullptr;  // lives as long as m_view
    QPointer<QWidget> m_proxy;
    // The same two as plain objects: the event filter still sees them while they are torn
    // down, when they may no longer be taken as widgets.
    QPointer<QObject> m_viewObject;
    QPointer<QObject> m_proxyObject;
    QPointF m_page;  // the page's own scroll position
    double m_shown = 0;
    QPointF m_reported;
    QVariantAnimation m_spring;
    QTimer m_wheelIdle;

    // A press at the top of the page is held back until it is clear whether it pulls the
    // page (it never reaches the page then) or is the page's own (it is replayed).
    Press m_press = Press::None;
    QPointF m_pressPos, m_pressGlobal;
    Qt::KeyboardModifiers m_pressModifiers;
    double m_rawAtPress = 0;
    bool m_replaying = false;
};

}  // namespace platform
