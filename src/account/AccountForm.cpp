/*
 * Builds the parts the account forms share (a grey page, styled entry fields, a blue main button)
 * and keeps track of where the typing was, so that a refused form can hand it back. makeField
 * records in gEndedIn each field whose Return ended the typing. focusedField falls back on that
 * record once the keyboard is gone. TypingPlace::keep reads the focused field as a form is sent,
 * before the keyboard goes away, and resume gives it back the focus once. The column helpers lay
 * controls across the window's width.
 */
#include "account/AccountForm.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/Window.h"

namespace account::form {

// The page must fill its own background; without setAutoFillBackground the palette's Window colour
// would not be painted.
QWidget* makePage() {
    auto* v = new QWidget;
    v->setAutoFillBackground(true);
    QPalette p = v->palette();
    p.setColor(QPalette::Window, platform::colors::rgb(0.95, 0.95, 0.95));
    v->setPalette(p);
    return v;
}

namespace {
// The field where the user last ended the typing with Return: the form gave up its keyboard
// before the main button's check ran.
QPointer<platform::TextField> gEndedIn;
}  // namespace

platform::TextField* makeField(QWidget* parent, const QString& placeholder, int y) {
    auto* f = new platform::TextField(parent);
    // First of the field's Return handlers: the screen's own put the keyboard away after it.
    QObject::connect(f, &platform::TextField::didEndOnExit, f, [f] { gEndedIn = f; });
    f->setPlaceholderText(placeholder);
    f->setAccessibleName(placeholder);
    f->setGeometry(30, y, platform::Window::kWidth - 60, 40);
    f->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #c8c8c8; border-radius: 5px; padding: 0 8px;"
                       " background: white; font-size: 16px; }"));
    return f;
}

platform::Button* makeMainButton(QWidget* parent, const QString& title, int y) {
    auto* b = new platform::Button(title, parent);
    b->setBackgroundColor(platform::colors::blue());
    b->setTitleColor(platform::colors::white());
    b->setCornerRadius(6);
    b->setFontSize(18);
    b->setGeometry(30, y, platform::Window::kWidth - 60, 44);
    return b;
}

// The connection has mainButton as its context, so it is dropped when the button is destroyed.
void submitOnReturn(platform::TextField* lastField, platform::Button* mainButton) {
    QObject::connect(lastField, &platform::TextField::didEndOnExit, mainButton,
                     [mainButton] { mainButton->tap(); });
}

// Null entries are skipped, and only the first empty field is tried. When every field has text,
// nothing gets the focus.
void focusFirstEmpty(QWidget* screen, const QList<platform::TextField*>& fields) {
    for (platform::TextField* f : fields) {
        if (f && f->text().isEmpty()) {
            platform::focusUnlessPlaced(f, screen);
            return;
        }
    }
}

// A field that holds the focus wins. Otherwise gEndedIn counts only when the focus is nowhere or
// on a window, which is the case once the keyboard is put away, and only when that field is in
// this list, so a Return on another screen does not count.
platform::TextField* focusedField(const QList<platform::TextField*>& fields) {
    for (platform::TextField* f : fields)
        if (f && f->hasFocus()) return f;
    QWidget* focus = QApplication::focusWidget();
    if ((!focus || focus->isWindow()) && gEndedIn && fields.contains(gEndedIn.data()))
        return gEndedIn;
    return nullptr;
}

// Each call overwrites the field kept before, so only the latest send is resumed.
void TypingPlace::keep(QWidget* screen, const QList<platform::TextField*>& fields) {
    m_screen = screen;
    m_field = focusedField(fields);
}

// The std::exchange clears the kept field, so a second resume does nothing. A field that has been
// deleted, hidden or disabled gets no focus.
void TypingPlace::resume() {
    platform::TextField* field = std::exchange(m_field, nullptr);
    if (field && field->isVisible() && field->isEnabled())
        platform::focusUnlessPlaced(field, m_screen);
}

// For example, a column at x 0 that is 375 wide, with left and right 30, gives x 30 and width 315.
// A column narrower than left plus right gives width 0.
void fitToColumn(QWidget* control, const QRect& column, int left, int right) {
    control->setGeometry(column.x() + left, control->y(),
                         std::max(0, column.width() - left - right), control->height());
}

// For example, a column at x 10 that is 300 wide and a control 100 wide give x 110; an odd
// leftover loses its half point to integer division.
void centreInColumn(QWidget* control, const QRect& column) {
    control->move(column.x() + (column.width() - control->width()) / 2, control->y());
}

}  // namespace account::form
