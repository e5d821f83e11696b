#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace platform {

class Button;

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    QString title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
};

// A modal alert with a title, a message and one or more buttons; a button closes the alert,
// then runs its handler. Return taps the default action, Escape the cancel one; the default
// button has the keyboard as the alert opens.
class AlertController : public DialogController {
    Q_OBJECT
public:
    AlertController(const QString& title, const QString& message, QObject* parent = nullptr);
    void addAction(const AlertAction& action);
    // A one-line text field under the message, holding `text`; it has the keyboard focus
    // when the alert shows. Read it with textField() in an action's handler.
    void addTextField(const QString& text);
    TextField* textField() const { return textFields().value(0); }

    QString alertTitle() const { return m_title; }
    QString message() const { return m_message; }
    QList<AlertAction> actions() const { return m_actions; }
    // Taps the button with this title, as a user would. False when there is none.
    bool tapAction(const QString& title);

    // The alerts on screen now, oldest first (for tests and for the window's own checks).
    static QList<AlertController*> visibleAlerts() { return visible<AlertController>(); }

    // What Escape and Return tap: the cancel-style action (or the only one), and the default
    // one (the last default-style action, or the only one). Empty when there is none.
    QString cancelActionTitle() const;
    QString defaultActionTitle() const;

protected:
    void addTexts(QWidget* box, QVBoxLayout* column) override;
    void addButtons(QWidget* box, QVBoxLayout* column) override;
    Button* defaultButton() const override;
    void returnPressed() override;
    void escapePressed() override;

private:
    QString m_title;
    QString m_message;
    QList<AlertAction> m_actions;
    QList<QPointer<Button>> m_buttonWidgets;
};

// The one-button alert the screens show: titled "提示" with the button "确定".
AlertController* makeNoticeAlert(const QString& message);

}  // namespace platform
