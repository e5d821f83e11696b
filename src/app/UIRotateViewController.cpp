#include "app/UIRotateViewController.h"

#include <QPalette>
#include <QPixmap>
#include <cmath>

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextMeasure.h"

namespace app {

using platform::Device;
using platform::DeviceOrientation;

std::optional<ToastLayout> toastLayout(const QSizeF& screenBounds, DeviceOrientation orientation,
                                       const QSizeF& textSize) {
    // Single precision throughout, as the phone computes it.
    const float width = std::trunc(float(screenBounds.width()));
    const float height = std::trunc(float(screenBounds.height()));
    const float shortSide = std::min(width, height);
    const float longSide = std::max(width, height);
    float areaW = 0;
    float areaH = 0;
    switch (orientation) {
        case DeviceOrientation::LandscapeLeft:
        case DeviceOrientation::LandscapeRight:
            areaW = longSide;
            areaH = shortSide;
            break;
        case DeviceOrientation::Portrait:
        case DeviceOrientation::PortraitUpsideDown:
            areaW = shortSide;
            areaH = longSide;
            break;
        default:
            return std::nullopt;
    }
    const float w = float(textSize.width());
    const float h = float(textSize.height());
    const int lines = int(w / 200.0f + 1.0f);
    const float labelW = lines == 1 ? w + 20.0f : 220.0f;
    const float labelH = h * float(lines + 1);
    ToastLayout layout;
    layout.frame =
        QRectF((areaW - labelW) * 0.5f, (areaH / 5.0f) * 4.0f - labelH * 0.5f, labelW, labelH);
    layout.numberOfLines = lines;
    return layout;
}

UIRotateViewController::UIRotateViewController(QObject* parent) : ViewController(parent) {}

UIRotateViewController::~UIRotateViewController() {
    // The base destructor deletes the view after this part is gone: its destroyed signal must
    // no longer reach this object.
    disconnect(m_viewDestroyed);
    stopObserving();
    if (_label && !_label->parentWidget()) delete _label.data();
}

void UIRotateViewController::loadView() {
    auto* v = new QWidget;
    v->setObjectName(QStringLiteral("UIToast"));
    setView(v);
}

void UIRotateViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    initLabel();
    view()->setAutoFillBackground(false);  // the clear colour
    Device::current()->beginGeneratingDeviceOrientationNotifications();
    connect(Device::current(), &Device::orientationDidChange, this,
            &UIRotateViewController::orientationChanged);
    m_observing = true;
    // Taken down with its window: no later orientation change may build the view again.
    m_viewDestroyed = connect(view(), &QObject::destroyed, this, [this] {
        m_viewGone = true;
        stopObserving();
    });
}

void UIRotateViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    stopObserving();
}

void UIRotateViewController::stopObserving() {
    if (!m_observing) return;
    m_observing = false;
    Device::current()->endGeneratingDeviceOrientationNotifications();
    disconnect(Device::current(), &Device::orientationDidChange, this,
               &UIRotateViewController::orientationChanged);
}

void UIRotateViewController::orientationChanged() {
    fitScreenSize();
}

void UIRotateViewController::initLabel() {
    // Made without a parent: it joins the container only once a layout places it.
    _label = new platform::Label;
    _label->setObjectName(QStringLiteral("UIToastLabel"));
    setViewFollowsFrame(_label);  // as large as the toast's frame
    _label->setGeometry(0, 0, 200, 30);
    _label->setBackgroundColor(platform::colors::gray());
    _label->setCornerRadius(6);
    _label->setTextColor(platform::colors::white());
    _label->setAlignment(Qt::AlignCenter);
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(platform::systemFont(18));
}

void UIRotateViewController::setShowText(const QString& text, const QString& bgResPath) {
    _text = text;
    _bgRes = bgResPath;
    fitScreenSize();
}

void UIRotateViewController::fitScreenSize() {
    if (_text.isNull() || m_viewGone) return;
    const QFont font = platform::systemFont(kTextFontSize);
    const auto layout =
        toastLayout(platform::Window::mainScreenBounds().size(), Device::current()->orientation(),
                    platform::sizeOfText(_text, font));
    if (!layout) return;
    QWidget* container = view();
    // Whole pixels: the origin to the nearest one, the size rounded up only where the label's
    // own size is fractional, so the label stays as large as the layout made it.
    const QRectF& frame = layout->frame;
    setFrame(QRect(qRound(frame.x()), qRound(frame.y()), int(std::ceil(frame.width())),
                   int(std::ceil(frame.height()))));
    _label->setGeometry(0, 0, container->width(), container->height());
    _label->setFont(font);
    _label->setText(_text);
    _label->setNumberOfLines(layout->numberOfLines);
    if (!_bgRes.isNull()) {
        const QPixmap image(QStringLiteral(":/images/") + _bgRes);
        if (!image.isNull()) {
            QPalette p = _label->palette();
            p.setBrush(QPalette::Window, QBrush(image));
            _label->setPalette(p);
            _label->setAutoFillBackground(true);
        }
    }
    if (_label->parentWidget() != container) {
        _label->setParent(container);
        _label->show();
    }
    _label->raise();
}

}  // namespace app
