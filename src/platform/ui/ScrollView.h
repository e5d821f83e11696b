#pragma once

#include <QPointF>
#include <QWidget>

namespace platform {

class ScrollView;

// What a screen hears from a scroll view: the paging area or a web page's inner scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset: drags, wheels, bounces and animations.
    virtual void scrollViewDidScroll(ScrollView* scrollView) = 0;
    virtual void scrollViewWillBeginDragging(ScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* scrollView) {
        Q_UNUSED(scrollView);
    }
};

// A view whose content moves under it. The content offset is the content's point shown at the
// view's top left; negative while the content is pulled past its start.
class ScrollView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual QPointF contentOffset() const = 0;

    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* delegate() const { return m_delegate; }

protected:
    void tellDidScroll() {
        if (m_delegate) m_delegate->scrollViewDidScroll(this);
    }
    void tellWillBeginDragging() {
        if (m_delegate) m_delegate->scrollViewWillBeginDragging(this);
    }
    void tellDidEndScrollingAnimation() {
        if (m_delegate) m_delegate->scrollViewDidEndScrollingAnimation(this);
    }
    void dropDelegate() { m_delegate = nullptr; }

private:
    ScrollViewDelegate* m_delegate = nullptr;
};

}  // namespace platform
