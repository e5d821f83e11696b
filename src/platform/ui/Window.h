#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace platform {

class ViewController;

// Device orientation as the phone reports it. Only Portrait/Landscape come from the window's
// shape; the others (face up, face down, unknown) are set by tests.
enum class DeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown
};

class Device : public QObject {
    Q_OBJECT
public:
    static Device* current();
    DeviceOrientation orientation() const { return m_orientation; }
    void setOrientation(DeviceOrientation o);  // posts orientationDidChange while generating
    void beginGeneratingDeviceOrientationNotifications() { ++m_generating; }
    void endGeneratingDeviceOrientationNotifications() {
        if (m_generating > 0) --m_generating;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return m_generating > 0; }

signals:
    void orientationDidChange();

private:
    DeviceOrientation m_orientation = DeviceOrientation::Portrait;
    int m_generating = 0;
};

// Application-wide notifications.
class Application : public QObject {
    Q_OBJECT
public:
    static Application* shared();
    void postDidBecomeActive() { emit didBecomeActive(); }

signals:
    void didBecomeActive();
};

// The app's window, opening phone-sized (375 × 667 points). A desktop window has no status bar
// above its screens: its height is 0 unless a test of a phone's worked example sets the
// phone's 20 points. Its root view (the "first subview") holds the root view controller's
// view, toasts and presented screens. The quit key (Ctrl+Q) closes it.
class Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 667;
    // What a phone's status bar takes at the top; the layouts of the screens follow it.
    static constexpr int kPhoneStatusBarHeight = 20;
    // The smallest window every screen is laid out for; turned on its side with the window
    // while a landscape screen shows (setLandscape).
    static constexpr QSize kMinimumSize{320, 480};

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;
    static Window* keyWindow();
    void makeKeyAndVisible();

    QWidget* rootView() const { return m_rootView; }
    void setRootViewController(ViewController* vc);
    ViewController* rootViewController() const;

    // The phone turned on its side, while a screen laid out for landscape shows. Turning
    // remembers the window's size; a portrait window is turned (its sides swapped, the
    // minimum then allowing either shape), a landscape or maximised one is left as it is. Turning
    // back gives back exactly the remembered size, whatever the user resized the window to
    // meanwhile. The device orientation follows the shape.
    void setLandscape(bool landscape);
    bool isLandscape() const { return width() > height(); }
    // The screen's bounds in landscape, whatever the shape now: the long side across.
    static QRectF landscapeBounds();

    int statusBarHeight() const { return m_statusBarHidden ? 0 : s_statusBarHeight; }
    // The key window's status-bar height, or the platform's when there is no window yet.
    static int currentStatusBarHeight();
    // The platform's status-bar height for every window: 0 on the desktop. Nothing is drawn
    // there whatever the height; set before the screens are laid out.
    static void setStatusBarHeight(int height) { s_statusBarHeight = height; }
    void setStatusBarHidden(bool hidden);
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    static QRectF mainScreenBounds();

signals:
    void statusBarHiddenChanged(bool hidden);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layOutScreens();
    QWidget* m_rootView;
    QPointer<ViewController> m_root;
    bool m_statusBarHidden = false;
    bool m_turnedToLandscape = false;  // between setLandscape(true) and setLandscape(false)
    QSize m_sizeBeforeLandscape;
    QSize m_minimumBeforeLandscape;
    static inline int s_statusBarHeight = 0;
};

}  // namespace platform
