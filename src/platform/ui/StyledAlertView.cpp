/*
 * Builds an alert dialog with a title, an optional subtitle, text fields and accent-coloured
 * buttons, from button specs gathered before it is shown. showEdit stores the texts and presents
 * the dialog, and can dismiss it after a delay; addTexts and addButtons build the widgets, and
 * every button click goes to tapButton by title. A button can run its action at once, be stopped
 * by a validation, or wait for an asynchronous check. While a check is pending, the box is
 * disabled, and taps, Return and Escape do nothing. The close button has no action and only
 * dismisses.
 */
#include "platform/ui/StyledAlertView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Controls.h"

namespace platform {

StyledAlertView::StyledAlertView(QObject* parent) : DialogController(parent) {}

TextField* StyledAlertView::addTextField(const QString& placeholder) {
    // Only the placeholder and minimum height are set here; the border style comes later, from
    // addTexts, for each of textFields().
    TextField* field = makeTextField();
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(32);
    return field;
}

void StyledAlertView::addButton(const QString& title, std::function<void()> action,
                                std::function<bool()> validation) {
    // Buttons keep the order they were added in, and the close button always comes after them,
    // both here and in buttonTitles.
    m_buttons << ButtonSpec{title, std::move(action), std::move(validation), {}};
}

void StyledAlertView::addButtonWithCheck(const QString& title, std::function<void()> action,
                                         std::function<void(CheckAnswer)> check) {
    // There is no validation here: the check decides asynchronously, through its answer callback,
    // whether the action runs.
    m_buttons << ButtonSpec{title, std::move(action), {}, std::move(check)};
}

void StyledAlertView::setWaiting(bool waiting) {
    m_waiting = waiting;
    // box() may not exist yet; m_waiting still records the state for tapButton and escapePressed.
    if (box()) box()->setEnabled(!waiting);
    // Taking the fields out of use dropped the focus: it goes back where the user was typing,
    // unless a notice that came up meanwhile holds it (that one gives it back as it closes).
    QWidget* focus = QApplication::focusWidget();
    if (!waiting && isViewLoaded() && view()->isVisible() && (!focus || focus == view()))
        focusAgain();
}

QStringList StyledAlertView::buttonTitles() const {
    QStringList out;
    for (const auto& b : m_buttons) out << b.title;
    // An empty close title means there is no close button.
    if (!m_closeTitle.isEmpty()) out << m_closeTitle;
    return out;
}

void StyledAlertView::showEdit(ViewController* over, const QString& title, const QString& subTitle,
                               const QString& closeButtonTitle, double duration) {
    m_title = title;
    m_subTitle = subTitle;
    m_closeTitle = closeButtonTitle;
    // With nothing to present over, the texts are kept but nothing is shown and no timer starts.
    if (!over) return;
    over->presentViewController(this, true);
    if (duration > 0) {
        // The guarded pointer lets the delayed dismissal do nothing if the dialog was destroyed or
        // has already closed. A duration of 0 or less presents the dialog without a timer.
        QPointer<StyledAlertView> self(this);
        performAfterDelay(this, duration, [self] {
            if (self && self->presentingViewController()) self->dismissViewController(true);
        });
    }
}

bool StyledAlertView::tapButton(const QString& title) {
    // Taps are refused while the dialog is not presented or a check is pending, and false tells
    // the caller that nothing ran.
    if (!presentingViewController() || m_waiting) return false;
    // The first spec with a matching title wins; a later spec with the same title is never
    // reached.
    for (const ButtonSpec& b : m_buttons) {
        if (b.title != title) continue;
        // A failed validation counts as handled, but it runs nothing and keeps the dialog open.
        if (b.validation && !b.validation()) return true;
        if (b.check) {
            QPointer<StyledAlertView> self(this);
            // The action is copied into the callback so that it does not refer into m_buttons,
            // which the callback may outlive.
            const auto action = b.action;
            // Waiting is set before the check starts, so a check that answers at once still finds
            // m_waiting set.
            setWaiting(true);
            b.check([self, action](bool yes) {
                // A destroyed dialog ignores the answer, and so does a later answer: the first one
                // clears m_waiting, so only it acts.
                if (!self || !self->m_waiting) return;
                self->setWaiting(false);
                // A "no" enables the dialog again and leaves it open.
                if (!yes) return;
                if (action) action();
                // This is checked again after the action, since the action may itself have
                // destroyed or dismissed the dialog.
                if (self && self->presentingViewController()) self->dismissViewController(true);
            });
            return true;
        }
        // As with the check, the action is copied and the dialog guarded: it is dismissed only if
        // it still exists and is still presented after the action.
        const auto action = b.action;
        QPointer<StyledAlertView> self(this);
        if (action) action();
        if (self && self->presentingViewController()) self->dismissViewController(true);
        return true;
    }
    // The close title is matched only after every spec, so a spec with the same title takes its
    // place.
    if (!m_closeTitle.isEmpty() && title == m_closeTitle) {
        dismissViewController(true);
        return true;
    }
    return false;
}

void StyledAlertView::addTexts(QWidget* box, QVBoxLayout* column) {
    box->setObjectName(QStringLiteral("styledAlertBox"));
    // Selecting by object name keeps the white rounded background on the box itself, not on every
    // widget inside it.
    box->setStyleSheet(QStringLiteral("#styledAlertBox{background:white;border-radius:6px;}"));
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The text-entry style's header: a disc in the accent colour with a pen.
    auto* badge = new Label(QStringLiteral("✎"), box);
    badge->setObjectName(QStringLiteral("styledAlertBadge"));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFontSize(22, true);
    badge->setTextColor(Qt::white);
    badge->setBackgroundColor(m_accent);
    // A radius of half the 44 px size turns the square badge into a disc.
    badge->setCornerRadius(22);
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = new Label(m_title, box);
    title->setObjectName(QStringLiteral("styledAlertTitle"));
    title->setFontSize(18, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // An empty subtitle adds no label, so it leaves no extra gap in the column.
    if (!m_subTitle.isEmpty()) {
        auto* sub = new Label(m_subTitle, box);
        sub->setNumberOfLines(0);
        sub->setFontSize(14);
        sub->setAlignment(Qt::AlignCenter);
        column->addWidget(sub);
    }
    // Fields are styled here, so they take the accent colour in effect when the box is built; %1
    // becomes the accent's #rrggbb name.
    for (TextField* f : textFields())
        f->setStyleSheet(
            QStringLiteral("QLineEdit{border:1px solid #cccccc;border-radius:3px;padding:2px 6px;}"
                           "QLineEdit:focus{border-color:%1;}")
                .arg(m_accent.name()));
}

void StyledAlertView::addButtons(QWidget* box, QVBoxLayout* column) {
    // m_horizontal decides between a row and a column of buttons; the new layout gets its parent
    // only when it is added to the column at the end.
    QBoxLayout* row = m_horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                   : static_cast<QBoxLayout*>(new QVBoxLayout);
    row->setSpacing(8);
    auto addButtonWidget = [&](const QString& t) {
        auto* b = new Button(t, box);
        b->setFontSize(16);
        b->setMinimumHeight(38);
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(m_accent);
        b->setCornerRadius(3);
        // Each button taps by its title, captured by value, so two buttons with the same title
        // both run the first matching spec.
        connect(b, &Button::touchUpInside, this, [this, t] { tapButton(t); });
        row->addWidget(b);
        m_buttonWidgets << b;
    };
    for (const ButtonSpec& b : m_buttons) addButtonWidget(b.title);
    // The close button comes last, in the same order as buttonTitles.
    if (!m_closeTitle.isEmpty()) addButtonWidget(m_closeTitle);
    column->addLayout(row);
}

// value(0) gives null when no button widgets were built.
Button* StyledAlertView::defaultButton() const {
    // Return taps the first button; the close button where there is no other.
    return m_buttonWidgets.value(0);
}

void StyledAlertView::returnPressed() {
    // Unlike defaultButton, Return does nothing when the dialog has only a close button.
    if (!m_buttons.isEmpty()) tapButton(m_buttons.first().title);
}

// Escape runs no action; it only dismisses the dialog.
void StyledAlertView::escapePressed() {
    // Like the close button: a dialog waiting for its answer stays until it comes.
    if (presentingViewController() && !m_waiting) dismissViewController(true);
}

}  // namespace platform
