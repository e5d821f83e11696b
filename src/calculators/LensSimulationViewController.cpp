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

    // Made here, placed by layoutScreen(): in the frame as read after the turn first, then on
    // every change of the view's size.
    // The column's text size first: the labels and the pickers' rows are made in it.
    m_textSize = lensLayout(platform::Window::landscapeBounds()).textSize;
    m_cameraArea = new QWidget(root);  // clips the live picture the zoom view enlarges
    m_cameraArea->show();  // the content is on screen already: new subviews need showing
    m_cameraShowView = new QWidget(m_cameraArea);
    m_cameraShowView->setObjectName(QStringLiteral("cameraShowView"));
    m_cameraShowView->show();

    m_column = new QWidget(root);
    m_column->setAutoFillBackground(true);
    QPalette pal = m_column->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_column->setPalette(pal);
    m_column->show();

    const QStringList titles = {QStringLiteral("画面比例"), QStringLiteral("镜头焦距（mm）"),
                                QStringLiteral("靶面尺寸（英寸）"), QStringLiteral("最大水平视角"),
                                QStringLiteral("最大垂直视角")};
    m_columnLabels.append(addLabel(titles[0]));
    addPicker(m_pickerViewScale, true, 0);
    m_columnLabels.append(addLabel(titles[1]));
    addPicker(m_pickerViewFocal, true, 2);
    m_columnLabels.append(addLabel(titles[2]));
    // Its indicator is not asked for; shown all the same so the three wheels look alike.
    addPicker(m_pickerViewSize, true, 3);
    m_columnLabels.append(addLabel(titles[3]));
    m_labelHorizontalAngel = addLabel(QString());
    m_columnLabels.append(addLabel(titles[4]));
    m_labelVerticalAngel = addLabel(QString());
    m_pickerViewScale->setObjectName(QStringLiteral("pickerViewScale"));
    m_pickerViewFocal->setObjectName(QStringLiteral("pickerViewFocal"));
    m_pickerViewSize->setObjectName(QStringLiteral("pickerViewSize"));
    m_labelHorizontalAngel->setObjectName(QStringLiteral("labelHorizontalAngel"));
    m_labelVerticalAngel->setObjectName(QStringLiteral("labelVerticalAngel"));

    // The frame as read after the turn: the long side across, the short side down.
    layoutScreen(platform::Window::landscapeBounds().size());
    m_cameraShowView->setGeometry(pixelRect(QRectF(QPointF(0, 0), m_cameraAreaFrame.size())));
    auto* overlay = new LensPreview(QRectF(QPointF(0, 0), m_cameraAreaFrame.size()));
    m_lensPreview = overlay;
    refresh();
    auto* tap = new platform::TapGestureRecognizer([this] { clickUIView(); });
    tap->addToView(overlay);
    overlay->setParent(root);
    overlay->setGeometry(pixelRect(m_cameraAreaFrame));
    overlay->show();
    // The layout fits the picture and the column into any frame.
    for (QWidget* follows : {m_cameraArea.data(), m_column.data(), static_cast<QWidget*>(overlay)})
        setViewFollowsFrame(follows);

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
    connect(m_backButton, &platform::Button::touchUpInside, this, [this] {
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    });
    m_backButton->show();
    placeBackButton();

    m_enable = true;
    initialSession();
}

void LensSimulationViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!m_lensPreview) return;  // still loading: viewDidLoad lays the screen out
    const QSizeF frame = view()->size();
    if (frame.isEmpty() || frame == m_laidOutFor) return;
    layoutScreen(frame);
    m_lensPreview->setGeometry(pixelRect(m_cameraAreaFrame));
    placeBackButton();
    // The rectangle, the zoom and the live picture over the area's new size.
    refresh();
    applyCameraFrames();
}

void LensSimulationViewController::layoutScreen(const QSizeF& frame) {
    m_laidOutFor = frame;
    const LensLayout l = lensLayout(QRectF(QPointF(0, 0), frame));
    const bool newTextSize = m_textSize != l.textSize;
    m_textSize = l.textSize;
    m_cameraAreaFrame = l.cameraArea();
    m_cameraArea->setGeometry(pixelRect(m_cameraAreaFrame));
    m_column->setGeometry(pixelRect(l.column));

    // Titles at 1, 5, 9, 13 and 15 units, the pickers 3 units high under the first three,
    // the results under the last two.
    const int titleRows[] = {1, 5, 9, 13, 15};
    for (int i = 0; i < m_columnLabels.size(); ++i)
        placeLabel(m_columnLabels[i], l.controlRow(titleRows[i], 1), newTextSize);
    m_pickerViewScale->setGeometry(pixelRect(l.controlRow(2, 3)));
    m_pickerViewFocal->setGeometry(pixelRect(l.controlRow(6, 3)));
    m_pickerViewSize->setGeometry(pixelRect(l.controlRow(10, 3)));
    placeLabel(m_labelHorizontalAngel, l.controlRow(14, 1), newTextSize);
    placeLabel(m_labelVerticalAngel, l.controlRow(16, 1), newTextSize);
    if (newTextSize) {
        // Rows made before keep their label; only the size of its text follows.
        for (PickerView* p :
             {m_pickerViewScale.data(), m_pickerViewFocal.data(), m_pickerViewSize.data()})
            for (auto* row : p->findChildren<platform::ShrinkingLabel*>())
                row->setFontSize(m_textSize, true);
    }
}

void LensSimulationViewController::placeLabel(platform::Label* label, const QRectF& frame,
                                              bool newTextSize) {
    label->setGeometry(pixelRect(frame));
    if (newTextSize) label->setFontSize(m_textSize, true);
}

void LensSimulationViewController::placeBackButton() {
    if (!m_backButton) return;
    // In the camera area's top right corner, clear of the overlay's line at its top left.
    const QRectF a = m_cameraAreaFrame;
    m_backButton->setGeometry(pixelRect(QRectF(a.right() - 8 - 72, a.top() + 8, 72, 30)));
    m_backButton->raise();
}

void LensSimulationViewController::applyCameraFrames() {
    const float W = cameraShowViewWidth(), H = cameraShowViewHeight();
    if (m_enable) {
        if (m_cameraShowView) m_cameraShowView->setGeometry(pixelRect(QRectF(0, 0, W, H)));
        if (m_previewLayer) m_previewLayer->setGeometry(pixelRect(QRectF(0, 0, W, H)));
        return;
    }
    const ZoomFrames z = zoomFrames({m_lensWidth, m_lensHeight}, W, H);
    if (m_lensPreview) m_lensPreview->showRectLens(z.overlayRect, 5);
    if (m_cameraShowView) m_cameraShowView->setGeometry(pixelRect(z.cameraFrame));
    if (m_previewLayer) m_previewLayer->setGeometry(pixelRect(z.previewFrame));
}

platform::Label* LensSimulationViewController::addLabel(const QString& text) {
    auto* label = new platform::Label(text, view());
    label->setFontSize(m_textSize, true);
    label->setAlignment(Qt::AlignCenter);
    label->show();
    return label;
}

void LensSimulationViewController::addPicker(QPointer<PickerView>& property, bool indicator,
                                             int row) {
    auto* picker = new PickerView(view());
    property = picker;  // first, so the data source knows the picker by its property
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
    const float W = cameraShowViewWidth(), H = cameraShowViewHeight();
    const LensSize lens = lensSize(m_horizontalAngel, m_verticalAngel, W, H);
    m_lensWidth = lens.width;
    m_lensHeight = lens.height;
    if (m_lensPreview)
        m_lensPreview->showRectLens(lensRect(lens, W, H),
                                    lensWarningType(m_horizontalAngel, m_verticalAngel));
}

void LensSimulationViewController::clickUIView() {
    const QList<QPointer<PickerView>> pickers = {m_pickerViewScale, m_pickerViewFocal,
                                                 m_pickerViewSize};
    m_enable = !m_enable;
    for (const auto& p : pickers) {
        if (!p) continue;
        p->setUserInteractionEnabled(m_enable);
        p->setAlpha(m_enable ? 1.0 : 0.5);
    }
    // Back in the normal view, a fresh refresh brings back its rectangle.
    if (m_enable) refresh();
    applyCameraFrames();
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
