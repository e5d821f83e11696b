#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {

class NavigationController;
class TabBarController;
class Storyboard;
class StoryboardSegue;

// A button of a navigation bar.
struct BarButtonItem {
    QString title;      // with an image, the button's accessible name
    QString imageName;  // a resource image (":/images/NAME.svg" or ".png"), drawn white
    std::function<void()> action;
    // A fixed space shows nothing and moves the items after it by `width` points; a negative
    // width pulls them toward the bar's edge.
    bool fixedSpace = false;
    int width = 0;

    static BarButtonItem space(int width) {
        BarButtonItem item;
        item.fixedSpace = true;
        item.width = width;
        return item;
    }
};

// What a screen shows in the navigation bar while it is on top.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    QString title() const { return m_title; }
    void setTitle(const QString& t);
    QList<BarButtonItem> leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(const QList<BarButtonItem>& items);
    QList<BarButtonItem> rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(const QList<BarButtonItem>& items);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString m_title;
    QList<BarButtonItem> m_left, m_right;
    bool m_hidesBack = false;
};

struct TabBarItem {
    QString title;
    QString imageName;
};

// A screen: owns its view (made on first use), gets the appearance callbacks from the
// container that shows it, and leads on through storyboard segues.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // The controller whose root view `view` is; nullptr for any other view.
    static ViewController* ofView(const QWidget* view);

    QString title() const { return m_title; }
    void setTitle(const QString& title);  // also the navigation item's title
    NavigationItem* navigationItem() { return &m_navigationItem; }
    TabBarItem& tabBarItem() { return m_tabBarItem; }

    ViewController* parentViewController() const;
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Storyboard
    QString storyboardIdentifier() const { return m_storyboardIdentifier; }
    Storyboard* storyboard() const { return m_storyboard; }
    void performSegue(const QString& identifier, QObject* sender);
    virtual bool shouldPerformSegue(const QString& identifier, QObject* sender);
    virtual void prepareForSegue(StoryboardSegue& segue, QObject* sender);

    // Modal presentation over the whole window (alerts, sheets), whichever screen presents:
    // the presented screen takes the window's whole root view, laid out again with the
    // window, above everything the window shows, until it is dismissed.
    void presentViewController(ViewController* vc, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }
    // The screens presented now, oldest first; in `window` only where one is given.
    static QList<ViewController*> presentedScreens(const QWidget* window = nullptr);

    // Lifecycle
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    // The one place a screen lays itself out: called on every change of its frame or of the
    // bars over it, and once more as the screen appears. The view then has the frame's size; where
    // the content turns out taller, the view grows to hold it afterwards and scrolls in its frame.
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    bool isVisible() const { return m_appearance == Appearance::Appeared; }

    // Does what the screen's back control does and returns true; false where it has none.
    // Escape and Alt+Left ask for it. A screen whose own control stands in for the
    // navigation bar's back button answers itself; a navigation stack answers for its top.
    virtual bool performBackControl() { return false; }

    // Used by containers: begin (will-) and end (did-) of an appearance change; forwarded
    // to the children the container shows.
    void setAppearing(bool appearing, bool animated);
    void setAppeared();

    // Space the bars take at the top and bottom of this screen's view.
    int topLayoutLength() const;
    int bottomLayoutLength() const;
    // The phone-wide column of a screen laid out for one phone width: Window::kWidth wide and
    // centred in a wider frame, the frame's whole width in a narrower one.
    QRect contentColumn() const;
    // What lies beside that column in the frame: the margins a laid-out screen adds to its own.
    QMargins columnMargins() const;

    // Where the container shows the screen, in the container's view. A screen whose content
    // needs more height than the frame gives scrolls inside it (wheel, scroll bar, and the
    // keyboard focus brings its control into sight); its view is then that much taller.
    void setFrame(const QRect& frame);
    QRect frame() const { return m_frame; }
    // The height the screen's controls need, bars below included; 0 when they fit whatever
    // the height. By default measured: the lowest control the view holds, the views that
    // follow the frame excepted, or its layout's minimum.
    virtual int contentHeight() const;
    // Says that `view`, a child of the screen's view, takes its size from the frame (a page,
    // a picture, a paging area): it fits any height, and the screen does not scroll for it.
    void setViewFollowsFrame(QWidget* view);
    // How far the content is scrolled up; 0 where it fits.
    int contentOffset() const { return m_offset; }
    void setContentOffset(int offset);
    int maximumContentOffset() const;
    // The scroll bar, shown only while the content is taller than the frame.
    QScrollBar* scrollBar() const { return m_scrollBar; }
    // Scrolls the content as little as brings `w` (a control of this screen) into the band
    // between the bars: as the focus moves to a control, and for a result a tap produced.
    void scrollToShow(QWidget* w);

protected:
    void setView(QWidget* view);
    virtual QList<ViewController*> appearanceChildren() const { return {}; }
    // Containers lay their children out in their frames and never scroll themselves.
    virtual bool scrollsWhenTaller() const { return true; }

private:
    friend class Storyboard;
    friend class ScreenLayoutWatcher;
    void layOutInFrame();
    void fitContent();
    void placeView();
    void scheduleFit();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    QPointer<QWidget> m_view;
    bool m_loading = false;
    QString m_title;
    NavigationItem m_navigationItem;
    TabBarItem m_tabBarItem;
    QString m_storyboardIdentifier;
    Storyboard* m_storyboard = nullptr;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_lastAnimated = false;
    QRect m_frame;
    QSize m_placedSize;  // the size this controller last gave its view
    // The bars' lengths the screen was last laid out for: a bar shown or hidden lays it out
    // again in the same frame.
    int m_laidOutTop = -1;
    int m_laidOutBottom = -1;
    QList<QPointer<QWidget>> m_followingFrame;
    int m_contentHeight = 0;
    int m_offset = 0;
    bool m_fitPending = false;
    QPointer<QScrollBar> m_scrollBar;
};

}  // namespace platform
