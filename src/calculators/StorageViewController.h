/*
 * Declares the storage calculator's screen controller, which also acts as the data source and
 * delegate of its own picker. The picker therefore asks this object for its component count,
 * per-component row counts and row titles or row widgets, and reports each selection back to it.
 * Widgets are reached through const outlet getters, and the calculator's string lists through
 * value-returning property getters. The view lifecycle hooks are overridden as protected members,
 * so outside code cannot call them directly.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <cstdint>

#include "platform/ui/Controls.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

namespace calculators {

// The storage calculator: channels, days and a bit rate picked on two wheels give the disk
// space a recorder needs.
class StorageViewController : public platform::ViewController,
                              public platform::PickerViewDataSource,
                              public platform::PickerViewDelegate {
    Q_OBJECT
public:
    explicit StorageViewController(QObject* parent = nullptr);
    ~StorageViewController() override;

    void initData();
    void calculate();
    void creatAlertWithMessage(const QString& message);
    bool textFieldShouldReturn(platform::TextField* textField);
    void hideKeybord(QObject* sender);

    // Picker data source and delegate.
    int numberOfComponentsInPickerView(platform::PickerView* picker) override;
    // Each row callback takes the component index, so one set of overrides answers for every
    // component the picker has.
    int pickerView_numberOfRowsInComponent(platform::PickerView* picker, int component) override;
    QString pickerView_titleForRow_forComponent(platform::PickerView* picker, int row,
                                                int component) override;
    QWidget* pickerView_viewForRow_forComponent_reusingView(platform::PickerView* picker, int row,
                                                            int component, QWidget* view) override;
    void pickerView_didSelectRow_inComponent(platform::PickerView* picker, int row,
                                             int component) override;

    // Outlets.
    platform::PickerView* pickerView() const { return m_pickerView; }
    platform::TextField* textFieldCounts() const { return m_textFieldCounts; }
    platform::TextField* textFieldDays() const { return m_textFieldDays; }
    platform::Button* buttonCalculate() const { return m_buttonCalculate; }
    platform::Label* labelSpace() const { return m_labelSpace; }

    // Properties.
    QStringList arrayTitle() const { return m_arrayTitle; }
    // These getters return by value. Qt's implicit sharing keeps each copy cheap until either side
    // writes to it.
    QList<QStringList> arrayData() const { return m_arrayData; }
    QStringList arrayCurrentData() const { return m_arrayCurrentData; }
    QList<QStringList> arrayStreams() const { return m_arrayStreams; }
    QStringList arrayCurrentStreams() const { return m_arrayCurrentStreams; }
    int32_t stream() const { return m_stream; }

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    // QPointer outlets read as null once their widget is destroyed, so each outlet getter can
    // return null.
    QPointer<platform::PickerView> m_pickerView;
    QPointer<platform::TextField> m_textFieldCounts;
    QPointer<platform::TextField> m_textFieldDays;
    QPointer<platform::Button> m_buttonCalculate;
    QPointer<platform::Label> m_labelSpace;

    QStringList m_arrayTitle;
    QList<QStringList> m_arrayData;
    QStringList m_arrayCurrentData;
    QList<QStringList> m_arrayStreams;
    QStringList m_arrayCurrentStreams;
    // This is the only member with an explicit initializer. The lists start empty through default
    // construction.
    int32_t m_stream = 0;
};

}  // namespace calculators
