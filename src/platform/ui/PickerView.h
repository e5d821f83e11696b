#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace platform {

class PickerView;

// Where a picker gets its wheels and their row counts.
class PickerViewDataSource {
public:
    virtual int numberOfComponentsInPickerView(PickerView* pickerView) = 0;
    virtual int pickerView_numberOfRowsInComponent(PickerView* pickerView, int component) = 0;

protected:
    ~PickerViewDataSource() = default;
};

// What a picker shows in its rows and whom it tells of the user's picks.
class PickerViewDelegate {
public:
    virtual QString pickerView_titleForRow_forComponent(PickerView* pickerView, int row,
                                                        int component);
    // The view of a row. `view` is a row view that scrolled out of sight and may be reused,
    // or null. Returning null makes the picker show the row's title in a plain label.
    virtual QWidget* pickerView_viewForRow_forComponent_reusingView(PickerView* pickerView, int row,
                                                                    int component, QWidget* view);
    // Only the user's picks come here, once the wheel has settled on the row.
    virtual void pickerView_didSelectRow_inComponent(PickerView* pickerView, int row,
                                                     int component);

protected:
    ~PickerViewDelegate() = default;
};

// A picker of one or more wheels: drag a wheel or turn the mouse wheel over it, or click a
// row above or below the middle, and it settles on the row in the middle.
class PickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 32;

    explicit PickerView(QWidget* parent = nullptr);
    ~PickerView() override;

    void setDataSource(PickerViewDataSource* dataSource);
    void setDelegate(PickerViewDelegate* delegate);
    PickerViewDataSource* dataSource() const { return m_dataSource; }
    PickerViewDelegate* delegate() const { return m_delegate; }

    void setShowsSelectionIndicator(bool shows);
    bool showsSelectionIndicator() const { return m_showsIndicator; }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    void reloadAllComponents();
    // Reads the rows again; a selected row beyond the new count moves to the last row.
    void reloadComponent(int component);

    // Moves a wheel to a row from code: not a user pick, so the delegate is not told.
    void selectRow(int row, int component, bool animated);
    int selectedRowInComponent(int component) const;
    // The view shown for a row, or null when that row is out of sight.
    QWidget* viewForRow(int row, int component) const;

    // While off, the picker takes no touches. Turning it off first brings a wheel still
    // settling from the user's last pick to rest and reports that pick, so no pick arrives
    // once touches are off.
    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_interaction; }

    // The picker's alpha. Drawn as a veil of the background colour, since an opacity effect
    // does not render inside a turned (graphics-scene) view.
    void setAlpha(qreal alpha);
    qreal alpha() const { return m_alpha; }

    // A user's pick made at once, as a finger settling the wheel on the row would make it.
    void pickRow(int row, int component);

    // The wheel the arrow keys turn (the first until Left or Right chooses another), -1
    // with none, and the part of the picker its focus ring frames.
    int keyboardComponent() const;
    QRectF keyboardComponentRect() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Left and Right (without modifiers) choose a wheel, Up and Down turn it a row, as a
    // user's pick; Tab reaches the picker.
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Wheel {
        QWidget* column = nullptr;
        int rows = 0;
        int selected = 0;
        double offset = 0;  // the row in the middle, fractional while turning
        QHash<int, QWidget*> visible;
        QList<QWidget*> reusable;
        QVariantAnimation* animation = nullptr;
        bool pendingPick = false;  // the turning wheel ends a user's pick
    };

    void ensureLoaded();
    void rebuild();
    void layoutColumns();
    void layoutRows(int component);
    void recycleAll(Wheel& w);
    QWidget* makeRowView(int row, int component, QWidget* reusing);
    int componentAt(double x) const;
    void settle(int component, int row, bool animated, bool userPick);
    // Ends a turn in progress at its row; tells the delegate of a pending pick if `report`.
    void finishTurn(int component, bool report);
    void reportPick(int row, int component);

    PickerViewDataSource* m_dataSource = nullptr;
    PickerViewDelegate* m_delegate = nullptr;
    QList<Wheel> m_wheels;
    QWidget* m_glass = nullptr;  // fades the rows off the middle and draws the indicator
    bool m_loaded = false;
    bool m_showsIndicator = false;
    bool m_interaction = true;
    qreal m_alpha = 1.0;
    // The drag in progress.
    int m_keyComponent = 0;
    int m_dragComponent = -1;
    double m_dragStartY = 0;
    double m_dragStartOffset = 0;
    bool m_dragMoved = false;
};

}  // namespace platform
