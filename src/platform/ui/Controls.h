#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class QKeyEvent;
class QPainter;

namespace platform {

// The ring a control with the keyboard focus draws just inside `r`: a band in
// focusRingColor() at the edge and a white band inside it, each kFocusRingBand wide.
constexpr double kFocusRingBand = 2;
inline QColor focusRingColor() {
    return QColor(0, 80, 210);
}
void paintFocusRing(QPainter& p, const QRectF& r, double radius);

// At most this many characters of a text go on screen; a longer one ends in "…". A label
// lays out all of its text on every size query, and a peer may send megabytes.
inline constexpr int kMaxShownCharacters = 4096;
// `text` as a label shows it: cut to kMaxShownCharacters (never inside a surrogate pair),
// each C0 and C1 control character in a visible stand-in of its own (Qt would act on some:
// U+009C cuts what follows it off as a variant). A C0 one shows as its picture (U+2400 on),
// DEL as U+2421, a C1 one as U+FFFD; a line break (CR LF, LF or CR) stays one where
// `keepLineBreaks`, for a label that takes lines.
QString shownText(const QString& text, bool keepLineBreaks = false);
// Gives any label `text` as plain text, cut and with stand-ins as a Label makes it (line
// breaks kept where it wraps).
void setPlainText(QLabel* label, const QString& text);

// A text label; a line count of 0 means as many lines as the text needs. Its text is plain
// text (much of it comes from peers, and rich text would load images from local paths)
// unless a caller sets another format; a very long one is cut for display and control
// characters are shown as stand-ins (see shownText()), while text() keeps it as given. A one-line
// label whose text is wider than the label ends what it draws in "…"; text(), the accessible text
// and the size it asks for stay those of the whole text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    // text() as shownText() makes it for this label: what it lays out and sizes itself by.
    QString shownText() const { return QLabel::text(); }
    // What the label draws at its current width: shownText(), elided at the end where a
    // one-line label is too narrow for it.
    QString drawnText() const;
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_lines; }
    void setTextColor(const QColor& c);
    void setBackgroundColor(const QColor& c);
    void setFontSize(double points, bool bold = false);
    void setCornerRadius(double r);

protected:
    void paintEvent(QPaintEvent* e) override;
    // Off for a label that fits its text to its width in another way.
    bool m_elides = true;

private:
    QRect textRect() const;
    int m_lines = 1;
    QColor m_background = QColor(0, 0, 0, 0);
    double m_cornerRadius = 0;
    QString m_text;  // whole, while the label shows what setText() made of it
    // The last elision, kept while the text, width and font it was made for stand.
    mutable struct {
        QString from, to;
        int width = -1;
        QFont font;
    } m_elided;
};

// Alt+Left or Alt+Right: the window's keys (back and forward), which no control takes for itself.
bool isAltArrow(const QKeyEvent* e);

enum class ControlState { Normal, Highlighted, Disabled, Selected };

// A button with a title and title colour per state and the touch events of a phone:
// touchDown, touchUpInside and touchUpOutside. Space, Return or Enter on the focused button
// and the accessibility "press" action deliver touchDown then touchUpInside, as a tap does;
// Tab reaches it and a ring shows while it has the keyboard focus.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    explicit Button(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title, ControlState state = ControlState::Normal);
    QString title(ControlState state = ControlState::Normal) const;
    QString currentTitle() const;
    void setTitleColor(const QColor& c, ControlState state = ControlState::Normal);
    QColor titleColor(ControlState state = ControlState::Normal) const;
    void setImage(const QString& resource);
    void setBackgroundColor(const QColor& c);
    void setCornerRadius(double r);
    void setFontSize(double points);
    void setSelected(bool s);
    bool isSelected() const { return m_selected; }

    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_interaction; }

    // Drives the touch events as a finger would (tests and keyboard activation).
    void sendTouchDown();
    void sendTouchUp(bool inside);
    void tap() {
        sendTouchDown();
        sendTouchUp(true);
    }

signals:
    void touchDown();
    void touchUpInside();
    void touchUpOutside();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QSize sizeHint() const override;

private:
    ControlState state() const;
    int m_key = 0;  // the key holding the button down, 0 for none
    QHash<int, QString> m_titles;
    QHash<int, QColor> m_colors;
    QPixmap m_image;
    QColor m_background = QColor(0, 0, 0, 0);
    double m_cornerRadius = 0;
    bool m_selected = false;
    bool m_interaction = true;
    bool m_tracking = false;
    bool m_inside = false;
};

// A one-line text entry.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    void setSecureTextEntry(bool secure);
    void setPlaceholderText(const QString& text);  // also the field's accessible name
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

signals:
    void didEndOnExit();  // Return pressed

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A picture, clipped to the view's (rounded) bounds, over an optional background and under
// an optional border.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit };

    explicit ImageView(QWidget* parent = nullptr);
    void setImage(const QPixmap& image);
    void setImageNamed(const QString& resource);
    QPixmap image() const { return m_image; }
    void setCornerRadius(double r);
    double cornerRadius() const { return m_cornerRadius; }
    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_contentMode; }
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return m_background; }
    void setBorder(const QColor& color, double width);
    QColor borderColor() const { return m_borderColor; }
    double borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_image;
    double m_cornerRadius = 0;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QColor m_background = QColor(0, 0, 0, 0);
    QColor m_borderColor = QColor(0, 0, 0);
    double m_borderWidth = 0;
};

// The turning spinner. Hidden views do not turn; hidesWhenStopped is off as the screens use it.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }
    void setColor(const QColor& c) { m_color = c; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_step = 0;
    QColor m_color = QColor(128, 128, 128);
};

// Arranged subviews in a row or column.
class StackView : public QWidget {
    Q_OBJECT
public:
    explicit StackView(Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);
    void addArrangedSubview(QWidget* w);
    void setSpacing(int spacing);

private:
    QBoxLayout* m_layout;
};

}  // namespace platform
