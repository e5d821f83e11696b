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

// The phone-shaped window: 375 × 667 points with a 20-point status bar on top. Its root view
// (the "first subview") holds the root view controller's view, toasts and presented screens.
class Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 667;
    static constexpr int kStatusBarHeight = 20;

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;
    static Window* keyWindow();
    void makeKeyAndVisible();

    QWidget* rootView() const { return m_rootView; }
    void setRootViewController(ViewController* vc);
    ViewController* rootViewController() const;

    // The phone turned on its side: the window takes the landscape shape (kHeight × kWidth)
    // while a screen laid out for landscape shows, and the portrait shape again after it. The
    // device orientation follows the shape.
    void setLandscape(bool landscape);
    bool isLandscape() const { return width() > height(); }
    // The screen's bounds in landscape, whatever the shape now: the long side across.
    static QRectF landscapeBounds();

    int statusBarHeight() const { return m_statusBarHidden ? 0 : kStatusBarHeight; }
    void setStatusBarHidden(bool hidden);
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    static QRectF mainScreenBounds();

signals:
    void statusBarHiddenChanged(bool hidden);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* m_rootView;
    QWidget* m_statusBar;
    QPointer<ViewController> m_root;
    bool m_statusBarHidden = false;
};

}  // namespace platform
