#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace calculators {

// The overlay over the lens simulator's camera area: darkens the picture outside the lens
// rectangle, outlines the rectangle, marks the centre and writes the phone camera's field of
// view and, where the lens sees more, a warning.
class LensPreview : public QWidget {
    Q_OBJECT
public:
    static QString phoneAngleText();
    // The warning for a type, empty for types without one.
    static QString warningText(int32_t type);

    explicit LensPreview(const QRectF& frame, QWidget* parent = nullptr);

    // Stores the rectangle, and the type only for codes up to 3 (the zoom view's 5 keeps the
    // warning in place), then redraws.
    void showRectLens(const QRectF& rectLens, int32_t with);

    QRectF rectLens() const { return m_rectLens; }
    void setRectLens(const QRectF& r) { m_rectLens = r; }
    int32_t type() const { return m_type; }
    void setType(int32_t t) { m_type = t; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF m_rectLens;
    int32_t m_type = 0;
};

}  // namespace calculators
