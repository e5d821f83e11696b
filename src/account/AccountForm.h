#pragma once

#include <QString>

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
platform::TextField* makeField(QWidget* parent, const QString& placeholder, int y, int width);
platform::TextField* makeField(QWidget* parent, const QString& placeholder, int y);
// The screen's main button, blue with white text, across the page at height y.
platform::Button* makeMainButton(QWidget* parent, const QString& title, int y);
// Return in the form's last field taps its main button, checks and all, as a finger would.
void submitOnReturn(platform::TextField* lastField, platform::Button* mainButton);

}  // namespace account::form
