#pragma once

#include <QGraphicsView>
#include <QRectF>

class QGraphicsProxyWidget;

namespace platform {

// A root view turned a quarter turn clockwise (+π/2): a screen laid out in landscape inside
// the portrait window. Its content view is as wide as this view is high and as high as it is
// wide; mouse and keyboard reach the content through the turn.
class QuarterTurnView : public QGraphicsView {
    Q_OBJECT
public:
    explicit QuarterTurnView(QWidget* parent = nullptr);
    ~QuarterTurnView() override;

    // Where the screen puts its subviews, in turned coordinates.
    QWidget* contentView() const { return m_content; }
    // The frame as read after the turn: the long side across, the short side down.
    QRectF turnedFrame() const { return QRectF(0, 0, height(), width()); }
    // A point of the content view in this view's (unturned) coordinates.
    QPointF mapFromContent(const QPointF& p) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QGraphicsScene* m_scene;
    QGraphicsProxyWidget* m_proxy;
    QWidget* m_content;
};

}  // namespace platform
