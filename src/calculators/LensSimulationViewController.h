#pragma once

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "calculators/LensPreview.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

namespace calculators {

// The lens simulator: a sensor size, a focal length and an aspect ratio picked on three
// pickers give the field of view, drawn as a rectangle over the live camera picture. The
// screen is laid out in landscape: while it shows, the window takes the landscape shape and
// the screen reads upright, as the phone turned on its side shows it.
class LensSimulationViewController : public platform::ViewController,
                                     public platform::PickerViewDataSource,
                                     public platform::PickerViewDelegate {
    Q_OBJECT
public:
    explicit LensSimulationViewController(QObject* parent = nullptr);
    ~LensSimulationViewController() override;

    bool prefersStatusBarHidden() const { return true; }

    // Picker data source and delegate.
    int numberOfComponentsInPickerView(platform::PickerView* picker) override;
    int pickerView_numberOfRowsInComponent(platform::PickerView* picker, int component) override;
    QString pickerView_titleForRow_forComponent(platform::PickerView* picker, int row,
                                                int component) override;
    QWidget* pickerView_viewForRow_forComponent_reusingView(platform::PickerView* picker, int row,
                                                            int component, QWidget* view) override;
    void pickerView_didSelectRow_inComponent(platform::PickerView* picker, int row,
                                             int component) override;

    void refresh();
    void clickUIView();
    void initialSession();
    // The first camera looking that way, or a null device.
    platform::CaptureDevice cameraWithPosition(platform::CaptureDevicePosition position);
    void setUpCameraLayer();

    // Properties.
    platform::CaptureSession* session() const { return m_session; }
    platform::CaptureDeviceInput* videoInput() const { return m_videoInput.get(); }
    platform::VideoPreviewLayer* previewLayer() const { return m_previewLayer; }
    QWidget* cameraShowView() const { return m_cameraShowView; }
    // The live picture's size in the normal view: the camera area's.
    float cameraShowViewWidth() const { return float(m_cameraAreaFrame.width()); }
    float cameraShowViewHeight() const { return float(m_cameraAreaFrame.height()); }
    platform::PickerView* pickerViewScale() const { return m_pickerViewScale; }
    platform::PickerView* pickerViewFocal() const { return m_pickerViewFocal; }
    platform::PickerView* pickerViewSize() const { return m_pickerViewSize; }
    float textSize() const { return m_textSize; }
    QStringList arrayScale() const { return m_arrayScale; }
    QStringList arrayFocal() const { return m_arrayFocal; }
    QStringList arraySize() const { return m_arraySize; }
    QStringList arrayScaleFloat() const { return m_arrayScaleFloat; }
    QStringList arraySizeFloat() const { return m_arraySizeFloat; }
    platform::Label* labelHorizontalAngel() const { return m_labelHorizontalAngel; }
    platform::Label* labelVerticalAngel() const { return m_labelVerticalAngel; }
    float scale() const { return m_scale; }
    float focal() const { return m_focal; }
    float size() const { return m_size; }
    LensPreview* lensPreview() const { return m_lensPreview; }
    int32_t horizontalAngel() const { return m_horizontalAngel; }
    int32_t verticalAngel() const { return m_verticalAngel; }
    bool enable() const { return m_enable; }
    float lensWidth() const { return m_lensWidth; }
    float lensHeight() const { return m_lensHeight; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The window may take any shape while the screen is up, and change it.
    void viewDidLayoutSubviews() override;

public:
    // The way back while the navigation bar is out of the landscape picture.
    platform::Button* backButton() const { return m_backButton; }
    bool performBackControl() override;

private:
    void computeAngles();
    void addPicker(QPointer<platform::PickerView>& property, bool indicator, int row);
    platform::Label* addLabel(const QString& text);
    // Every frame of the screen, from the root view's size: the one place of its formulas.
    void layoutScreen(const QSizeF& frame);
    void placeLabel(platform::Label* label, const QRectF& frame, bool newTextSize);
    void placeBackButton();
    // The camera area's content as the normal or the zoom view has it.
    void applyCameraFrames();

    platform::CaptureSession* m_session = nullptr;
    std::shared_ptr<platform::CaptureDeviceInput> m_videoInput;
    QPointer<platform::VideoPreviewLayer> m_previewLayer;
    QPointer<QWidget> m_cameraShowView;
    QPointer<platform::PickerView> m_pickerViewScale;
    QPointer<platform::PickerView> m_pickerViewFocal;
    QPointer<platform::PickerView> m_pickerViewSize;
    float m_textSize = 0;
    QStringList m_arrayScale, m_arrayFocal, m_arraySize;
    QStringList m_arrayScaleFloat, m_arraySizeFloat;
    QPointer<platform::Label> m_labelHorizontalAngel;
    QPointer<platform::Label> m_labelVerticalAngel;
    float m_scale = 0;
    float m_focal = 0;
    float m_size = 0;
    QPointer<LensPreview> m_lensPreview;
    int32_t m_horizontalAngel = 0;
    int32_t m_verticalAngel = 0;
    bool m_enable = false;
    float m_lensWidth = 0;
    float m_lensHeight = 0;
    bool m_statusBarWasHidden = false;
    bool m_navigationBarWasHidden = false;
    QPointer<platform::Button> m_backButton;
    QPointer<QWidget> m_cameraArea;  // the camera area, in the root view
    QRectF m_cameraAreaFrame;        // its frame as the formulas give it, before rounding
    QPointer<QWidget> m_column;
    QList<QPointer<platform::Label>> m_columnLabels;  // the five titles
    QSizeF m_laidOutFor;
};

}  // namespace calculators
