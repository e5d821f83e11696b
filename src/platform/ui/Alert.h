#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class DialogKeys;

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    QString title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
};

// A modal alert with a title, a message and one or more buttons; a button closes the alert,
// then runs its handler.
class AlertController : public ViewController {
    Q_OBJECT
public:
    AlertController(const QString& title, const QString& message, QObject* parent = nullptr);
    void addAction(const AlertAction& action);
    // A one-line text field under the message, holding `text`; it has the keyboard focus
    // when the alert shows. Read it with textField() in an action's handler.
    void addTextField(const QString& text);
    TextField* textField() const { return m_field; }

    QString alertTitle() const { return m_title; }
    QString message() const { return m_message; }
    QList<AlertAction> actions() const { return m_actions; }
    // Taps the button with this title, as a user would. False when there is none.
    bool tapAction(const QString& title);

    // The alerts on screen now, oldest first (for tests and for the window's own checks).
    static QList<AlertController*> visibleAlerts();

    // What Escape and Return tap: the cancel-style action (or the only one), and the default
    // one (the last default-style action, or the only one). Empty when there is none.
    QString cancelActionTitle() const;
    QString defaultActionTitle() const;

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    QString m_title;
    QString m_message;
    QList<AlertAction> m_actions;
    DialogKeys* m_keys = nullptr;
    bool m_hasField = false;
    QString m_fieldText;
    QPointer<TextField> m_field;
};

// Keyboard handling of a dialog's full-window view: while it shows it holds the keyboard
// focus (on `first`, or on the view itself), Tab stays inside it, Return and Enter run
// `onReturn`, Escape runs `onEscape` (either may be empty). Return on a focused button is
// that button's own. The focus goes back where it was when the dialog goes.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    DialogKeys(QWidget* dialog, std::function<void()> onReturn, std::function<void()> onEscape);
    ~DialogKeys() override;
    void takeFocus(QWidget* first = nullptr);
    void giveFocusBack();
    // The focus goes back into the dialog, to the control that had it last (a field the user
    // was typing in before a notice about it came up), else to the dialog itself.
    void focusAgain();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void keepFocus(QWidget* old, QWidget* now);
    QWidget* m_dialog;
    bool m_active = false;
    std::function<void()> m_onReturn, m_onEscape;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_lastInside;
};

// Lays `box` out at the centre of the full-window `overlay` (the dimmed view of an alert).
void centerInOverlay(QWidget* overlay, QWidget* box);

// The one-button alert the screens show: titled "提示" with the button "确定".
AlertController* makeNoticeAlert(const QString& message);

}  // namespace platform
