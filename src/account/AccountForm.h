#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QRect;
class QWidget;

namespace platform {
class Button;
class TextField;
}  // namespace platform

// The look the account screens share: a light grey page, white entry fields and one blue
// main button.
namespace account::form {

// A new light grey page view.
QWidget* makePage();
// An entry field at (30, y), named by its placeholder for screen readers.
platform::TextField* makeField(QWidget* parent, const QString& placeholder, int y);
// The screen's main button, blue with white text, across the page at height y.
platform::Button* makeMainButton(QWidget* parent, const QString& title, int y);
// Return in the form's last field taps its main button, checks and all, as a finger would.
void submitOnReturn(platform::TextField* lastField, platform::Button* mainButton);

// The first empty one of `fields` takes the typing as the form `screen` shows, unless the
// user has put the focus elsewhere.
void focusFirstEmpty(QWidget* screen, const QList<platform::TextField*>& fields);
// The one of `fields` that has the focus, else, with the focus nowhere, the one where Return
// ended the typing; null for none. Read before a check puts the keyboard away.
platform::TextField* focusedField(const QList<platform::TextField*>& fields);

// Where the typing was as a form was sent: the form puts its keyboard away for the check and
// the request, and after a refusal (its own check's, or the service's reply that leaves the
// user on the form) the typing goes on in that field, unless the user has put the focus
// elsewhere meanwhile.
class TypingPlace {
public:
    // Notes the focused one of `fields` of the form `screen` (see focusedField()). Call as
    // the form is sent, before the keyboard is put away.
    void keep(QWidget* screen, const QList<platform::TextField*>& fields);
    // The form was refused: the typing goes on where it was, once.
    void resume();

private:
    QPointer<QWidget> m_screen;
    QPointer<platform::TextField> m_field;
};

// Places `control` `left` points in from the column's left edge and `right` in from its
// right edge, keeping its y and height: the forms follow the window's width this way.
void fitToColumn(QWidget* control, const QRect& column, int left, int right);
// Centres `control` in the column, keeping its y and size.
void centreInColumn(QWidget* control, const QRect& column);

}  // namespace account::form
