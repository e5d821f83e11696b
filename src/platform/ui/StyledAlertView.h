#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/Dialog.h"

namespace platform {

class TextField;

// A modal dialog with an accent-coloured header, a title, optional text fields and buttons.
// A button's action runs first and the dialog closes after it, so the action still reads the
// fields; the close button only closes. Return taps the first button, Escape closes, except
// while a check waits for its answer.
class StyledAlertView : public DialogController {
    Q_OBJECT
public:
    explicit StyledAlertView(QObject* parent = nullptr);

    void setHorizontalButtons(bool horizontal) { m_horizontal = horizontal; }
    bool horizontalButtons() const { return m_horizontal; }
    void setCustomViewColor(const QColor& c) { m_accent = c; }
    QColor customViewColor() const { return m_accent; }

    // A text field below the title, in the order added; the caller fills and masks it.
    TextField* addTextField(const QString& placeholder);

    // `validation`, when given, runs before the action; false keeps the dialog open and runs
    // nothing.
    void addButton(const QString& title, std::function<void()> action,
                   std::function<bool()> validation = {});
    // A check that answers later (after a request, say): `check` gets the answer callback.
    // Until it is called the dialog takes no input; yes runs the action and closes the
    // dialog, no leaves it open with its entries.
    using CheckAnswer = std::function<void(bool)>;
    void addButtonWithCheck(const QString& title, std::function<void()> action,
                            std::function<void(CheckAnswer)> check);
    // False while a check is waiting for its answer.
    bool isTakingInput() const { return !m_waiting; }

    // Shows the dialog in its text-entry style over `over`. A duration above 0 closes it by
    // itself after that many seconds; 0 leaves it until a button closes it.
    void showEdit(ViewController* over, const QString& title, const QString& subTitle,
                  const QString& closeButtonTitle, double duration);

    QString alertTitle() const { return m_title; }
    QString subTitle() const { return m_subTitle; }
    QString closeButtonTitle() const { return m_closeTitle; }
    QStringList buttonTitles() const;
    // Taps the button with this title (the close button included), as a user would.
    bool tapButton(const QString& title);

    static QList<StyledAlertView*> visibleAlerts() { return visible<StyledAlertView>(); }

protected:
    void addTexts(QWidget* box, QVBoxLayout* column) override;
    void addButtons(QWidget* box, QVBoxLayout* column) override;
    Button* defaultButton() const override;
    void returnPressed() override;
    void escapePressed() override;

private:
    struct ButtonSpec {
        QString title;
        std::function<void()> action;
        std::function<bool()> validation;
        std::function<void(CheckAnswer)> check;
    };
    void setWaiting(bool waiting);
    bool m_waiting = false;
    QList<ButtonSpec> m_buttons;
    QList<QPointer<Button>> m_buttonWidgets;  // in order, the close button last
    QString m_title, m_subTitle, m_closeTitle;
    QColor m_accent = QColor(0, 122, 255);
    bool m_horizontal = false;
};

}  // namespace platform
