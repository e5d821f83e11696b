#include "calculators/LensSimulationViewController.h"

#include <cmath>

#include "calculators/LensMath.h"
#include "calculators/LensPreview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShrinkingLabel.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

using platform::PickerView;

namespace calculators {

namespace {
// Frames are worked out in fractional points; widgets sit on whole ones. Rounding the edges
// rather than the sizes keeps neighbours flush.
QRect pixelRect(const QRectF& r) {
    const int x0 = int(std::lround(r.left())), y0 = int(std::lround(r.top()));
    const int x1 = int(std::lround(r.right())), y1 = int(std::lround(r.bottom()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QString angleText(int32_t degrees) {
    return QStringLiteral("%1˚").arg(degrees);
}
}  // namespace

LensSimulationViewController::LensSimulationViewController(QObject* parent)
    : ViewController(parent) {}

LensSimulationViewController::~LensSimulationViewController() = default;

void LensSimulationViewController::loadView() {
    // The storyboard's root view, as large as the screen held on its side: the phone turns the
    // root view a quarter turn inside its portrait interface; here the window itself turns
    // (viewWillAppear), so the screen shows upright with the geometry worked out for the turn.
    auto* root = new QWidget;
    root->resize(platform::Window::landscapeBounds().size().toSize());
    setView(root);
}

void LensSimulationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    QWidget* root = view();

    m_arrayScale = {QStringLiteral("4:3"), QStringLiteral("16:9")};
    m_arrayScaleFloat = {QStringLiteral("1.33"), QStringLiteral("1.78")};
    m_arrayFocal = {QStringLiteral("2.8"),  QStringLiteral("3.6"), QStringLiteral("4.0"),
                    QStringLiteral("6.0"),  QStringLiteral("8.0"), QStringLiteral("12.0"),
                    QStringLiteral("16.0"), QStringLiteral("25.0")};
    m_arraySize = {QStringLiteral("1/2.0"), QStringLiteral("1/2.5"), QStringLiteral("1/3"),
                   QStringLiteral("1/4")};
    m_arraySizeFloat = {QStringLiteral("0.5"), QStringLiteral("0.4"), QStringLiteral("0.33"),
                        QStringLiteral("0.25")};
    m_scale = decimalValue(m_arrayScaleFloat[0]);
    m_focal = decimalValue(m_arrayFocal[2]);
    m_size = decimalValue(m_arraySizeFloat[3]);
    computeAngles();

    // The frame as read after the turn: the long side across, the short side down.
    const LensLayout l = lensLayout(platform::Window::landscapeBounds());
    const float W = l.cameraWidth, H = l.cameraHeight, C = l.columnWidth, t = l.unit;
    m_cameraShowViewWidth = W;
    m_cameraShowViewHeight = H;
    m_textSize = l.textSize;

    QWidget* content = root;
    m_cameraShowView = new QWidget(content);
    m_cameraShowView->setObjectName(QStringLiteral("cameraShowView"));
    m_cameraShowView->setGeometry(pixelRect(QRectF(0, 0, W, H)));
    m_cameraShowView->show();  // the content is on screen already: new subviews need showing

    auto* column = new QWidget(content);
    column->setGeometry(pixelRect(QRectF(W, 0, C, H)));
    column->setAutoFillBackground(true);
    QPalette pal = column->palette();
    pal.setColor(QPalette::Window, Qt::white);
    column->setPalette(pal);
    column->show();

    addLabel(QStringLiteral("画面比例"), QRectF(W, t, C, t));
    addPicker(m_pickerViewScale, QRectF(W, 2 * t, C, 3 * t), true, 0);
    addLabel(QStringLiteral("镜头焦距（mm）"), QRectF(W, 5 * t, C, t));
    addPicker(m_pickerViewFocal, QRectF(W, 6 * t, C, 3 * t), true, 2);
    addLabel(QStringLiteral("靶面尺寸（英寸）"), QRectF(W, 9 * t, C, t));
    // Its indicator is not asked for; shown all the same so the three wheels look alike.
    addPicker(m_pickerViewSize, QRectF(W, 10 * t, C, 3 * t), true, 3);
    addLabel(QStringLiteral("最大水平视角"), QRectF(W, 13 * t, C, t));
    m_labelHorizontalAngel = addLabel(QString(), QRectF(W, 14 * t, C, t));
    addLabel(QStringLiteral("最大垂直视角"), QRectF(W, 15 * t, C, t));
    m_labelVerticalAngel = addLabel(QString(), QRectF(W, 16 * t, C, t));
    m_pickerViewScale->setObjectName(QStringLiteral("pickerViewScale"));
    m_pickerViewFocal->setObjectName(QStringLiteral("pickerViewFocal"));
    m_pickerViewSize->setObjectName(QStringLiteral("pickerViewSize"));
    m_labelHorizontalAngel->setObjectName(QStringLiteral("labelHorizontalAngel"));
    m_labelVerticalAngel->setObjectName(QStringLiteral("labelVerticalAngel"));

    const QRectF cameraArea(0, 0, W, H);
    auto* overlay = new LensPreview(cameraArea);
    m_lensPreview = overlay;
    refresh();
    auto* tap = new platform::TapGestureRecognizer([this] { clickUIView(); });
    tap->addToView(overlay);
    overlay->setParent(content);
    overlay->setGeometry(pixelRect(cameraArea));
    overlay->show();

    // The navigation bar would cover the column's titles in the landscape window (on the
    // phone it stays at the side of the turned screen), so the screen shows a small back
    // button over the camera area's top right corner instead while it is up: the overlay
    // writes its texts from the left edge.
    m_backButton = new platform::Button(root);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setTitle(QStringLiteral("‹ 返回"));
    m_backButton->setAccessibleName(QStringLiteral("返回"));
    m_backButton->setTitleColor(Qt::white);
    m_backButton->setBackgroundColor(QColor(0, 0, 0, 110));
    m_backButton->setCornerRadius(6);
    m_backButton->setFontSize(15);
    m_backButton->setGeometry(pixelRect(QRectF(W - 8 - 72, 8, 72, 30)));
    connect(m_backButton, &platform::Button::touchUpInside, this, [this] {
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    });
    m_backButton->show();

    m_enable = true;
    initialSession();
}

platform::Label* LensSimulationViewController::addLabel(const QString& text, const QRectF& frame) {
    auto* label = new platform::Label(text, view());
    label->setGeometry(pixelRect(frame));
    label->setFontSize(m_textSize, true);
    label->setAlignment(Qt::AlignCenter);
    label->show();
    return label;
}

void LensSimulationViewController::addPicker(QPointer<PickerView>& property, const QRectF& frame,
                                             bool indicator, int row) {
    auto* picker = new PickerView(view());
    property = picker;  // first, so the data source knows the picker by its property
    picker->setGeometry(pixelRect(frame));
    picker->setShowsSelectionIndicator(indicator);
    picker->setDelegate(this);
    picker->setDataSource(this);
    picker->selectRow(row, 0, true);
    picker->show();
}

void LensSimulationViewController::computeAngles() {
    const LensAngles a = lensAngles(m_size, m_focal, m_scale);
    m_horizontalAngel = a.horizontal;
    m_verticalAngel = a.vertical;
}

int LensSimulationViewController::numberOfComponentsInPickerView(PickerView*) {
    return 1;
}

int LensSimulationViewController::pickerView_numberOfRowsInComponent(PickerView* picker, int) {
    if (picker == m_pickerViewScale) return 2;
    if (picker == m_pickerViewFocal) return 8;
    if (picker == m_pickerViewSize) return 4;
    return 0;
}

QString LensSimulationViewController::pickerView_titleForRow_forComponent(PickerView* picker,
                                                                          int row, int) {
    const QStringList* list = nullptr;
    if (picker == m_pickerViewScale)
        list = &m_arrayScale;
    else if (picker == m_pickerViewFocal)
        list = &m_arrayFocal;
    else if (picker == m_pickerViewSize)
        list = &m_arraySize;
    if (!list || row < 0 || row >= list->size()) return {};
    return list->at(row);
}

QWidget* LensSimulationViewController::pickerView_viewForRow_forComponent_reusingView(
    PickerView* picker, int row, int component, QWidget* view) {
    return platform::ShrinkingLabel::pickerRow(
        pickerView_titleForRow_forComponent(picker, row, component), view, m_textSize);
}

void LensSimulationViewController::pickerView_didSelectRow_inComponent(PickerView* picker, int row,
                                                                       int) {
    if (picker == m_pickerViewScale && row >= 0 && row < m_arrayScaleFloat.size())
        m_scale = decimalValue(m_arrayScaleFloat[row]);
    else if (picker == m_pickerViewFocal && row >= 0 && row < m_arrayFocal.size())
        m_focal = decimalValue(m_arrayFocal[row]);
    else if (picker == m_pickerViewSize && row >= 0 && row < m_arraySizeFloat.size())
        m_size = decimalValue(m_arraySizeFloat[row]);
    computeAngles();
    refresh();
}

void LensSimulationViewController::refresh() {
    if (m_labelHorizontalAngel) m_labelHorizontalAngel->setText(angleText(m_horizontalAngel));
    if (m_labelVerticalAngel) m_labelVerticalAngel->setText(angleText(m_verticalAngel));
    const float W = m_cameraShowViewWidth, H = m_cameraShowViewHeight;
    const LensSize lens = lensSize(m_horizontalAngel, m_verticalAngel, W, H);
    m_lensWidth = lens.width;
    m_lensHeight = lens.height;
    if (m_lensPreview)
        m_lensPreview->showRectLens(lensRect(lens, W, H),
                                    lensWarningType(m_horizontalAngel, m_verticalAngel));
}

void LensSimulationViewController::clickUIView() {
    const float W = m_cameraShowViewWidth, H = m_cameraShowViewHeight;
    const QList<QPointer<PickerView>> pickers = {m_pickerViewScale, m_pickerViewFocal,
                                                 m_pickerViewSize};
    if (m_enable) {
        m_enable = false;
        for (const auto& p : pickers) {
            if (!p) continue;
            p->setUserInteractionEnabled(false);
            p->setAlpha(0.5);
        }
        const ZoomFrames z = zoomFrames({m_lensWidth, m_lensHeight}, W, H);
        if (m_lensPreview) m_lensPreview->showRectLens(z.overlayRect, 5);
        if (m_cameraShowView) m_cameraShowView->setGeometry(pixelRect(z.cameraFrame));
        if (m_previewLayer) m_previewLayer->setGeometry(pixelRect(z.previewFrame));
    } else {
        m_enable = true;
        for (const auto& p : pickers) {
            if (!p) continue;
            p->setUserInteractionEnabled(true);
            p->setAlpha(1.0);
        }
        refresh();
        if (m_cameraShowView) m_cameraShowView->setGeometry(pixelRect(QRectF(0, 0, W, H)));
        if (m_previewLayer) m_previewLayer->setGeometry(pixelRect(QRectF(0, 0, W, H)));
    }
}

void LensSimulationViewController::initialSession() {
    m_session = new platform::CaptureSession(this);
    m_session->setSessionPreset(platform::CaptureSessionPreset::Photo);
    const platform::CaptureDevice camera =
        cameraWithPosition(platform::CaptureDevicePosition::Back);
    // No back camera, or none that opens: the screen goes on without a live picture.
    m_videoInput = platform::CaptureDeviceInput::deviceInputWithDevice(camera);
    if (m_videoInput && m_session->canAddInput(m_videoInput.get()))
        m_session->addInput(m_videoInput);
}

platform::CaptureDevice LensSimulationViewController::cameraWithPosition(
    platform::CaptureDevicePosition position) {
    for (const auto& device :
         platform::CaptureDevice::devicesWithMediaType(platform::MediaType::Video))
        if (device.position() == position) return device;
    return {};
}

void LensSimulationViewController::setUpCameraLayer() {
    if (m_previewLayer || !m_cameraShowView) return;
    auto* layer = new platform::VideoPreviewLayer(m_session, m_cameraShowView);
    m_previewLayer = layer;
    layer->setGeometry(m_cameraShowView->rect());
    layer->setVideoGravity(platform::VideoGravity::ResizeAspect);
    layer->setVideoOrientation(platform::VideoOrientation::LandscapeRight);
    layer->lower();
    layer->show();
}

bool LensSimulationViewController::performBackControl() {
    // The screen's own back button stands in for the hidden bar's.
    if (!m_backButton || !m_backButton->isVisible()) return false;
    m_backButton->tap();
    return true;
}

void LensSimulationViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* window = platform::Window::keyWindow()) {
        m_statusBarWasHidden = window->isStatusBarHidden();
        window->setStatusBarHidden(prefersStatusBarHidden());
        window->setLandscape(true);
    }
    if (auto* nav = navigationController()) {
        m_navigationBarWasHidden = nav->isNavigationBarHidden();
        nav->setNavigationBarHidden(true, false);
        if (m_backButton) {
            const QString back = nav->backTitleFor(this);
            m_backButton->setTitle(QStringLiteral("‹ ") +
                                   (back.isEmpty() ? QStringLiteral("返回") : back));
        }
    }
    if (m_backButton) m_backButton->raise();
    setUpCameraLayer();
}

void LensSimulationViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (m_session) m_session->startRunning();
}

void LensSimulationViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (auto* window = platform::Window::keyWindow()) {
        window->setStatusBarHidden(m_statusBarWasHidden);
        window->setLandscape(false);
    }
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(m_navigationBarWasHidden, false);
}

void LensSimulationViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    if (m_session) m_session->stopRunning();
}

}  // namespace calculators
