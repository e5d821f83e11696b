/*
 * Works out the disk space for a surveillance setup from a channel count, a number of days and a
 * bit rate, and shows it in gigabytes. loadView builds the form, and viewDidLoad then fills the
 * picker's lists through initData and wires the fields, the picker and the button. The picker has
 * two wheels: the first picks one of three categories and the second lists that category's
 * entries. The picker callbacks keep m_stream matched to the second wheel through a bit-rate list
 * that runs parallel to the label list. calculate reads both entries and sends them with m_stream
 * to storageSpaceGigabytes, then shows either the result or an alert.
 */
#include "calculators/StorageViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "calculators/StorageMath.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShrinkingLabel.h"
#include "platform/ui/TapGestureRecognizer.h"

using platform::PickerView;

namespace calculators {

StorageViewController::StorageViewController(QObject* parent) : ViewController(parent) {}

StorageViewController::~StorageViewController() = default;

void StorageViewController::loadView() {
    // The scene: the two entries, the bit-rate picker, the button and the result.
    auto* v = new QWidget;
    setView(v);
    auto* col = new QVBoxLayout(v);
    col->setSpacing(12);

    // Builds one caption-and-field row, appends it to the column and returns the field so the
    // caller can keep it. The digits-only hint only asks for a numeric keyboard; any text can
    // still arrive, and storageEntryValue stops at the first non-digit.
    auto entryRow = [&](const QString& caption, const QString& placeholder) {
        auto* row = new QHBoxLayout;
        auto* label = new platform::Label(caption, v);
        label->setFontSize(16);
        label->setFixedWidth(80);
        auto* field = new platform::TextField(v);
        field->setPlaceholderText(placeholder);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setFixedHeight(36);
        field->setStyleSheet(QStringLiteral(
            "QLineEdit{border:1px solid #c8c8c8;border-radius:5px;padding:0 8px;font-size:16px;}"));
        row->addWidget(label);
        row->addWidget(field);
        col->addLayout(row);
        return field;
    };
    m_textFieldCounts = entryRow(QStringLiteral("监控路数"), QStringLiteral("路"));
    m_textFieldCounts->setObjectName(QStringLiteral("textFieldCounts"));
    m_textFieldDays = entryRow(QStringLiteral("保存天数"), QStringLiteral("天"));
    m_textFieldDays->setObjectName(QStringLiteral("textFieldDays"));

    auto* pickerCaption = new platform::Label(QStringLiteral("码流"), v);
    pickerCaption->setFontSize(16);
    col->addWidget(pickerCaption);
    m_pickerView = new PickerView(v);
    m_pickerView->setObjectName(QStringLiteral("pickerView"));
    m_pickerView->setFixedHeight(180);
    col->addWidget(m_pickerView);

    m_buttonCalculate = new platform::Button(QStringLiteral("计算"), v);
    m_buttonCalculate->setObjectName(QStringLiteral("buttonCalculate"));
    m_buttonCalculate->setFixedHeight(44);
    m_buttonCalculate->setBackgroundColor(QColor(0, 122, 255));
    m_buttonCalculate->setTitleColor(Qt::white);
    m_buttonCalculate->setCornerRadius(5);
    m_buttonCalculate->setFontSize(17);
    col->addWidget(m_buttonCalculate);

    m_labelSpace = new platform::Label(v);
    m_labelSpace->setObjectName(QStringLiteral("labelSpace"));
    m_labelSpace->setAlignment(Qt::AlignCenter);
    m_labelSpace->setFontSize(24, true);
    m_labelSpace->setFixedHeight(44);
    col->addWidget(m_labelSpace);
    col->addStretch();

    // A tap beside the controls puts the keyboard away.
    auto* tap = new platform::TapGestureRecognizer([this] { hideKeybord(view()); });
    // The tap passes the root view, but hideKeybord ignores its argument and resigns both fields.
    tap->addToView(v);
}

void StorageViewController::viewDidLayoutSubviews() {
    // A phone's column, centred in a wider window; a shorter one scrolls.
    view()->layout()->setContentsMargins(QMargins(20, topLayoutLength() + 20, 20, 20) +
                                         columnMargins());
}

void StorageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("存储计算"));
    initData();
    // Return on either field ends editing through textFieldShouldReturn; a field missing at this
    // point is skipped.
    for (platform::TextField* field : {m_textFieldCounts.data(), m_textFieldDays.data()}) {
        if (!field) continue;
        connect(field, &platform::TextField::didEndOnExit, this,
                [this, field] { textFieldShouldReturn(field); });
    }
    if (m_pickerView) {
        m_pickerView->setDelegate(this);
        m_pickerView->setDataSource(this);
        m_pickerView->setShowsSelectionIndicator(true);
    }
    if (m_buttonCalculate)
        connect(m_buttonCalculate, &platform::Button::touchUpInside, this,
                &StorageViewController::calculate);
}

void StorageViewController::initData() {
    m_arrayTitle = {QStringLiteral("常用"), QStringLiteral("按码流"), QStringLiteral("按像素")};
    // Each label list matches the bit-rate list at the same index in m_arrayStreams, entry for
    // entry: 8, 13 and 9 entries per category. A label added to one list without a matching bit
    // rate in the other would pair rows with the wrong bit rate.
    m_arrayData = {
        {QStringLiteral("480线以下"), QStringLiteral("700线以下"), QStringLiteral("700线以上"),
         QStringLiteral("100万720P"), QStringLiteral("130万960P"), QStringLiteral("200万1080P"),
         QStringLiteral("300万"), QStringLiteral("500万")},
        {QStringLiteral("512Kbps"), QStringLiteral("1024Kbps"), QStringLiteral("1536Kbps"),
         QStringLiteral("2048Kbps"), QStringLiteral("3072Kbps"), QStringLiteral("4096Kbps"),
         QStringLiteral("6144Kbps"), QStringLiteral("8192Kbps"), QStringLiteral("10240Kbps"),
         QStringLiteral("12288Kbps"), QStringLiteral("16384Kbps"), QStringLiteral("24576Kbps"),
         QStringLiteral("32768Kbps")},
        {QStringLiteral("CIF(352x288)"), QStringLiteral("DI(704x576)"),
         QStringLiteral("960H(960x576)"), QStringLiteral("100W像素(1280x720)"),
         QStringLiteral("130W像素(1280x960)"), QStringLiteral("200W像素(1920x1080)"),
         QStringLiteral("300W像素(2048x1536)"), QStringLiteral("500W像素(2560x1920)"),
         QStringLiteral("4K高清(3840x2160)")}};
    m_arrayStreams = {{"512", "1024", "1536", "2048", "4096", "8192", "12288", "16384"},
                      {"512", "1024", "1536", "2048", "3072", "4096", "6144", "8192", "10240",
                       "12288", "16384", "24576", "32768"},
                      {"512", "1024", "1536", "2048", "4096", "8192", "12288", "16384", "32768"}};
    // The starting state is category 0, row 0, so m_stream starts at 512 Kbps.
    m_arrayCurrentData = m_arrayData[0];
    m_arrayCurrentStreams = m_arrayStreams[0];
    m_stream = m_arrayCurrentStreams[0].toInt();
}

int StorageViewController::numberOfComponentsInPickerView(PickerView*) {
    return 2;
}

int StorageViewController::pickerView_numberOfRowsInComponent(PickerView*, int component) {
    if (component == 0) return int(m_arrayTitle.size());
    if (component == 1) return int(m_arrayCurrentData.size());
    return 0;
}

QString StorageViewController::pickerView_titleForRow_forComponent(PickerView*, int row,
                                                                   int component) {
    // Component 0 lists the categories and component 1 lists the current category's entries; any
    // other component, or a row out of range, gets an empty title.
    const QStringList* list = component == 0   ? &m_arrayTitle
                              : component == 1 ? &m_arrayCurrentData
                                               : nullptr;
    if (!list || row < 0 || row >= list->size()) return {};
    return list->at(row);
}

QWidget* StorageViewController::pickerView_viewForRow_forComponent_reusingView(PickerView* picker,
                                                                               int row,
                                                                               int component,
                                                                               QWidget* view) {
    // Each row is a shrinking label at a fixed size of 15, reusing the view the picker hands back
    // when there is one.
    return platform::ShrinkingLabel::pickerRow(
        pickerView_titleForRow_forComponent(picker, row, component), view, 15);
}

void StorageViewController::pickerView_didSelectRow_inComponent(PickerView* picker, int row,
                                                                int component) {
    if (component == 1) {
        if (row >= 0 && row < m_arrayCurrentStreams.size())
            m_stream = storageEntryValue(m_arrayCurrentStreams[row]);
    } else if (component == 0) {
        if (row < 0 || row >= m_arrayData.size()) return;
        // The current list is swapped before reloadComponent so that the second wheel reloads with
        // the new category's rows.
        m_arrayCurrentData = m_arrayData[row];
        picker->reloadComponent(1);
        m_arrayCurrentStreams = m_arrayStreams[row];
        // The selection is read after the reload, so the bit rate matches whichever row the second
        // wheel now shows; if that row is out of range, m_stream keeps its previous value.
        const int shown = picker->selectedRowInComponent(1);
        if (shown >= 0 && shown < m_arrayCurrentStreams.size())
            m_stream = storageEntryValue(m_arrayCurrentStreams[shown]);
    }
}

void StorageViewController::calculate() {
    // An empty or non-numeric entry reads as 0 and gives a result of 0 GB, not an alert.
    const int32_t counts =
        storageEntryValue(m_textFieldCounts ? m_textFieldCounts->text() : QString());
    const int32_t days = storageEntryValue(m_textFieldDays ? m_textFieldDays->text() : QString());
    // With 4 channels, 30 days and 1024 Kbps, the product is 120 × 1024 × 86400 = 10,616,832,000
    // kilobits. Multiplying by 1.1 and dividing by 2^23 gives 1392.19, which is truncated to 1392
    // GB.
    const std::optional<int64_t> space = storageSpaceGigabytes(counts, days, m_stream);
    // No value means an entry above 10000 or a product outside the 64-bit range; the result label
    // keeps its previous text.
    if (!space) {
        creatAlertWithMessage(QStringLiteral("监控路数或者保存天数过多"));
        return;
    }
    if (!m_labelSpace) return;
    m_labelSpace->setText(QStringLiteral("%1 GB").arg(*space));
    // A window too short for the whole form shows the result, not only the button.
    scrollToShow(m_labelSpace);
}

void StorageViewController::creatAlertWithMessage(const QString& message) {
    // A notice alert, presented with animation over this screen.
    presentViewController(platform::makeNoticeAlert(message), true);
}

bool StorageViewController::textFieldShouldReturn(platform::TextField*) {
    // Both fields are resigned, so the field that sent the return does not matter; returning true
    // lets the return key proceed.
    hideKeybord(nullptr);
    return true;
}

void StorageViewController::hideKeybord(QObject*) {
    if (m_textFieldCounts) m_textFieldCounts->resignFirstResponder();
    if (m_textFieldDays) m_textFieldDays->resignFirstResponder();
}

void StorageViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The bar is shown without animation every time the screen appears, whatever state the
    // previous screen left it in.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

// On a desktop the form takes typing at once, as the account forms do.
void StorageViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Focus is only requested while the first entry is empty, so returning to a form that is
    // already filled leaves the focus where it was.
    if (m_textFieldCounts && m_textFieldCounts->text().isEmpty())
        platform::focusUnlessPlaced(m_textFieldCounts, view());
}

}  // namespace calculators
