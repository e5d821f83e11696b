#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {

// Recognises a tap (press and release in place) on a view and runs its action. The view's
// presses and releases go to the recogniser, not to the view. From the keyboard, Tab reaches
// the view and Space or Return on it is a tap; a ring shows while it has the focus.
class TapGestureRecognizer : public QObject {
    Q_OBJECT
public:
    explicit TapGestureRecognizer(std::function<void()> action, QObject* parent = nullptr);

    // Attaches the recogniser to the view; it then lives as long as the view.
    void addToView(QWidget* view);
    QWidget* view() const { return m_view; }

signals:
    void recognized();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The view takes the keyboard but may draw nothing to show it: the recogniser rings it.
    void showFocus();
    std::function<void()> m_action;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_ring;
    bool m_tracking = false;
    QPointF m_start;
};

}  // namespace platform
