/*
 * Implements phone-style controls on Qt widgets: a plain-text Label that cuts, escapes and elides
 * what it shows while keeping the text it was given, a Button that turns mouse, key and
 * accessibility input into touchDown, touchUpInside and touchUpOutside, and a text field, image
 * view, spinner and stack view. shownText() is the one path text takes to the screen, through
 * Label::setText() and setPlainText(). Button press state lives in m_tracking, m_inside and m_key:
 * sendTouchDown() starts tracking and sendTouchUp() ends it, so a touch-up with no touch-down
 * before it emits nothing.
 */
#include "platform/ui/Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "platform/ui/FocusChain.h"

namespace platform {

namespace {

// What assistive technology sees of a Button. Qt's own button interface presses through
// QAbstractButton::click(), which never reaches our touch events; this one taps.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(Button* b) : QAccessibleWidget(b, QAccessible::Button) {}
    Button* button() const { return static_cast<Button*>(widget()); }

    // Falls back to the title of the current state only when no accessible name was set, so the
    // name follows the title shown, e.g. a Highlighted title while pressed.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->currentTitle();
        return QAccessibleWidget::text(t);
    }
    // Reports disabled when user interaction is off even though the widget stays enabled.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!button()->isUserInteractionEnabled()) s.disabled = true;
        if (button()->isSelected()) s.selected = true;
        return s;
    }
    // Press is listed first, and only while the button would take a tap.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled() && button()->isUserInteractionEnabled())
            names.prepend(pressAction());
        return names;
    }
    // Press goes through tap(), so assistive technology gets touchDown, then touchUpInside and
    // clicked, as a finger does.
    void doAction(const QString& action) override {
        if (action == pressAction())
            button()->tap();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// Returns null for any other class name, so Qt looks for another interface.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("platform::Button") && object && object->isWidgetType())
        return new ButtonAccessible(static_cast<Button*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    // The static's initialiser runs once, so however many buttons are built, the factory is
    // installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Space, Return and keypad Enter activate a button; any other key goes to QAbstractButton.
bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

bool isAltArrow(const QKeyEvent* e) {
    // The keypad modifier is masked out so Alt with a keypad arrow still counts; any other extra
    // modifier, such as Shift, makes it no Alt arrow.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::AltModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right);
}

void paintFocusRing(QPainter& p, const QRectF& r, double radius) {
    // Two bands, each plainly visible where the other is not: the dark blue one on white or
    // light controls, the white one on blue or dark ones (the main buttons, the + button).
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focusRingColor(), kFocusRingBand));
    // With the default band of 2, the outer pen is inset 1 and so covers 0 to 2 inside r, and the
    // inner one is inset 3, covering 2 to 4. Its radius shrinks by one band, never below 0, so the
    // corners stay concentric.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    const double inner = 1.5 * kFocusRingBand;
    const double innerRadius = std::max(0.0, radius - kFocusRingBand);
    p.setPen(QPen(Qt::white, kFocusRingBand));
    p.drawRoundedRect(r.adjusted(inner, inner, -inner, -inner), innerRadius, innerRadius);
    p.restore();
}

namespace {
bool isControl(char16_t c, bool keepLineBreaks) {
    if (c == u'\n' && keepLineBreaks) return false;
    // Control means C0 (below 0x20), DEL or C1 (0x7F to 0x9F); only a line feed is exempt, and
    // only when lines are kept.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
}  // namespace

QString shownText(const QString& text, bool keepLineBreaks) {
    QString out = text;
    if (out.size() > kMaxShownCharacters) {
        // Cutting at the limit minus one leaves room for the ellipsis: 5000 units become 4095 plus
        // "…". If unit 4094 is a high surrogate, the cut moves back one so the pair is dropped
        // whole.
        int cut = kMaxShownCharacters - 1;
        if (out.at(cut - 1).isHighSurrogate()) --cut;
        out = out.left(cut) + QChar(0x2026);
    }
    // A peer ends its lines in CR LF, LF or CR: each is one line break where lines are kept.
    if (keepLineBreaks && out.contains(u'\r')) {
        // CR LF goes first, so a pair becomes one LF, not two.
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    // Finding the first control lets a text without any return unchanged, skipping the write pass.
    const auto first = std::find_if(out.cbegin(), out.cend(), [keepLineBreaks](QChar c) {
        return isControl(c.unicode(), keepLineBreaks);
    });
    if (first == out.cend()) return out;
    // A C0 code c becomes U+2400 + c, e.g. a tab (0x09) becomes U+2409; a kept line feed is passed
    // over.
    for (qsizetype i = first - out.cbegin(); i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        if (!isControl(c, keepLineBreaks)) continue;
        // C1 has no pictures of its own.
        out[i] = c < 0x20 ? QChar(0x2400 + c) : c == 0x7F ? QChar(0x2421) : QChar(0xFFFD);
    }
    return out;
}

void setPlainText(QLabel* label, const QString& text) {
    // A Label keeps the whole text and decides on line breaks from its line count; any other
    // QLabel is forced to plain text and keeps line breaks only while it word-wraps.
    if (auto* own = qobject_cast<Label*>(label)) return own->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setText(shownText(text, label->wordWrap()));
}

Label::Label(QWidget* parent) : QLabel(parent) {
    // Plain format is set before any text arrives, so the first text is never read as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}
Label::Label(const QString& text, QWidget* parent) : Label(parent) {
    setText(text);
}

void Label::setText(const QString& text) {
    // QLabel gets only the cut, escaped version, which is what it lays out and sizes itself by.
    m_text = text;
    QLabel::setText(platform::shownText(text, m_lines != 1));
}

QString Label::text() const {
    // Text set through QLabel itself is whole as it stands.
    const QString shown = QLabel::text();
    // Text set through QLabel::setText no longer matches what m_text would produce, so it is
    // returned as shown.
    return shown == platform::shownText(m_text, m_lines != 1) ? m_text : shown;
}

void Label::setNumberOfLines(int lines) {
    // Line breaks are kept exactly when the count is not 1, so only a move between 1 and another
    // count (1 to 0, not 2 to 3) re-derives the shown text. text() must be read before m_lines
    // changes, since it compares against m_lines.
    const QString whole = text();
    const bool relayout = (lines != 1) != (m_lines != 1);
    m_lines = lines;
    setWordWrap(lines != 1);
    // Whether a line break shows as one depends on it.
    if (relayout) setText(whole);
}

void Label::setTextColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void Label::setBackgroundColor(const QColor& c) {
    m_background = c;
    update();
}

void Label::setFontSize(double points, bool bold) {
    QFont f = font();
    // Points are used as pixels, rounded: 13.5 gives a 14-pixel font.
    f.setPixelSize(int(std::lround(points)));
    f.setBold(bold);
    setFont(f);
}

void Label::setCornerRadius(double r) {
    m_cornerRadius = r;
    update();
}

QRect Label::textRect() const {
    const int m = margin();
    // The text area is the contents rectangle shrunk by margin() on every side.
    return contentsRect().adjusted(m, m, -m, -m);
}

QString Label::drawnText() const {
    const QString shown = shownText();
    // A text with its own line breaks or a wrapping label lays out as QLabel does.
    if (!m_elides || m_lines != 1 || wordWrap() || textFormat() != Qt::PlainText ||
        shown.contains(u'\n'))
        return shown;
    const int width = textRect().width();
    // The elision is recomputed only when width, font or shown text changed since the last call;
    // m_elided is mutable to keep this cache in a const method.
    if (width != m_elided.width || font() != m_elided.font || shown != m_elided.from) {
        const QFontMetrics fm(font());
        m_elided.from = shown;
        m_elided.width = width;
        m_elided.font = font();
        // Text that fits is kept as is, without asking elidedText.
        m_elided.to = fm.horizontalAdvance(shown) <= width
                          ? shown
                          : fm.elidedText(shown, Qt::ElideRight, width);
    }
    return m_elided.to;
}

void Label::paintEvent(QPaintEvent* e) {
    const QString drawn = drawnText();
    const bool elided = drawn != shownText();
    // A custom painter is made only for a background or an elided line. It closes at the end of
    // this block, before QLabel paints the full text over the background.
    if (m_background.alpha() > 0 || elided) {
        QPainter p(this);
        if (m_background.alpha() > 0) {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
            p.fillPath(path, m_background);
        }
        if (elided) {
            // Drawn here: QLabel would centre the whole line and cut it at both ends.
            style()->drawItemText(&p, textRect(),
                                  int(QStyle::visualAlignment(layoutDirection(), alignment())),
                                  palette(), isEnabled(), drawn, foregroundRole());
            // Returning here keeps QLabel from drawing the whole line over the elided one.
            return;
        }
    }
    QLabel::paintEvent(e);
}

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    installAccessibleFactory();
    watchFocusRings();
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a mouse press leaves the focus where it was, as touches do on the phone.
    setFocusPolicy(Qt::TabFocus);
}
Button::Button(const QString& title, QWidget* parent) : Button(parent) {
    setTitle(title);
}

void Button::setTitle(const QString& title, ControlState state) {
    m_titles[int(state)] = title;
    // Only the Normal title reaches QAbstractButton::text(); the other states' titles are looked
    // up when painting.
    if (state == ControlState::Normal) setText(title);
    update();
}

QString Button::title(ControlState state) const {
    return m_titles.value(int(state));
}

QString Button::currentTitle() const {
    // A state without its own title falls back to Normal's, and to an empty string when neither is
    // set.
    const ControlState s = state();
    if (m_titles.contains(int(s))) return m_titles.value(int(s));
    return m_titles.value(int(ControlState::Normal));
}

void Button::setTitleColor(const QColor& c, ControlState state) {
    m_colors[int(state)] = c;
    update();
}

QColor Button::titleColor(ControlState state) const {
    // The same fallback as for titles, ending at a fixed blue when no colour is set at all.
    if (m_colors.contains(int(state))) return m_colors.value(int(state));
    if (state != ControlState::Normal && m_colors.contains(int(ControlState::Normal)))
        return m_colors.value(int(ControlState::Normal));
    return QColor(0, 122, 255);
}

void Button::setImage(const QString& resource) {
    m_image = QPixmap(resource);
    update();
}
void Button::setBackgroundColor(const QColor& c) {
    m_background = c;
    update();
}
void Button::setCornerRadius(double r) {
    m_cornerRadius = r;
    update();
}
void Button::setFontSize(double points) {
    QFont f = font();
    f.setPixelSize(int(std::lround(points)));
    setFont(f);
}
void Button::setSelected(bool s) {
    m_selected = s;
    update();
}

void Button::setUserInteractionEnabled(bool enabled) {
    // The button then ignores the mouse, leaves the Tab order and passes on any focus it had,
    // while isEnabled() stays true, so it still paints as Normal.
    m_interaction = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    if (!enabled && hasFocus()) focusNextChild();
}

ControlState Button::state() const {
    // The order sets priority: Disabled beats a press, and a press with the pointer still inside
    // beats Selected.
    if (!isEnabled()) return ControlState::Disabled;
    if (m_tracking && m_inside) return ControlState::Highlighted;
    if (m_selected) return ControlState::Selected;
    return ControlState::Normal;
}

void Button::sendTouchDown() {
    // Leaves m_tracking false when refused, so the matching sendTouchUp() emits nothing either.
    if (!m_interaction || !isEnabled()) return;
    m_tracking = true;
    m_inside = true;
    update();
    emit touchDown();
}

void Button::sendTouchUp(bool inside) {
    // Tracking and the holding key are cleared before the signals, so a slot that taps or disables
    // the button finds it released.
    if (!m_tracking) return;
    m_tracking = false;
    m_key = 0;
    m_inside = false;
    update();
    if (inside) {
        emit touchUpInside();
        emit clicked();
    } else {
        emit touchUpOutside();
    }
}

void Button::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) sendTouchDown();
}

void Button::mouseMoveEvent(QMouseEvent* e) {
    if (!m_tracking) return;
    const bool inside = rect().contains(e->position().toPoint());
    // Redraws only on crossing the edge: dragging out shows the released state, and coming back
    // shows Highlighted again.
    if (inside != m_inside) {
        m_inside = inside;
        update();
    }
}

void Button::mouseReleaseEvent(QMouseEvent* e) {
    // Inside or outside is decided by the release position, not by m_inside.
    if (e->button() == Qt::LeftButton) sendTouchUp(rect().contains(e->position().toPoint()));
}

void Button::keyPressEvent(QKeyEvent* e) {
    if (isAltArrow(e)) {
        // Alt with an arrow is the window's (Alt+Left goes back), not a move to the next button.
        e->ignore();
        return;
    }
    // An activation key with any modifier besides keypad goes to the base class, so Shift+Space
    // does not press.
    if (!isActivationKey(e->key()) || (e->modifiers() & ~Qt::KeypadModifier).toInt() != 0) {
        QAbstractButton::keyPressEvent(e);
        return;
    }
    e->accept();
    // Auto-repeat and a second activation key while held are swallowed, so holding Space gives one
    // touchDown.
    if (e->isAutoRepeat() || m_tracking) return;
    sendTouchDown();
    // The key is remembered only if tracking began; a refused press leaves m_key at 0.
    if (m_tracking) m_key = e->key();
}

void Button::keyReleaseEvent(QKeyEvent* e) {
    if (!isActivationKey(e->key())) {
        QAbstractButton::keyReleaseEvent(e);
        return;
    }
    e->accept();
    // Return and Enter are equivalent: either one lets go of a button either one holds.
    const bool same =
        e->key() == m_key || (m_key != Qt::Key_Space && e->key() != Qt::Key_Space && m_key != 0);
    if (e->isAutoRepeat() || !same) return;
    sendTouchUp(true);
}

void Button::focusInEvent(QFocusEvent* e) {
    QAbstractButton::focusInEvent(e);
    update();
}

void Button::focusOutEvent(QFocusEvent* e) {
    // A key that held the button down lets go elsewhere: the touch ends outside.
    if (m_key != 0) sendTouchUp(false);
    QAbstractButton::focusOutEvent(e);
    update();
}

QSize Button::sizeHint() const {
    const QSize t = fontMetrics().size(0, currentTitle());
    // At least 44 by 30, else the title plus 16 and 8: a 60x17 title gives 76x30.
    return QSize(std::max(44, t.width() + 16), std::max(30, t.height() + 8));
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_background.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.fillPath(path, m_background);
    }
    const ControlState s = state();
    if (!m_image.isNull()) {
        // The image is fitted and centred, at half opacity while pressed.
        QPixmap img = m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (s == ControlState::Highlighted) p.setOpacity(0.5);
        p.drawPixmap((width() - img.width()) / 2, (height() - img.height()) / 2, img);
        p.setOpacity(1);
    }
    QColor c = titleColor(s);
    // A Highlighted state without its own colour shows the fallback colour at 30% alpha.
    if (s == ControlState::Highlighted && !m_colors.contains(int(s))) c.setAlphaF(0.3);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, currentTitle());
    // The ring radius is at least 3, so square buttons still get round corners.
    if (showsFocusRing(this)) paintFocusRing(p, QRectF(rect()), std::max(3.0, m_cornerRadius));
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    // Return ends editing through didEndOnExit.
    connect(this, &QLineEdit::returnPressed, this, &TextField::didEndOnExit);
}

void TextField::paintEvent(QPaintEvent* e) {
    // The base control paints first, so the ring lies on top of it.
    QLineEdit::paintEvent(e);
    // The caret alone is too little to find the field that takes the typing.
    if (hasFocus()) {
        QPainter p(this);
        paintFocusRing(p, QRectF(rect()), 4);
    }
}

void TextField::setPlaceholderText(const QString& text) {
    QLineEdit::setPlaceholderText(text);
    // A screen reader names the field by its hint, as the phone reads it out.
    if (accessibleName().isEmpty()) setAccessibleName(text);
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::resignFirstResponder() {
    clearFocus();
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(const QPixmap& image) {
    m_image = image;
    update();
}

void ImageView::setImageNamed(const QString& resource) {
    setImage(QPixmap(resource));
}

void ImageView::setCornerRadius(double r) {
    m_cornerRadius = r;
    update();
}

void ImageView::setContentMode(ContentMode mode) {
    m_contentMode = mode;
    update();
}

void ImageView::setBackgroundColor(const QColor& c) {
    m_background = c;
    update();
}

void ImageView::setBorder(const QColor& color, double width) {
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    // Nothing to draw returns before any painter is made.
    if (m_image.isNull() && m_background.alpha() == 0 && m_borderWidth <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath bounds;
    bounds.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // Clipping to the rounded path makes both the background and the image take its corners.
    p.setClipPath(bounds);
    if (m_background.alpha() > 0) p.fillPath(bounds, m_background);
    if (!m_image.isNull()) {
        QRectF target(rect());
        // Aspect fit: a 200x100 image in a 100x100 view becomes 100x50, centred from y 25 to 75.
        // Scale-to-fill stretches it over the whole rectangle.
        if (m_contentMode == ContentMode::ScaleAspectFit) {
            QSizeF fitted = m_image.deviceIndependentSize();
            fitted.scale(target.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(0, 0), fitted);
            target.moveCenter(QRectF(rect()).center());
        }
        p.drawPixmap(target, m_image, QRectF(m_image.rect()));
    }
    if (m_borderWidth > 0) {
        // The border lies inside the bounds, as a layer's does.
        const double inset = m_borderWidth / 2;
        const double r = std::max(0.0, m_cornerRadius - inset);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), r, r);
    }
}

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
    resize(37, 37);
    // Twelve steps of 80 ms make one turn in 960 ms.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void ActivityIndicator::startAnimating() {
    // Starting again while running does not restart the timer or its phase.
    if (!m_timer.isActive()) m_timer.start(80);
}

void ActivityIndicator::stopAnimating() {
    m_timer.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    // A stopped spinner paints nothing.
    if (!isAnimating()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        // Spoke alpha runs from 0.15 to 1 with its distance after the current step: spoke m_step
        // gets 0.15, and the spoke before it (distance 11) is fully opaque.
        c.setAlphaF(0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0));
        p.setPen(QPen(c, std::max(2.0, r / 6), Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 45% to 90% of the radius; the painter then turns 30 degrees, so
        // twelve spokes close the circle.
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.rotate(30);
    }
}

StackView::StackView(Qt::Orientation axis, QWidget* parent) : QWidget(parent) {
    m_layout = new QBoxLayout(
        axis == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    // Zero margins let the arranged subviews reach the stack's edges.
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void StackView::addArrangedSubview(QWidget* w) {
    m_layout->addWidget(w);
}
void StackView::setSpacing(int spacing) {
    m_layout->setSpacing(spacing);
}

}  // namespace platform
