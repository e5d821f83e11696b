#pragma once

#include "platform/ui/Controls.h"

namespace platform {

// A one-line label whose text shrinks to fit the label's width instead of being cut off.
class ShrinkingLabel : public Label {
    Q_OBJECT
public:
    explicit ShrinkingLabel(QWidget* parent = nullptr);
    explicit ShrinkingLabel(const QString& text, QWidget* parent = nullptr);

    // The font the text is drawn in at the label's current width.
    QFont fittedFont() const;

    // A picker's row view: the view offered for reuse gets only the new text; otherwise a new
    // centred, bold label on a clear background.
    static QWidget* pickerRow(const QString& title, QWidget* reusable, double fontSize);

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace platform
