#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

// Where a toast's label goes: its frame in the coordinates of the view it is attached to, and
// its number of lines. Nothing for an orientation that is neither portrait nor landscape.
struct ToastLayout {
    QRectF frame;
    int numberOfLines = 1;
};
std::optional<ToastLayout> toastLayout(const QSizeF& screenBounds,
                                       platform::DeviceOrientation orientation,
                                       const QSizeF& textSize);

// Sizes and places one toast message and lays it out again when the device turns. Its view
// is a clear container exactly as large as the label.
class UIRotateViewController : public platform::ViewController {
    Q_OBJECT
public:
    static constexpr double kTextFontSize = 15;

    explicit UIRotateViewController(QObject* parent = nullptr);
    ~UIRotateViewController() override;

    void setShowText(const QString& text, const QString& bgResPath);
    void fitScreenSize();
    platform::Label* label() const { return _label; }
    void viewDidDisappear(bool animated) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void initLabel();
    void orientationChanged();
    void stopObserving();

    QPointer<platform::Label> _label;
    QString _text;
    QString _bgRes;
    bool m_observing = false;
    bool m_viewGone = false;
    QMetaObject::Connection m_viewDestroyed;
};

}  // namespace app
