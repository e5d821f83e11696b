#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;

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

    QString alertTitle() const { return m_title; }
    QString message() const { return m_message; }
    QList<AlertAction> actions() const { return m_actions; }
    // Taps the button with this title, as a user would. False when there is none.
    bool tapAction(const QString& title);

    // The alerts on screen now, oldest first (for tests and for the window's own checks).
    static QList<AlertController*> visibleAlerts();

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    QString m_title;
    QString m_message;
    QList<AlertAction> m_actions;
};

// Lays `box` out at the centre of the full-window `overlay` (the dimmed view of an alert).
void centerInOverlay(QWidget* overlay, QWidget* box);

// The one-button alert the screens show: titled "提示" with the button "确定".
AlertController* makeNoticeAlert(const QString& message);

}  // namespace platform
